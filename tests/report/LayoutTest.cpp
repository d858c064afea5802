/*
 * Lays out small templates and checks where their texts land on the pages of the resulting
 * Document. The fixture builds bands around data sets registered with one shared Report, and
 * prepare() installs a new template and runs it. Tests then look up printed items by object name
 * and line number and compare them with positions worked out from the design in centimetres. Data
 * sets must be registered before prepare(), and the tests keep ownership of them. The last tests
 * cover how expressions, unresolved names and font families turn into output.
 */
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QStringList>

#include <cmath>
#include <vector>

#include "ReportTestSupport.h"
#include "db/Field.h"
#include "report/BandLayout.h"
#include "report/Report.h"
#include "report/ReportError.h"
#include "report/TextBlock.h"
#include "report/Units.h"
#include "rtl/DateTime.h"
#include "rtl/FormatSettings.h"

using namespace Qt::StringLiterals;

namespace {

using namespace report;
using reporttest::findLine;
using reporttest::textItems;

constexpr double kTolerance = 0.01;
const FontSpec kFont{.family = u"DejaVu Sans"_s, .pixelSize = 12};

// A 10 x 10 cm sheet without margins: a 1 cm header, a 1 cm footer and 8 cm
// for data in between.
class LayoutTest : public testing::Test {
protected:
    // Growth, shifting and highlighting are left at their defaults; tests that need them set the
    // members on the returned object.
    static MemoObject memo(const QString& name, QRectF cm, const QString& text)
    {
        return {.name = name, .bounds = cm, .text = text, .font = kFont};
    }

    // Bands stretch unless a test turns that off afterwards, so a grown memo pushes the following
    // rows down.
    static Band dataBand(const QString& name, const QString& dataSet, double height,
                         std::vector<BandObject> objects, bool allowSplit = false)
    {
        return {.name = name,
                .kind = BandKind::MasterData,
                .height = height,
                .stretch = true,
                .allowSplit = allowSplit,
                .dataSetName = dataSet,
                .objects = std::move(objects)};
    }

    // The memo fills the whole band, so its box top is also the top of the band and tests can read
    // row positions from it.
    static Band rowBand(double height, bool allowSplit = false)
    {
        return dataBand(u"Filas"_s, u"Filas"_s, height,
                        {memo(u"Fila"_s, {0.0, 0.0, 10.0, height}, u"[Filas.\"TEXTO\"]"_s)},
                        allowSplit);
    }

    // Replaces the report's whole template on each call, so a test may prepare several times with
    // the same data sets. The bands are taken by value and moved into the page.
    Document prepare(std::vector<Band> dataBands, bool withHeaderAndFooter = true)
    {
        // The paper size is in millimetres, whereas band heights and object bounds are in
        // centimetres.
        PageTemplate page{.name = u"Page1"_s, .paperSize = {100.0, 100.0}, .margins = {}};
        if (withHeaderAndFooter) {
            page.bands.push_back(
                {.name = u"Cabeza"_s,
                 .kind = BandKind::PageHeader,
                 .height = 1.0,
                 .objects = {memo(u"Pagina"_s, {0.0, 0.0, 10.0, 1.0}, u"Página [PAGE#]"_s)}});
            // The footer comes before the data bands in the list, yet it is expected at the bottom
            // of the page: its kind places it, not its order.
            page.bands.push_back({.name = u"Pie"_s,
                                  .kind = BandKind::PageFooter,
                                  .height = 1.0,
                                  .objects = {memo(u"Nota"_s, {0.0, 0.0, 10.0, 1.0}, u"pie"_s)}});
        }
        for (Band& band : dataBands) {
            page.bands.push_back(std::move(band));
        }
        m_report.setReportTemplate({.name = u"Prueba"_s, .title = u"Prueba"_s, .pages = {page}});
        return m_report.prepare();
    }

