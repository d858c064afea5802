/*
 * Supplies what the report tests share: a template for an error report, the tables that feed it,
 * searches in the laid-out document and calls to PDF tools. The template's data set and field
 * names must match those of the tables, since its expressions find the data by these names. A test
 * joins the two in a report, prepares it and looks up the resulting text items by object name and
 * line.
 */
#include "ReportTestSupport.h"

#include <QBuffer>
#include <QProcess>
#include <QTemporaryDir>

#include "db/Field.h"

namespace reporttest {

using namespace report;

// Builds a table in memory with one text field and a record per row, in the order given.
std::unique_ptr<db::ClientDataSet> textTable(const QString& name, const QString& field,
                                             const QStringList& rows)
{
    auto table = std::make_unique<db::ClientDataSet>();
    table->setObjectName(name);
    // The fields have to be defined before createDataSet, which builds the table from them.
    table->setFieldDefs({{field, db::FieldType::String, 1024}});
    table->createDataSet();
    for (const QString& row : rows) {
        table->append();
        table->fieldByName(field)->setAsString(row);
        table->post();
    }
    // Posting leaves the table at the last record added, so it is moved back to the first for its
    // reader.
    table->first();
    return table;
}

// Returns copies of the page's text items that came from the named object, in page order. Items of
// other kinds, such as pictures, give a null pointer here and are skipped.
std::vector<TextItem> textItems(const Document& document, int page, const QString& name)
{
    std::vector<TextItem> found;
    for (const PageItem& item : document.page(page).items) {
        const auto* text = std::get_if<TextItem>(&item);
        if (text && text->objectName == name) {
            found.push_back(*text);
        }
    }
    return found;
}

// Goes through the pages in order and returns the first item of the object with that line number,
// along with its page. Without a match the result is a default one.
Found findLine(const Document& document, const QString& name, int line)
{
    for (int page = 0; page < document.pageCount(); ++page) {
        for (const TextItem& item : textItems(document, page, name)) {
            if (item.line == line) {
                return {page, item};
            }
        }
    }
    return {};
}

// Runs the program for at most 60 seconds. A program that can't start, runs too long, crashes or
// returns a non-zero code fails the test with its error output, but the caller still gets whatever
// was printed.
QString runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    const bool finished = process.waitForFinished(60000);
    EXPECT_TRUE(finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0)
        << program.toStdString() << ": " << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Renders one page to a picture; pages count from 1 here, as pdftoppm does, and not from 0 as in
// the document.
QImage renderPdfPage(const QString& pdfPath, int page, int dpi)
{
    QTemporaryDir dir;
    const QString prefix = dir.filePath(QStringLiteral("page"));
    // Giving the same number as first and last page limits the work to that page. With
    // "-singlefile" no page number is added to the name, so the result is the prefix plus ".png".
    runTool(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"),
             QString::number(page), QStringLiteral("-l"), QString::number(page),
             QStringLiteral("-singlefile"), QStringLiteral("-png"), pdfPath, prefix});
    // The picture is read into memory before the temporary folder is deleted at the end of the
    // function.
    return QImage(prefix + QStringLiteral(".png"));
}

