// The report engine on the error report's shape: laying out and writing to
// PDF the local messages of a run, against the plainest code that puts the
// same texts into a PDF (one drawText per message at fixed rows, no
// measuring, growing, markup or highlight).
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QStringList>

#include <memory>

#include "BenchMain.h"
#include "db/ClientDataSet.h"
#include "db/Field.h"
#include "report/PdfExport.h"
#include "report/Report.h"
#include "report/Template.h"

namespace {

using namespace report;

// Messages as the error log writes them: a bold code and a text; every
// seventh one long enough to take three or four lines.
QStringList messages(int count)
{
    const QString longText = QStringLiteral(
        "El contrato del empleado no tiene calendario de vacaciones asignado para el grupo de "
        "prototipos y el período causado ya fue disfrutado en parte en un año anterior, por lo que "
        "la programación debe revisarse con el área de nómina antes de enviarla de nuevo al "
        "servidor de aplicaciones");
    QStringList list;
    // The row number alone decides the text, so both benchmarks get identical messages for a given
    // count. Of 1000 messages, rows 0, 7, 14 up to 994 are long, 143 in all; row 41 is short and
    // names period 1.
    for (int i = 0; i < count; ++i) {
        const QString text =
            i % 7 == 0
                ? longText
                : QStringLiteral("Error al insertar la programación del período %1").arg(i % 40);
        // The text goes in with the last arg() call, so a percent sign inside it could never be
        // taken for a placeholder.
        list.append(QStringLiteral("<b>%1</b>  %2").arg(80000 + i).arg(text));
    }
    return list;
}

std::unique_ptr<db::ClientDataSet> messageTable(int count)
{
    auto table = std::make_unique<db::ClientDataSet>();
    // The size leaves ample room: the long message with its code and tags is about 300 characters.
    // The field name must match the one in the master band's memo expression.
    table->setFieldDefs({{QStringLiteral("TXT_ERRO"), db::FieldType::String, 1024}});
    table->createDataSet();
    // Looked up once, after createDataSet(), and reused for every row: the same field object
    // writes to whichever record append() has just started.
    db::Field* text = table->fieldByName(QStringLiteral("TXT_ERRO"));
    for (const QString& message : messages(count)) {
        table->append();
        text->setAsString(message);
        table->post();
    }
    return table;
}

ReportTemplate errorReportShape()
{
    // These initialisers, like those below, must follow the order in which the members are
    // declared, or the code does not compile.
    const FontSpec bold{.family = QStringLiteral("Arial"), .pixelSize = 11, .bold = true};
    const FontSpec plain{.family = QStringLiteral("Arial"), .pixelSize = 11};
    PageTemplate page{.name = QStringLiteral("Page1"), .paperSize = {215.9, 279.4}};
    page.bands.push_back(
        Band{.name = QStringLiteral("PageHeader1"),
             .kind = BandKind::PageHeader,
             .height = 2.5,
             .stretch = true,
             .objects = {MemoObject{.name = QStringLiteral("Memo2"),
                                    .bounds = {4.0, 1.2, 12.0, 0.4},
                                    .text = QStringLiteral("Reporte de Errores de MNmPvaca"),
                                    .font = bold},
                         MemoObject{.name = QStringLiteral("SysMemo1"),
                                    .bounds = {17.0, 0.8, 2.6, 0.4},
                                    .text = QStringLiteral("Página: [PAGE#]"),
                                    .font = bold}}});
    // The dataset name here, the one inside the memo's text and the one given to setDataSet() must
    // agree. The memo ends exactly at the band's height (0.1 + 0.5 = 0.6), and its highlight
    // condition holds on odd lines: 1 MOD 2 is 1, 2 MOD 2 is 0.
    page.bands.push_back(
        Band{.name = QStringLiteral("MasterData1"),
             .kind = BandKind::MasterData,
             .height = 0.6,
             .stretch = true,
             .allowSplit = true,
             .dataSetName = QStringLiteral("CdsRptErrores"),
             .objects = {MemoObject{
                 .name = QStringLiteral("QryErroresTEX_EROR"),
                 .bounds = {0.0, 0.1, 19.59, 0.5},
                 .text = QStringLiteral("[CdsRptErrores.\"TXT_ERRO\"]"),
                 .font = plain,
                 .allowHtml = true,
                 .growToFit = true,
                 .shiftWhenOverlapped = true,
                 .highlight = {QStringLiteral("(<LINE> MOD 2)<>0"), QColor(233, 233, 233)}}}});
    page.bands.push_back(Band{.name = QStringLiteral("PageFooter1"),
                              .kind = BandKind::PageFooter,
                              .height = 0.4,
                              .objects = {MemoObject{.name = QStringLiteral("Memo4"),
                                                     .bounds = {6.0, 0.0, 5.0, 0.4},
                                                     .text = QStringLiteral("Usuario: ADMIN"),
                                                     .font = plain}}});
    return {.name = QStringLiteral("RptErrores"),
            .title = QStringLiteral("Reporte de Errores"),
            .pages = {page}};
}

void BM_ErrorReportPdf(benchmark::State& state)
{
    // Declared before the report, which gets only a raw pointer to it, so the table is destroyed
    // after the report. Filling it stays outside the measured loop.
    const auto table = messageTable(static_cast<int>(state.range(0)));
    Report report(errorReportShape());
    report.setDataSet(QStringLiteral("CdsRptErrores"), table.get());
    int pages = 0;
    for (auto _ : state) {
        const Document document = report.prepare();
        benchmark::DoNotOptimize(pdfBytes(document));
        pages = document.pageCount();
    }
    state.counters["pages"] = pages;
    // The two sizes differ tenfold, so strictly linear work takes 10 times as long; 12 leaves a
    // margin.
    state.SetLabel("linear<=12");
}

void BM_ErrorReportPdf_Floor(benchmark::State& state)
{
    const QStringList texts = messages(static_cast<int>(state.range(0)));
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(11);
    for (auto _ : state) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        // Font pixels and row coordinates are both counted in these 96ths of an inch, so changing
        // the resolution alone would rescale the whole page.
        writer.setResolution(96);
        QPainter painter(&writer);
        painter.setFont(font);
        int row = 0;
        for (const QString& text : texts) {
            // Tested before drawing, so a page is added only when another message needs it: 1000
            // messages fill 25 pages with no blank one after them. The last row, 39, starts at 100
            // + 858 = 958.
            if (row == 40) {
                writer.newPage();
                row = 0;
            }
            painter.drawText(QRectF(0, 100 + 22.0 * row++, 740, 22), text);
        }
        // Ending the painter completes the PDF in the buffer, so the bytes are whole when handed
        // over and that work is timed too.
        painter.end();
        benchmark::DoNotOptimize(bytes);
    }
}

BENCHMARK(BM_ErrorReportPdf)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ErrorReportPdf_Floor)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // Fonts and text drawing need a QGuiApplication; a QCoreApplication would not do.
    return RunBenchmarks<QGuiApplication>(argc, argv);
}