    void setRows(const QStringList& rows)
    {
        // The report is handed a bare pointer while m_rows keeps ownership. Each new table
        // therefore has to be registered again under the same name, or the report would still
        // refer to the one just replaced.
        m_rows = reporttest::textTable(u"Filas"_s, u"TEXTO"_s, rows);
        m_report.setDataSet(u"Filas"_s, m_rows.get());
    }

    static QStringList numbered(int count, const QString& prefix = u"fila "_s)
    {
        // Counts from 1 so that the number in a text equals the line number findLine() is asked
        // for. A count of 0 gives an empty list, and so a table without rows.
        QStringList rows;
        for (int i = 1; i <= count; ++i) {
            rows.append(prefix + QString::number(i));
        }
        return rows;
    }

    // The distance from one line of `item` to the next as the engine laid
    // them out for printing (two lines at least), so the expectations take
    // no measure of the font of their own.
    static double linePitch(const TextItem& item)
    {
        EXPECT_GE(item.text->lineCount(), 2);
        return item.text->lineRect(1).top() - item.text->lineRect(0).top();
    }

    Report m_report;
    std::unique_ptr<db::ClientDataSet> m_rows;
};

struct PageBreakCase {
    int rows;
    double bandHeight;  // cm
    int rowsPerPage;
};

TEST_F(LayoutTest, RowsFillPagesBetweenHeaderAndFooter)
{
    // The rows per page are what fits whole into the 8 cm between header and footer: two bands of
    // 3 cm use 6 cm and leave 2 cm empty, three of 2.5 cm use 7.5 cm.
    const PageBreakCase cases[] = {
        {0, 1.0, 8}, {1, 1.0, 8}, {8, 1.0, 8}, {9, 1.0, 8}, {17, 1.0, 8}, {5, 3.0, 2}, {3, 2.5, 3},
    };
    for (const PageBreakCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + " rows of " + std::to_string(c.bandHeight) + " cm");
        setRows(numbered(c.rows));
        const Document document = prepare({rowBand(c.bandHeight)});
        // Rounds up: 17 rows at 8 per page give (17 + 7) / 8 = 3 pages, and 8 rows give exactly 1.
        // Without rows the division gives 0, but one page with header and footer is still
        // expected.
        const int pages = std::max(1, (c.rows + c.rowsPerPage - 1) / c.rowsPerPage);
        // Fatal on purpose, as the loops below index the pages by this count.
        ASSERT_EQ(document.pageCount(), pages);
        for (int page = 0; page < pages; ++page) {
            const auto header = textItems(document, page, u"Pagina"_s);
            const auto footer = textItems(document, page, u"Nota"_s);
            ASSERT_EQ(header.size(), 1u);
            ASSERT_EQ(footer.size(), 1u);
            EXPECT_NEAR(header[0].box.top(), 0.0, kTolerance);
            // Page indexes start at 0, printed page numbers at 1.
            EXPECT_EQ(header[0].text->plainText(), u"Página "_s + QString::number(page + 1));
            EXPECT_NEAR(footer[0].box.top(), fromCm(9.0), kTolerance);
        }
        for (int line = 1; line <= c.rows; ++line) {
            SCOPED_TRACE(line);
            const auto found = findLine(document, u"Fila"_s, line);
            ASSERT_TRUE(found.item);
            EXPECT_EQ(found.page, (line - 1) / c.rowsPerPage);
            const int slot = (line - 1) % c.rowsPerPage;
            EXPECT_NEAR(found.item->box.top(), fromCm(1.0 + slot * c.bandHeight), kTolerance);
            EXPECT_EQ(found.item->text->plainText(), u"fila "_s + QString::number(line));
        }
    }
}

struct GrowthCase {
    const char* name;
    int lines;
    double designHeight;  // cm
    bool growToFit;
    bool stretch;
};