namespace {

// The size is in pixels, not points.
FontSpec arial(int pixels, bool bold = false, bool italic = false)
{
    return {.family = QStringLiteral("Arial"), .pixelSize = pixels, .bold = bold, .italic = italic};
}

// A title line that grows with its text and moves down when the one above it has grown into its
// place.
MemoObject headerLine(const QString& name, QRectF bounds, const QString& text)
{
    return {.name = name,
            .bounds = bounds,
            .text = text,
            .font = arial(11, true),
            .growToFit = true,
            .shiftWhenOverlapped = true};
}

// Page number, date and time share the column from 17.0 to 19.6, at the right edge of the
// printable width.
MemoObject systemMemo(const QString& name, double top, const QString& text)
{
    return {.name = name,
            .bounds = {17.0, top, 2.6, 0.4},
            .text = text,
            .font = arial(8, true),
            .alignment = Qt::AlignLeft | Qt::AlignVCenter};
}

// A band printed once per record of the data set. It stretches with a long message and may be
// split between two pages.
Band messageBand(const QString& name, const QString& dataSet, const QString& memo)
{
    // The expression is built from the data set's name, for example [QryGnDloge."TXT_ERRO"]. HTML
    // is allowed so that the bold tags around a message's code take effect, and the highlight
    // shades the lines whose number is odd: 1 MOD 2 is 1, 2 MOD 2 is 0.
    return {.name = name,
            .kind = BandKind::MasterData,
            .height = 0.6,
            .stretch = true,
            .allowSplit = true,
            .dataSetName = dataSet,
            .objects = {MemoObject{
                .name = memo,
                .bounds = {0.0, 0.1, 19.59, 0.5},
                .text = QStringLiteral("[%1.\"TXT_ERRO\"]").arg(dataSet),
                .font = arial(11),
                .allowHtml = true,
                .growToFit = true,
                .shiftWhenOverlapped = true,
                .highlight = {QStringLiteral("(<LINE> MOD 2)<>0"), QColor(233, 233, 233)}}}};
}

MemoObject footerMemo(const QString& name, double left, double width, const QString& text,
                      Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop, bool italic = false)
{
    return {.name = name,
            .bounds = {left, 0.0, width, 0.4},
            .text = text,
            .font = arial(11, false, italic),
            .alignment = alignment};
}

}  // namespace

// Builds the template afresh on each call, so a test may change its copy without touching
// another's.
ReportTemplate errorReportTemplate()
{
    const QString globals = QStringLiteral(" Globales");
    // Paper and margins are in millimetres, while bands and objects use centimetres. The letter
    // width less its margins is 215.9 - 20 = 195.9, which is the 19.59 width of the message memos.
    PageTemplate page{.name = QStringLiteral("Page1"),
                      .paperSize = {215.9, 279.4},
                      .margins = {10.0, 10.0, 10.0, 10.0}};
    // The centre lines touch each other: 0.3 + 0.5 = 0.8, 0.8 + 0.4 = 1.2 and 1.2 + 0.4 = 1.6. A
    // line that grows therefore reaches the next, which has to shift down.
    page.bands.push_back(Band{
        .name = QStringLiteral("PageHeader1"),
        .kind = BandKind::PageHeader,
        .height = 2.5,
        .stretch = true,
        .objects = {PictureObject{.name = QStringLiteral("Picture1"),
                                  .bounds = {0.0, 0.0, 4.0, 2.5},
                                  .dataSetName = QStringLiteral("QryGnEmpre"),
                                  .fieldName = QStringLiteral("BMP_REPO")},
                    MemoObject{.name = QStringLiteral("QryGnEmpreNOM_EMPR"),
                               .bounds = {4.0, 0.3, 12.0, 0.5},
                               .text = QStringLiteral("[QryGnEmpre.\"NOM_EMPR\"]"),
                               .font = arial(13, true),
                               .growToFit = true},
                    MemoObject{.name = QStringLiteral("QryGnEmpreNIT_EMPR"),
                               .bounds = {11.0, 0.8, 5.0, 0.4},
                               .text = QStringLiteral("NIT: [QryGnEmpre.\"NIT_EMPR\"]"),
                               .font = arial(11, true),
                               .shiftWhenOverlapped = true},
                    headerLine(QStringLiteral("Memo2"), {4.0, 1.2, 12.0, 0.4},
                               QStringLiteral("[gStTituloReporte]")),
                    headerLine(QStringLiteral("Memo1"), {4.0, 1.6, 12.0, 0.4},
                               QStringLiteral("[gStRptDefinicion]")),
                    systemMemo(QStringLiteral("SysMemo1"), 0.8, QStringLiteral("Página: [PAGE#]")),
                    systemMemo(QStringLiteral("SysMemo2"), 1.2, QStringLiteral("Fecha: [DATE]")),
                    systemMemo(QStringLiteral("SysMemo3"), 1.6, QStringLiteral("Hora: [TIME]"))}});
    // The local messages print before the server's, following the order in which the bands are
    // added.
    page.bands.push_back(messageBand(QStringLiteral("MasterData1"), QStringLiteral("CdsRptErrores"),
                                     QStringLiteral("QryErroresTEX_EROR")));
    page.bands.push_back(messageBand(QStringLiteral("MasterData2"), QStringLiteral("QryGnDloge"),
                                     QStringLiteral("Memo7")));
    // The memos at 6.0, 11.0 and 16.0 each end where the next begins or, for the last, at 19.6,
    // the right edge.
    page.bands.push_back(Band{
        .name = QStringLiteral("PageFooter1"),
        .kind = BandKind::PageFooter,
        .height = 0.4,
        .objects = {
            footerMemo(QStringLiteral("Memo3"), 0.0, 4.0, QStringLiteral("Morvat: [gStNomProg]"),
                       Qt::AlignRight | Qt::AlignTop),
            footerMemo(QStringLiteral("Memo4"), 6.0, 5.0, QStringLiteral("Usuario: [gStCodUsua]")),
            footerMemo(QStringLiteral("Memo5"), 11.0, 5.0, QStringLiteral("Morvat Nómina")),
            footerMemo(QStringLiteral("Memo6"), 16.0, 3.6, QStringLiteral("Morvat Software"),
                       Qt::AlignLeft | Qt::AlignTop, true)}});
    // The variables that the header and footer name in brackets are declared here, each with its
    // category. The leading space belongs to the category's name.
    return {.name = QStringLiteral("RptErrores"),
            .title = QStringLiteral("Reporte de Errores de MNmPvaca"),
            .variables = {{globals, QStringLiteral("gStCodUsua")},
                          {globals, QStringLiteral("gStDateFormat")},
                          {globals, QStringLiteral("gStNomProg")},
                          {globals, QStringLiteral("gStRptDefinicion")},
                          {globals, QStringLiteral("gStTituloReporte")},
                          {QStringLiteral(" Reporte"), QStringLiteral("gSmCodEmpr")}},
            .pages = {page}};
}

