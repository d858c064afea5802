/*
 * Prints a plain table of texts as a report: a template is built in code from the columns, the
 * rows go into an in-memory dataset, and Report lays them out. Template, dataset and value event
 * meet only through names, which is why columnName() and captionName() are used on both sides. The
 * report is prepared twice, first without row texts to learn the number of pages, then in full
 * with that number in its footer.
 */
#include "report/ListReport.h"

#include <QColor>
#include <QFontMetricsF>

#include <vector>

#include "db/ClientDataSet.h"
#include "db/DataPacket.h"
#include "report/BandLayout.h"
#include "report/Report.h"
#include "report/Template.h"
#include "report/TextBlock.h"

using namespace Qt::StringLiterals;

namespace report {

namespace {

constexpr QSizeF kPaper{279.4, 215.9};   // mm, letter turned
constexpr double kMargin = 10.0;         // mm
constexpr double kLineHeight = 0.45;     // cm
constexpr double kPixelsPerInch = 96.0;  // of the fonts' pixel sizes
constexpr double kCellInset = 0.05;      // cm of blank before a column's text
const QString kRows = u"Lista"_s;
const QString kTitle = u"Titulo"_s;
const QString kPageCount = u"PaginasTotales"_s;
const QColor kOddLine(233, 233, 233);
// An index into the bands as listTemplate() lists them; prepareList() empties that band for the
// counting pass, so a change of order there must be made here too.
constexpr std::size_t kRowBand = 1;  // after the page header

// Field names count from 1: column 0 is "C1". rowBand() prints the names that fillRows() defines.
QString columnName(qsizetype column)
{
    return u"C%1"_s.arg(column + 1);
}

// Column 0 is "Columna1". The value event in prepareList() cuts off the seven letters to get the
// number back, so the prefix must keep that length.
QString captionName(qsizetype column)
{
    return u"Columna%1"_s.arg(column + 1);
}

FontSpec arial(int pixels, bool bold = false)
{
    return {.family = u"Arial"_s, .pixelSize = pixels, .bold = bold};
}

FontSpec captionFont()
{
    return arial(9, true);
}

double printableWidth()
{
    // 279.4 mm less two margins of 10 mm leaves 259.4 mm, that is 25.94 cm.
    return (kPaper.width() - 2 * kMargin) / 10.0;  // cm
}

// The narrowest a column may be: its caption's longest word, in cm.
double captionMinimum(const QString& caption)
{
    // Measured with the font that pageHeader() gives the captions; a different one there would
    // make these minimums wrong.
    const QFontMetricsF metrics(toQFont(captionFont()));
    double widest = 0.0;
    for (const QString& word : caption.split(u' ', Qt::SkipEmptyParts))
        widest = std::max(widest, metrics.horizontalAdvance(word));
    // The memo's own padding, and a pixel for the rounding of the layout.
    return (widest + 2 * kMemoPaddingX + 1.0) / kPixelsPerInch * 2.54 + kCellInset;
}

// Widths in centimetres: the columns share the printable width as their
// widths share their sum, but a column its caption's longest word would not
// fit keeps that word's width and the others share the rest.
QList<double> columnWidths(const QList<ListColumn>& columns)
{
    QList<double> minimum;
    for (const ListColumn& column : columns)
        minimum << captionMinimum(column.caption);
    // A column set to its minimum stays there, so each repeated pass has at least one more of them
    // and the loop ends.
    QList<bool> atMinimum(columns.size(), false);
    QList<double> widths(columns.size(), 0.0);
    // With 25.94 cm, widths 1, 9 and 10 first give 1.30, 11.67 and 12.97. If the first caption
    // needs 2.0, that column is fixed at 2.0 and another pass shares the remaining 23.94 as 11.34
    // and 12.60. The repeat is needed because the smaller share may push a further column below
    // its own minimum.
    for (bool settled = false; !settled;) {
        settled = true;
        double free = printableWidth();
        int weight = 0;
        for (qsizetype i = 0; i < columns.size(); ++i) {
            if (atMinimum[i])
                free -= minimum[i];
            else
                weight += columns[i].width;
        }
        for (qsizetype i = 0; i < columns.size(); ++i) {
            if (atMinimum[i]) {
                widths[i] = minimum[i];
                continue;
            }
            // The test on weight avoids a division by zero: when the columns still sharing all
            // have width 0, they get 0.0 here and are then raised to their minimums.
            widths[i] = weight > 0 && free > 0 ? free * columns[i].width / weight : 0.0;
            if (widths[i] < minimum[i] && free > 0) {
                atMinimum[i] = true;
                settled = false;
            }
        }
    }
    return widths;
}

// Columns touch, each starting where the last one ended. The header and the row band both take
// their places from here, which keeps captions above their cells.
QList<QRectF> columnBounds(const QList<ListColumn>& columns, double top, double height)
{
    QList<QRectF> bounds;
    double left = 0.0;
    for (double width : columnWidths(columns)) {
        bounds << QRectF(left, top, width, height);
        left += width;
    }
    return bounds;
}

MemoObject line(const QString& name, const QRectF& bounds, const QString& text, FontSpec font)
{
    // Defaults for a single line of text; callers change alignment and wrapping afterwards where
    // they need to.
    return {.name = name,
            .bounds = bounds,
            .text = text,
            .font = std::move(font),
            .alignment = Qt::AlignLeft | Qt::AlignVCenter,
            .wordWrap = false};
}

Band pageHeader(const QList<ListColumn>& columns)
{
    const double width = printableWidth();
    // The title takes 0 to 0.6 cm and the captions 0.9 to 1.7, which leaves 0.1 cm before the
    // first row.
    Band band{.name = u"PageHeader1"_s, .kind = BandKind::PageHeader, .height = 1.8};
    band.objects.push_back(
        line(u"Titulo"_s, {0.0, 0.0, width - 5.0, 0.6}, u"[%1]"_s.arg(kTitle), arial(14, true)));
    // The last 5 cm of the line, the part that the title's width leaves out, so the two do not
    // overlap.
    MemoObject printed =
        line(u"Fecha"_s, {width - 5.0, 0.0, 5.0, 0.6}, u"[DATE] [TIME]"_s, arial(10));
    printed.alignment = Qt::AlignRight | Qt::AlignVCenter;
    band.objects.push_back(printed);
    // Captions take two lines where their words need them.
    const QList<QRectF> bounds = columnBounds(columns, 0.9, 0.8);
    for (qsizetype i = 0; i < columns.size(); ++i) {
        // The same inset as the cells in rowBand(), so a caption starts exactly above its column's
        // text; captionMinimum() allows for it.
        MemoObject caption = line(captionName(i), bounds[i].adjusted(kCellInset, 0, 0, 0),
                                  u"[%1]"_s.arg(captionName(i)), captionFont());
        // A caption of one line sits at the bottom, next to the rows, when its neighbours take
        // two.
        caption.alignment = Qt::AlignLeft | Qt::AlignBottom;
        caption.wordWrap = true;
        band.objects.push_back(caption);
    }
    return band;
}

Band rowBand(const QList<ListColumn>& columns)
{
    // The dataset name must be the one that prepareList() binds with setDataSet(), or the name
    // cannot be resolved.
    Band band{.name = u"MasterData1"_s,
              .kind = BandKind::MasterData,
              .height = kLineHeight,
              .dataSetName = kRows};
    const QList<QRectF> bounds = columnBounds(columns, 0.0, kLineHeight);
    for (qsizetype i = 0; i < columns.size(); ++i) {
        // For column 0 the text becomes [Lista."C1"], the field's value in the row being printed.
        MemoObject cell = line(columnName(i), bounds[i].adjusted(kCellInset, 0, 0, 0),
                               u"[%1.\"%2\"]"_s.arg(kRows, columnName(i)), arial(10));
        // Lines count from 1, so the first, third and fifth rows are shaded. The condition is set
        // on the cells, so each column's memo carries its own copy.
        cell.highlight = {u"(<LINE> MOD 2)<>0"_s, kOddLine};
        band.objects.push_back(cell);
    }
    return band;
}

Band pageFooter()
{
    const double width = printableWidth();
    // The current page number comes from the print position, but the total is a variable answered
    // by the value event, since it is not known until the pages have been counted.
    MemoObject page = line(u"Pagina"_s, {0.0, 0.1, width, 0.5},
                           u"Página [PAGE#] de [%1]"_s.arg(kPageCount), arial(10));
    page.alignment = Qt::AlignRight | Qt::AlignVCenter;
    return {
        .name = u"PageFooter1"_s, .kind = BandKind::PageFooter, .height = 0.6, .objects = {page}};
}

ReportTemplate listTemplate(const QString& title, const QList<ListColumn>& columns)
{
    PageTemplate page{.name = u"Page1"_s,
                      .paperSize = kPaper,
                      .margins = {kMargin, kMargin, kMargin, kMargin},
                      .bands = {pageHeader(columns), rowBand(columns), pageFooter()}};
    ReportTemplate list{.name = u"Lista"_s, .title = title, .pages = {page}};
    // Evaluator::compile() refuses undeclared variables, so a variable printed in the header or
    // footer must be declared here.
    list.variables << ReportVariable{u"Lista"_s, kTitle} << ReportVariable{u"Lista"_s, kPageCount};
    for (qsizetype i = 0; i < columns.size(); ++i)
        list.variables << ReportVariable{u"Lista"_s, captionName(i)};
    return list;
}

// The rows as a dataset of texts, one field per column.
void fillRows(db::ClientDataSet& dataSet, qsizetype columnCount, const QList<QStringList>& rows)
{
    db::DataPacket packet;
    for (qsizetype i = 0; i < columnCount; ++i)
        packet.fields << db::FieldDef{columnName(i), db::FieldType::Memo};
    packet.rows.setWidth(static_cast<std::size_t>(columnCount));
    std::vector<rtl::Variant> values(static_cast<std::size_t>(columnCount));
    for (const QStringList& row : rows) {
        // A row shorter than the columns is filled up with empty texts, and cells beyond the last
        // column are left out. With three columns, a row of two gives its two texts and "". All
        // slots are set again for each row, so the reused vector carries nothing over.
        for (qsizetype i = 0; i < columnCount; ++i)
            values[static_cast<std::size_t>(i)] = rtl::Variant(i < row.size() ? row[i] : QString());
        packet.rows.push_back(values);
    }
    dataSet.setObjectName(kRows);
    dataSet.loadFromPacket(std::move(packet));
}

}  // namespace

Document prepareList(const QString& title, const QList<ListColumn>& columns,
                     const QList<QStringList>& rows, rtl::DateTime now)
{
    db::ClientDataSet lines;
    fillRows(lines, columns.size(), rows);
    Report list(listTemplate(title, columns));
    list.setDataSet(kRows, &lines);
    // The value event holds this by reference, so it sees 0 during the counting pass and the real
    // total during the second.
    int pageCount = 0;
    // Exact comparison is enough, because names arrive as the template declares them. For
    // "Columna3" the number is 3 and the caption that of columns[2]. The captures are references
    // to locals and arguments, so the handler must not be called after this function returns.
    list.onGetValue = [&](const QString& name, rtl::Variant& value) {
        if (name == kTitle)
            value = rtl::Variant(title);
        else if (name == kPageCount)
            value = rtl::Variant(QString::number(pageCount));
        else if (name.startsWith(u"Columna"_s))
            value = rtl::Variant(columns.value(name.mid(7).toInt() - 1).caption);
    };
    // Every band has a fixed height (nothing grows), so the pages break where
    // they would without any row's text: the count comes from a layout of
    // the bare lines, which costs a fraction of the full one.
    ReportTemplate bare = list.reportTemplate();
    // Only the copy loses its cells. The band keeps its height and dataset, so it still takes one
    // line per row.
    bare.pages[0].bands[kRowBand].objects.clear();
    Report count(std::move(bare));
    count.setDataSet(kRows, &lines);
    count.onGetValue = list.onGetValue;
    // Must run before list.prepare(), whose footers print this number. The counting document
    // itself is dropped, so the 0 in its footers is not seen.
    pageCount = count.prepare(now).pageCount();
    return list.prepare(now);
}

}  // namespace report