TEST_F(LayoutTest, MemosGrowToTheirTextAndStretchTheirBand)
{
    const GrowthCase cases[] = {
        {"short text keeps the design height", 2, 1.0, true, true},
        {"long text grows", 5, 0.5, true, true},
        {"without growth the memo keeps its height", 5, 0.5, false, true},
        {"a band that does not stretch clips its grown memo", 5, 0.5, true, false},
    };
    for (const GrowthCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The second row is there to be measured: the distance between the tops of both rows shows
        // the real height of the first band.
        setRows({numbered(c.lines, u"renglón "_s).join(u'\n'), u"siguiente"_s});
        Band band = rowBand(c.designHeight);
        band.stretch = c.stretch;
        std::get<MemoObject>(band.objects[0]).growToFit = c.growToFit;
        const Document document = prepare({band});

        const TextItem grown = *findLine(document, u"Fila"_s, 1).item;
        const double line = linePitch(grown);
        ASSERT_GT(line, 0.0);
        const double design = fromCm(c.designHeight);
        // A growing memo takes the larger of its design height and its lines plus the padding
        // above and below, so a short text never shrinks it. Using the measured line pitch keeps
        // this independent of the font's metrics.
        const double expected =
            c.growToFit ? std::max(design, c.lines * line + 2 * kMemoPaddingY) : design;
        // All lines stay in the text block even when the memo does not grow and its box is too low
        // to show them.
        EXPECT_EQ(grown.text->lineCount(), c.lines);
        EXPECT_NEAR(grown.box.height(), expected, kTolerance);
        // The box follows the memo, the clip follows the band. In the last case the box grows to
        // five lines, but the clip and the next row's position stay at 0.5 cm.
        const double bandHeight = c.stretch ? expected : design;
        EXPECT_NEAR(grown.clip.height(), bandHeight, kTolerance);
        const TextItem next = *findLine(document, u"Fila"_s, 2).item;
        EXPECT_NEAR(next.box.top() - grown.box.top(), bandHeight, kTolerance);
    }
}

struct ShiftCase {
    const char* name;
    QRectF bounds;  // cm
    bool shifts;
    bool movesBelowTheGrownMemo;  // else it stays where it is designed
};

TEST_F(LayoutTest, ObjectsBelowAGrownMemoShiftWhenItOverlapsThem)
{
    // The growing memo spans 0 to 5 cm across and is designed from 0.5 to 1 cm down. An object
    // moves only if it lies below, overlaps that width and has shifting enabled; one that starts
    // exactly at 5 cm shares just an edge and stays. "FarBelowStillOverlapped" ends at 1.5 cm
    // across, which keeps it clear of "Under" at 2 cm, so only the growing memo can push it.
    const ShiftCase cases[] = {
        {"Under", {2.0, 1.0, 3.0, 0.5}, true, true},
        {"UnderButFixed", {2.0, 1.0, 3.0, 0.5}, false, false},
        {"Beside", {6.0, 1.0, 3.0, 0.5}, true, false},
        {"TouchingEdgeOnly", {5.0, 1.0, 3.0, 0.5}, true, false},
        {"FarBelowStillOverlapped", {0.0, 2.0, 1.5, 0.5}, true, true},
        {"Above", {0.0, 0.0, 5.0, 0.5}, true, false},
    };
    std::vector<BandObject> objects{MemoObject{.name = u"Crece"_s,
                                               .bounds = {0.0, 0.5, 5.0, 0.5},
                                               .text = u"uno\ndos\ntres\ncuatro"_s,
                                               .font = kFont,
                                               .growToFit = true}};
    for (const ShiftCase& c : cases) {
        MemoObject object = memo(QString::fromLatin1(c.name), c.bounds, u"x"_s);
        object.shiftWhenOverlapped = c.shifts;
        objects.emplace_back(object);
    }
    // Shifts cascade: this one lies under "Under", which moves into it.
    MemoObject cascade = memo(u"Cascade"_s, {2.0, 1.5, 3.0, 0.5}, u"x"_s);
    cascade.shiftWhenOverlapped = true;
    objects.emplace_back(cascade);
    setRows({u"una"_s});
    // Without a header the band starts at the top of the page, so positions within the band can be
    // compared directly with positions on the page.
    const Document document = prepare({dataBand(u"Banda"_s, u"Filas"_s, 3.0, objects)}, false);

    const double line = linePitch(textItems(document, 0, u"Crece"_s).at(0));
    ASSERT_GT(line, 0.0);
    // The memo starts at 0.5 cm and holds four lines plus its padding; this bottom edge is where
    // shifted objects have to begin.
    const double grownBottom = fromCm(0.5) + 4 * line + 2 * kMemoPaddingY;
    for (const ShiftCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto found = textItems(document, 0, QString::fromLatin1(c.name));
        ASSERT_EQ(found.size(), 1u);
        const double designed = fromCm(c.bounds.top());
        EXPECT_NEAR(found[0].box.top(),
                    c.movesBelowTheGrownMemo ? std::max(designed, grownBottom) : designed,
                    kTolerance);
    }
    // "Under" now starts at the grown bottom and is 0.5 cm high, so the cascading object has to
    // start below that, not at the grown bottom itself.
    EXPECT_NEAR(textItems(document, 0, u"Cascade"_s)[0].box.top(), grownBottom + fromCm(0.5),
                kTolerance);
}