// A plain blue picture of 120 x 75 has the same 1.6 proportion as its 4.0 x 2.5 box, so it can
// fill the box undistorted, and its colour is easy to find on a page.
QByteArray logoBmp()
{
    QImage logo(120, 75, QImage::Format_RGB32);
    logo.fill(QColor(0, 0, 255));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The buffer writes straight into the byte array, and must be open for writing before the
    // image is saved to it.
    buffer.open(QIODevice::WriteOnly);
    logo.save(&buffer, "BMP");
    return bytes;
}

// Owns the three tables that a report borrows by pointer, so it must outlive the report's
// preparation.
ErrorReportData::ErrorReportData(const QStringList& localMessages,
                                 const QStringList& serverMessages)
    : local(textTable(QStringLiteral("CdsRptErrores"), QStringLiteral("TXT_ERRO"), localMessages)),
      server(textTable(QStringLiteral("QryGnDloge"), QStringLiteral("TXT_ERRO"), serverMessages)),
      company(std::make_unique<db::ClientDataSet>())
{
    company->setObjectName(QStringLiteral("QryGnEmpre"));
    // The header's picture and memos read three of these fields by name: the company's name,
    // number and logo.
    company->setFieldDefs({{QStringLiteral("COD_EMPR"), db::FieldType::SmallInt},
                           {QStringLiteral("NOM_EMPR"), db::FieldType::FixedChar, 80},
                           {QStringLiteral("BMP_REPO"), db::FieldType::Blob},
                           {QStringLiteral("NIT_EMPR"), db::FieldType::Float},
                           {QStringLiteral("PAI_EMPR"), db::FieldType::SmallInt}});
    company->createDataSet();
    // A single record holds the company's data; the values set before post belong to it.
    company->append();
    company->fieldByName(QStringLiteral("COD_EMPR"))->setAsInteger(1);
    company->fieldByName(QStringLiteral("NOM_EMPR"))
        ->setAsString(QStringLiteral("EMPRESA DEMO S.A."));
    company->fieldByName(QStringLiteral("BMP_REPO"))->setAsBytes(logoBmp());
    company->fieldByName(QStringLiteral("NIT_EMPR"))->setAsFloat(890900608.0);
    company->fieldByName(QStringLiteral("PAI_EMPR"))->setAsInteger(57);
    company->post();
}

}  // namespace reporttest