TEST_F(LayoutTest, ASplittableBandIsCutBetweenLinesAndContinuesOnTheNextPage)
{
    const int lines = 40;
    // One single row of 40 lines, so any page change inside this text comes from splitting a band
    // and not from moving on to another row.
    auto tall =
        reporttest::textTable(u"Largo"_s, u"TEXTO"_s, {numbered(lines, u"L"_s).join(u'\n')});
    m_report.setDataSet(u"Largo"_s, tall.get());
    setRows(numbered(3));
    for (bool allowSplit : {true, false}) {
        SCOPED_TRACE(allowSplit ? "split" : "moved, then split");
        MemoObject text = memo(u"Texto"_s, {0.0, 0.0, 10.0, 0.5}, u"[Largo.\"TEXTO\"]"_s);
        text.growToFit = true;
        const Document document =
            prepare({rowBand(1.0), dataBand(u"Largo"_s, u"Largo"_s, 0.5, {text}, allowSplit)});

        struct Printed {
            int page;
            int number;
            QRectF rect;
        };
        std::vector<Printed> printed;
        for (int page = 0; page < document.pageCount(); ++page) {
            for (const PageTextLine& line : document.textLines(page)) {
                // The prefix tells the lines of the tall band from the header, the footer and the
                // ordinary rows, none of which starts with a capital L. The rest of the text is
                // the line's number.
                if (line.text.startsWith(u'L'))
                    printed.push_back({page, line.text.mid(1).toInt(), line.rect});
            }
        }
        // Every line once and in order, on the page area between header and
        // footer (1 cm to 9 cm).
        ASSERT_EQ(printed.size(), std::size_t(lines));
        const double dataTop = fromCm(1.0);
        const double dataBottom = fromCm(9.0);
        for (std::size_t i = 0; i < printed.size(); ++i) {
            SCOPED_TRACE(printed[i].number);
            EXPECT_EQ(printed[i].number, int(i) + 1);
            EXPECT_GE(printed[i].rect.top(), dataTop - kTolerance);
            EXPECT_LE(printed[i].rect.bottom(), dataBottom + kTolerance);
        }
        // The three rows fill 1 cm to 4 cm of the first page: a band that may
        // split starts right under them; one that may not starts on the
        // second page and, as it does not fit there either, is split after all.
        const double pitch = printed[1].rect.top() - printed[0].rect.top();
        ASSERT_GT(pitch, 0.0);
        EXPECT_EQ(printed.front().page, allowSplit ? 0 : 1);
        // The allowance is one line pitch because what is measured is the rectangle of a text
        // line, which need not start exactly at the top edge of the band.
        EXPECT_NEAR(printed.front().rect.top(), fromCm(allowSplit ? 4.0 : 1.0), pitch);
        EXPECT_GT(printed.back().page, printed.front().page);
        // A page ends only where one more line would not fit, and the band
        // goes on at the top of the next one.
        for (std::size_t i = 0; i + 1 < printed.size(); ++i) {
            if (printed[i + 1].page == printed[i].page)
                continue;
            SCOPED_TRACE(printed[i].number);
            // The next piece must be on the very next page, with no blank page between the two.
            EXPECT_EQ(printed[i + 1].page, printed[i].page + 1);
            // Adding one pitch to the bottom of the last line must reach past 9 cm; otherwise
            // another line would have fitted and the cut came too early.
            EXPECT_GT(printed[i].rect.bottom() + pitch, dataBottom - kTolerance);
            EXPECT_NEAR(printed[i + 1].rect.top(), dataTop, pitch);
        }
    }
}

TEST_F(LayoutTest, PreparedPagesKeepTheDataAsItWasInWhateverOrderTheyAreAskedFor)
{
    // Rows of three lines in a band of one: some are split across pages.
    QStringList rows;
    // Each %1 in the pattern is replaced by the same row number, so every line can be told apart
    // when pages are compared.
    for (int i = 1; i <= 30; ++i)
        rows.append(u"fila %1\nsegunda %1\ntercera %1"_s.arg(i));
    setRows(rows);
    MemoObject text = memo(u"Fila"_s, {0.0, 0.0, 10.0, 0.5}, u"[Filas.\"TEXTO\"]"_s);
    text.growToFit = true;
    const Document document = prepare({dataBand(u"Filas"_s, u"Filas"_s, 0.5, {text}, true)});
    // Reads the document anew on each call, so the same function serves for the snapshot and for
    // the later comparison.
    const auto pageTexts = [&](int page) {
        QStringList texts;
        for (const PageTextLine& line : document.textLines(page))
            texts.append(line.text);
        return texts;
    };
    std::vector<QStringList> asPrepared;
    for (int page = 0; page < document.pageCount(); ++page)
        asPrepared.push_back(pageTexts(page));
    // Guards the access to the second page below and makes sure the text really runs over several
    // pages.
    ASSERT_GT(asPrepared.size(), 2u);
    ASSERT_TRUE(asPrepared[1].contains(u"Página 2"_s));

    // The data changes, then goes; another template takes the report's place.
    m_rows->moveTo(0);
    // The change is posted before the table is destroyed, so a document that still read its source
    // would show the new text or fail, not merely repeat the old one.
    m_rows->edit();
    m_rows->fieldByName(u"TEXTO"_s)->setAsString(u"cambiada"_s);
    m_rows->post();
    m_rows.reset();
    // The returned document is dropped; the call only replaces the template and runs the report
    // again. With no data bands it needs nothing from the table that is gone.
    prepare({});

    ASSERT_EQ(document.pageCount(), static_cast<int>(asPrepared.size()));
    // Goes backwards so that no page can depend on the one before it having been asked for first.
    // Page 1 is then read once more after page 0, which covers a repeated request.
    for (int page = document.pageCount() - 1; page >= 0; --page) {
        SCOPED_TRACE(page);
        EXPECT_EQ(pageTexts(page), asPrepared[static_cast<std::size_t>(page)]);
    }
    EXPECT_EQ(pageTexts(1), asPrepared[1]);
}

TEST_F(LayoutTest, OddLinesOfEachBandAreHighlighted)
{
    auto second = reporttest::textTable(u"Otra"_s, u"TEXTO"_s, numbered(2));
    m_report.setDataSet(u"Otra"_s, second.get());
    setRows(numbered(3));
    MemoObject striped = memo(u"Fila"_s, {0.0, 0.0, 10.0, 1.0}, u"[Filas.\"TEXTO\"]"_s);
    striped.highlight = {u"(<LINE> MOD 2)<>0"_s, QColor(233, 233, 233)};
    // A copy keeps the highlight condition and colour, so both bands are striped by the same rule.
    MemoObject other = striped;
    other.name = u"Otra"_s;
    other.text = u"[Otra.\"TEXTO\"]"_s;
    const Document document = prepare({dataBand(u"Filas"_s, u"Filas"_s, 1.0, {striped}),
                                       dataBand(u"Otra"_s, u"Otra"_s, 1.0, {other})});
    const struct {
        QString name;
        int line;
        bool grey;
    } cases[] = {{u"Fila"_s, 1, true},
                 {u"Fila"_s, 2, false},
                 {u"Fila"_s, 3, true},
                 {u"Otra"_s, 1, true},
                 {u"Otra"_s, 2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString() + std::to_string(c.line));
        const TextItem item = *findLine(document, c.name, c.line).item;
        // An invalid colour stands for no fill at all, which is what even lines must have.
        EXPECT_EQ(item.fill.isValid(), c.grey);
        if (c.grey) {
            EXPECT_EQ(item.fill, QColor(233, 233, 233));
        }
    }
}

TEST_F(LayoutTest, HeaderAndFooterLeavingNoRoomIsATemplateError)
{
    setRows({});
    PageTemplate page{.name = u"Page1"_s, .paperSize = {100.0, 100.0}, .margins = {}};
    // 6 cm and 4 cm use up the full 10 cm of the sheet, leaving exactly nothing for data. There is
    // no data band here, so header and footer alone must cause the error.
    page.bands.push_back({.name = u"Cabeza"_s, .kind = BandKind::PageHeader, .height = 6.0});
    page.bands.push_back({.name = u"Pie"_s, .kind = BandKind::PageFooter, .height = 4.0});
    m_report.setReportTemplate({.name = u"Prueba"_s, .pages = {page}});
    EXPECT_THROW(m_report.prepare(), ETemplateError);
}

class ExpressionValueTest : public LayoutTest {
protected:
    // Stays in force for the lifetime of the fixture, so the expected dates are written day first
    // with slashes whatever the machine's own settings are.
    rtl::ScopedFormatSettings m_settings{rtl::FormatSettings::spanishColombia()};
};

TEST_F(ExpressionValueTest, FieldsVariablesAndSystemValuesPrintAsTheUserReadsThem)
{
    auto company = reporttest::textTable(u"Empresa"_s, u"NOMBRE"_s, {u"Primera"_s, u"Segunda"_s});
    // Positions count from 0, so this selects "Segunda". A data set that does not drive the band
    // is read at its current record, which is why that name appears on both rows.
    company->moveTo(1);
    m_report.setDataSet(u"Empresa"_s, company.get());
    setRows({u"a"_s, u"[Titulo] <b>x</b>"_s});
    QStringList asked;
    // Records each request, so the test can check which names are asked for and how often, besides
    // the values printed.
    m_report.onGetValue = [&](const QString& name, rtl::Variant& value) {
        asked.append(name);
        if (name == u"Titulo"_s) {
            value = rtl::Variant(u"T"_s);
        } else if (name == u"Nulo"_s) {
            value = rtl::Variant::Null();
        }
    };
    PageTemplate page{.name = u"Page1"_s, .paperSize = {100.0, 100.0}, .margins = {}};
    page.bands.push_back(dataBand(
        u"Filas"_s, u"Filas"_s, 1.0,
        {memo(
            u"Todo"_s, {0.0, 0.0, 10.0, 1.0},
            u"[Filas.\"TEXTO\"]|[empresa.nombre]|[titulo]|[Nulo]|[LINE#]|[PAGE#]|[DATE]|[TIME]"_s)}));
    m_report.setReportTemplate(
        {.name = u"Prueba"_s,
         .variables = {{u" Globales"_s, u"Titulo"_s}, {u" Globales"_s, u"Nulo"_s}},
         .pages = {page}});
    // The moment is passed in as date plus time of day, which makes the printed [DATE] and [TIME]
    // predictable.
    const Document document =
        m_report.prepare(rtl::EncodeDate(2024, 3, 5) + rtl::EncodeTime(14, 7, 9, 0));

    // The memo writes some names in lower case and they still resolve. The null variable prints as
    // nothing, leaving two bars side by side.
    EXPECT_EQ(findLine(document, u"Todo"_s, 1).item->text->plainText(),
              u"a|Segunda|T||1|1|05/03/2024|14:07:09"_s);
    // A value is printed as it is: brackets in it are not evaluated again.
    EXPECT_EQ(findLine(document, u"Todo"_s, 2).item->text->plainText(),
              u"[Titulo] <b>x</b>|Segunda|T||2|1|05/03/2024|14:07:09"_s);
    // Both variables are asked for once per row, in the order of the text, and under the spelling
    // declared in the template: the memo says "titulo", the handler receives "Titulo".
    EXPECT_EQ(asked, (QStringList{u"Titulo"_s, u"Nulo"_s, u"Titulo"_s, u"Nulo"_s}));
    // Preparing must not disturb the callers' data: the company set is still on the record chosen
    // above, and the set that drove the band stands on its first record although two rows were
    // printed.
    EXPECT_EQ(company->currentPosition(), 1);
    EXPECT_EQ(m_rows->currentPosition(), 0);
}

TEST_F(ExpressionValueTest, NamesThatDoNotResolveAreTemplateErrors)
{
    setRows({u"a"_s});
    auto closed = std::make_unique<db::ClientDataSet>();
    m_report.setDataSet(u"Cerrada"_s, closed.get());
    // Registered first and destroyed afterwards, so the report knows the name but the data set
    // behind it is gone. Using it must end in a template error like the other cases.
    auto destroyed = std::make_unique<db::ClientDataSet>();
    m_report.setDataSet(u"Destruida"_s, destroyed.get());
    destroyed.reset();
    // In turn: an undeclared variable, an unregistered data set, a missing field, a data set that
    // was never opened and one already destroyed. Each error has to name the memo so that the
    // template's author can find it.
    for (const QString& text : {u"[Nadie]"_s, u"[Falta.\"X\"]"_s, u"[Filas.\"NO_HAY\"]"_s,
                                u"[Cerrada.\"X\"]"_s, u"[Destruida.\"X\"]"_s}) {
        SCOPED_TRACE(text.toStdString());
        try {
            prepare(
                {dataBand(u"Filas"_s, u"Filas"_s, 1.0, {memo(u"MemoMalo"_s, {0, 0, 1, 1}, text)})});
            ADD_FAILURE() << "prepared";
        } catch (const ETemplateError& error) {
            EXPECT_TRUE(error.message().contains(u"MemoMalo"_s)) << error.what();
        }
    }
}

// The error report's template names Arial; its texts are laid out and
// drawn in Arial's metric twin, named rather than left to an alias.
TEST(Fonts, ArialIsDrawnAsItsMetricTwinAndOtherFamiliesAsNamed)
{
    FontSpec arial;
    arial.family = u"Arial"_s;
    const QFont drawn = toQFont(arial);
    EXPECT_EQ(drawn.family(), u"Liberation Sans"_s);
    // QFontInfo tells which font is really used, so this line also needs Liberation Sans to be
    // installed. The check on the other family compares just the requested name.
    EXPECT_EQ(QFontInfo(drawn).family(), u"Liberation Sans"_s);
    FontSpec other;
    other.family = u"DejaVu Sans Mono"_s;
    EXPECT_EQ(toQFont(other).family(), u"DejaVu Sans Mono"_s);
}

}  // namespace
