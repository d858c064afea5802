// The vacation calendar of the scenario company, read through the server and
// checked where a reader looks: the PDF's pixels and text and the text
// export. Group 1 (calendar 70, Monday to Friday, with Thursday 18 April
// 2019 made a holiday) has 101, 102 (two contracts, one row) and 104 in cost
// centre 11 and 105 in 12; group 2 (no calendar) has 103. April 2019:
//   101  8 to 12        104  10 to 16        103  10 to 11
// so group 1 (four people, a warning above 4/3) has 1 1 2 2 2 away on the
// 8th to the 12th and 1 1 on the 15th and 16th, the weekend between shaded
// and not counted; group 2 has 1 1, each over its third.
#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <memory>

#include "FormHarness.h"
#include "ReportTestSupport.h"
#include "Scenario.h"
#include "db/Field.h"
#include "module/DNmPvaca/TDtmNmPvaca.h"
#include "module/UNmPvaca/GridActions.h"
#include "module/UNmPvaca/TFrmNmPvaca.h"
#include "module/UNmPvaca/UserPreferences.h"
#include "report/BandLayout.h"
#include "report/CalendarItems.h"
#include "report/PdfExport.h"
#include "report/TextExport.h"
#include "report/preview/PreviewWindow.h"
#include "rtl/DateTime.h"
#include "rtl/Exception.h"
#include "support/BackendTest.h"

using UNmPvaca::CalendarRange;
using UNmPvaca::GridActions;
using UNmPvaca::TFrmNmPvaca;
using UNmPvaca::UserPreferences;

namespace {

using namespace Qt::Literals::StringLiterals;
using morvat::testing::Backend;
using morvat::testing::FormHarness;

QDate april(int day)
{
    return {2019, 4, day};
}

const CalendarRange kApril{april(1), april(30)};

class CalendarTest : public morvat::testing::BackendTest {
protected:
    void prepare() override
    {
        // Empties the stored user settings, so a warning percentage saved by another test cannot
        // change the counts and colours expected here.
        QSettings(QSettings::IniFormat, QSettings::UserScope, u"morvat"_s, u"DIzArudo"_s).clear();
        // The harness must be open before the inserts below, because exec runs them on its
        // connection.
        m_harness = morvat::testing::ScenarioHarness(testDatabase());
        m_harness->open();
        vacation(101, u"C-101"_s, 1, april(8), april(12));
        vacation(104, u"C-104"_s, 2, april(10), april(16));
        vacation(103, u"C-103"_s, 3, april(10), april(11));
        // Outside the range: not drawn, not counted.
        vacation(102, u"C-102A"_s, 4, QDate(2019, 3, 1), QDate(2019, 3, 29));
        // Dates go into the SQL as the unquoted numbers that rtl::fromQDate gives. This update
        // turns a working Thursday into a non-working day of calendar 70.
        exec(
            u"UPDATE GN_CALEN SET TIP_DIAS = 'F', IND_LABO = 'N' WHERE COD_EMPR = 7 AND "
            u"COD_TIPC = 70 AND FEC_CALE = %1"_s.arg(rtl::fromQDate(april(18))));
        // Puts 105 in a different cost centre from the others of its group.
        exec(u"UPDATE NM_CONTR SET COD_CCOS = 12 WHERE COD_EMPR = 7 AND COD_EMPL = 105"_s);
    }

    // The ASSERT leaves only this helper, so after a failed statement the test is marked as failed
    // but prepare continues with the next one.
    void exec(const QString& statement)
    {
        QSqlQuery query(m_harness->sql());
        ASSERT_TRUE(query.exec(statement)) << query.lastError().text().toStdString();
    }

    // Adds one vacation row from first to last. In the chained arg calls %4 appears twice, so the
    // first day is also stored in ACT_HORA. Each call passes a different sequence.
    void vacation(int employee, const QString& contract, int sequence, QDate first, QDate last)
    {
        exec(
            u"INSERT INTO NM_PROVA (COD_EMPR, COD_EMPL, NRO_CONT, SEC_EMPL, SEC_APLA, EST_VACA, "
            u"FEC_INDI, FEC_FIDI, DIA_DISF, ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (7, %1, '%2', "
            u"%3, 0, 'C', %4, %5, 5, 'ANA', %4, 'A')"_s.arg(employee)
                .arg(contract)
                .arg(sequence)
                .arg(rtl::fromQDate(first))
                .arg(rtl::fromQDate(last)));
    }

    TFrmNmPvaca& form() const { return m_harness->form(); }

    std::unique_ptr<FormHarness> m_harness;
};

// Where the calendar put things, found from its printed texts: the header's
// day numbers under the month and the names of the rows.
class Positions {
public:
    // Finds the columns by measuring. The day numbers are the texts whose top lies between 1 pixel
    // above and 8 below the bottom of "Abril 2019", and the left edge of each, less the memo's
    // padding, is the left edge of its cell. Only the first page is read.
    explicit Positions(const report::Document& document) : m_lines(document.textLines(0))
    {
        const QRectF month = line(u"Abril 2019"_s).rect;
        for (const report::PageTextLine& text : m_lines) {
            // A text in that band that is not a number converts to 0 and lands under key 0, which
            // is no day.
            if (text.rect.top() > month.bottom() - 1 && text.rect.top() < month.bottom() + 8)
                m_dayLefts.insert(text.text.toInt(), text.rect.left() - report::kMemoPaddingX);
        }
        // One width serves for all days, taken from the distance between the first two columns.
        m_dayWidth = m_dayLefts.value(2) - m_dayLefts.value(1);
    }

    // Returns the first match from the top of the list. When there is none the test is marked as
    // failed, but it goes on with an empty line.
    report::PageTextLine line(const QString& start) const
    {
        for (const report::PageTextLine& text : m_lines) {
            if (text.text.startsWith(start))
                return text;
        }
        ADD_FAILURE() << "no line " << start.toStdString();
        return {};
    }
    QList<report::PageTextLine> lines(const QString& start) const
    {
        QList<report::PageTextLine> found;
        for (const report::PageTextLine& text : m_lines) {
            if (text.text.startsWith(start))
                found << text;
        }
        return found;
    }

    // A point inside day `day`'s cell on the row of `row`, clear of the
    // cell's letter, in page pixels.
    QPointF at(const report::PageTextLine& row, int day) const
    {
        // The point lies three quarters across the cell: with a left edge of 200 and a width of
        // 12, x is 209.
        EXPECT_TRUE(m_dayLefts.contains(day)) << day;
        return {m_dayLefts.value(day) + 0.75 * m_dayWidth, row.rect.center().y()};
    }

private:
    QList<report::PageTextLine> m_lines;
    QMap<int, double> m_dayLefts;
    double m_dayWidth = 0.0;
};

// Each channel may differ by up to 12, so 200 matches 212 but not 213.
bool near(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) <= 12 && std::abs(a.green() - b.green()) <= 12 &&
           std::abs(a.blue() - b.blue()) <= 12;
}

// The blank-separated words of the line that starts with `start`, after it.
QStringList wordsAfter(const QString& text, const QString& start)
{
    // The text is looked for anywhere in the line, not only at its start, because exported lines
    // may begin with blanks or other columns.
    for (const QString& line : text.split(u'\n')) {
        const qsizetype at = line.indexOf(start);
        if (at >= 0)
            return line.mid(at + start.size()).split(u' ', Qt::SkipEmptyParts);
    }
    // Tells a missing line apart from a line with nothing after the text, which gives an empty
    // list.
    return {u"(no line)"_s};
}

// One entry for each matching line, in order, so the "Ausentes" rows of the two groups can be
// compared separately. No match gives an empty list.
QList<QStringList> allWordsAfter(const QString& text, const QString& start)
{
    QList<QStringList> found;
    for (const QString& line : text.split(u'\n')) {
        const qsizetype at = line.indexOf(start);
        if (at >= 0)
            found << line.mid(at + start.size()).split(u' ', Qt::SkipEmptyParts);
    }
    return found;
}

// Positions are measured in the document, while colours and counts are read back from the exported
// PDF, so an error in either the layout or the export shows up.
TEST_P(CalendarTest, ThePdfShowsEachVacationOnItsEmployeesDaysTheHolidayShadedAndTheCounts)
{
    const report::Document document = form().calendarioVacaciones(kApril);
    ASSERT_EQ(document.pageCount(), 1);
    EXPECT_EQ(document.title(), u"Calendario de vacaciones"_s);
    const Positions positions(document);
    // 102 has two contracts but must occupy a single row.
    EXPECT_EQ(positions.lines(u"102 "_s).size(), 1);

    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"calendario.pdf"_s);
    report::exportToPdf(document, pdf);
    const QImage page = reporttest::renderPdfPage(pdf, 1, 96);
    ASSERT_FALSE(page.isNull());
    // Converts page pixels into image pixels. Every point taken from positions must be multiplied
    // by it before a pixel is read.
    const double scale = page.width() / document.sheetSize().width();
    const auto colour = [&](const QString& row, int day) {
        const QPointF point = positions.at(positions.line(row), day) * scale;
        return page.pixelColor(point.toPoint());
    };
    const QColor white(Qt::white);
    // The cases fix which colour wins. On Saturday the 13th, 104 is in the middle of a vacation
    // and shows away, while 102 shows rest. 103 stays white on the 13th and on the 18th because
    // its group has no calendar. The caption row keeps its own colour even on the holiday.
    struct Case {
        const char* row;
        int day;
        QColor expected;
    } cases[] = {
        {"101 ", 8, report::kCalendarAway},
        {"101 ", 12, report::kCalendarAway},
        {"101 ", 5, white},
        {"101 ", 15, white},
        {"104 ", 10, report::kCalendarAway},
        {"104 ", 13, report::kCalendarAway},
        {"104 ", 16, report::kCalendarAway},
        {"104 ", 17, white},
        {"102 ", 10, white},
        {"102 ", 18, report::kCalendarRest},
        {"102 ", 13, report::kCalendarRest},
        {"102 ", 17, white},
        {"105 ", 18, report::kCalendarRest},
        {"103", 10, report::kCalendarAway},
        {"103", 13, white},
        {"103", 18, white},
        {"Grupo 1", 18, report::kCalendarCaption},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.row) + " day " + std::to_string(c.day));
        EXPECT_TRUE(near(colour(QString::fromLatin1(c.row), c.day), c.expected))
            << colour(QString::fromLatin1(c.row), c.day).name().toStdString();
    }
    // The first "Ausentes" row belongs to group 1 and the second to group 2. In group 1 two of
    // four are away on the 10th, above 4/3, so that cell carries the warning; on the 8th it is one
    // of four and the cell stays white.
    const QList<report::PageTextLine> absent = positions.lines(u"Ausentes"_s);
    ASSERT_EQ(absent.size(), 2);
    EXPECT_TRUE(near(page.pixelColor((positions.at(absent[0], 10) * scale).toPoint()),
                     report::kCalendarWarning));
    EXPECT_TRUE(near(page.pixelColor((positions.at(absent[0], 8) * scale).toPoint()), white));

    // The -layout option keeps each printed row on one line, which the search by line below relies
    // on.
    const QString text = reporttest::runTool(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s});
    // Seven numbers for group 1: the 8th to the 12th, the 15th and the 16th. The weekend of the
    // 13th and 14th prints no count, though 104 is on vacation then.
    EXPECT_EQ(allWordsAfter(text, u"Ausentes"_s),
              (QList<QStringList>{{u"1"_s, u"1"_s, u"2"_s, u"2"_s, u"2"_s, u"1"_s, u"1"_s},
                                  {u"1"_s, u"1"_s}}));
    EXPECT_TRUE(text.contains(u"Del 01/04/2019 al 30/04/2019"_s));
    EXPECT_TRUE(text.contains(u"Página 1 de 1"_s));

    // Runs only when the variable names a folder: it saves a picture of the preview there and
    // checks nothing.
    if (const QByteArray folder = qgetenv("MORVAT_SCREENSHOTS"); !folder.isEmpty()) {
        report::PreviewWindow preview(document);
        preview.resize(1400, 900);
        preview.show();
        preview.fitPageWidth();
        preview.grab().save(
            QDir(QString::fromLocal8Bit(folder)).filePath(u"calendar-preview.png"_s));
    }
}

TEST_P(CalendarTest, TheTextExportShowsTheSameDaysInTheDaysColumns)
{
    const QString text = report::documentText(form().calendarioVacaciones(kApril));
    const QStringList vs{u"V"_s, u"V"_s, u"V"_s, u"V"_s, u"V"_s};
    // Other columns may stand between the name and the days, so only the last five words are
    // compared, one V for each day from the 8th to the 12th.
    EXPECT_EQ(wordsAfter(text, u"ANA MAR"_s).mid(wordsAfter(text, u"ANA MAR"_s).size() - 5), vs);
    EXPECT_EQ(allWordsAfter(text, u"Ausentes"_s),
              (QList<QStringList>{{u"1"_s, u"1"_s, u"2"_s, u"2"_s, u"2"_s, u"1"_s, u"1"_s},
                                  {u"1"_s, u"1"_s}}));
    const QStringList lines = text.split(u'\n');
    // Gives the first line that begins with the pattern, leading blanks aside, or an empty string
    // when there is none.
    const auto lineOf = [&](const QString& pattern) {
        const QRegularExpression start(u"^\\s*"_s + pattern);
        for (const QString& line : lines) {
            if (start.match(line).hasMatch())
                return line;
        }
        return QString();
    };
    // Each V under its day's number: 104 away from the 10th to the 16th.
    const QString days = lineOf(u"1\\s+2\\s+3\\s"_s);
    const QString diana = lineOf(u"104 "_s);
    ASSERT_FALSE(days.isEmpty());
    // The word boundaries keep the search from stopping at the same digits inside a longer number.
    const QRegularExpression tenth(u"\\b10\\b"_s);
    const QRegularExpression seventeenth(u"\\b17\\b"_s);
    // Compares character columns: the first V stands exactly where the "10" of the heading starts.
    EXPECT_EQ(diana.indexOf(u'V'), days.indexOf(tenth));
    // The last V ends before the column of the 17th. Together with the count of seven, this places
    // one V on each day from the 10th to the 16th, weekend included.
    EXPECT_EQ(diana.lastIndexOf(u'V') + 1 < days.indexOf(seventeenth), true);
    EXPECT_EQ(diana.count(u'V'), 7);
    // The vacation of 102 lies wholly in March, so its row is printed without any V.
    EXPECT_EQ(lineOf(u"102 "_s).count(u'V'), 0);
}

// Covers how the range is chosen, first with no rows loaded and then from the first days of the
// loaded rows, and that the menu entry opens the preview.
TEST_P(CalendarTest, TheGridsEntryOpensThePreviewForTheLoadedRowsFirstDays)
{
    GridActions& actions = *form().gridActions();
    QAction* entry = actions.action(u"calendar"_s);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->text(), u"Calendario de vacaciones..."_s);
    EXPECT_EQ(entry->shortcut(), QKeySequence(u"Ctrl+Shift+C"_s));

    // Nothing loaded: the next three months from the pinned 15/03/2019.
    const CalendarRange empty = actions.calendarRange(QDate(2019, 3, 15));
    EXPECT_EQ(empty.from, QDate(2019, 3, 15));
    // Three months on from 15 March is 15 June, and the range ends the day before.
    EXPECT_EQ(empty.to, QDate(2019, 6, 14));
    // Forgets dialogs recorded earlier, so the single call expected below can only come from the
    // trigger.
    m_harness->dialogs().clearCalls();
    entry->trigger();
    ASSERT_EQ(m_harness->dialogs().calls().size(), 1);
    // The harness records the preview as a dialog call, whose text holds the number of pages: one
    // for each month touched.
    EXPECT_EQ(m_harness->dialogs().calls()[0].kind, vcl::DialogKind::ReportPreview);
    EXPECT_EQ(m_harness->dialogs().calls()[0].caption, u"Calendario de vacaciones"_s);
    // March from the 15th, April, May and June to the 14th.
    EXPECT_EQ(m_harness->dialogs().calls()[0].text, u"4"_s);

    m_harness->queryByExample({FormHarness::equals(u"cod_empr"_s, u"7"_s)});
    db::DataSet& table = *m_harness->vacation().TblVacaEmpl;
    // Neither the earliest nor the latest date comes first, so the range cannot be right by
    // looking at the first row alone. The index modulo 3 deals the dates out in turn, however many
    // rows the query loads.
    const QDate firstDays[] = {QDate(2019, 5, 2), april(20), QDate(2019, 6, 3)};
    int row = 0;
    for (table.first(); !table.eof(); table.next()) {
        table.edit();
        table.fieldByName(u"FEC_INDI"_s)->setAsDateTime(rtl::fromQDate(firstDays[row++ % 3]));
        table.post();
    }
    const CalendarRange loaded = actions.calendarRange(QDate(2019, 3, 15));
    // The range starts at the earliest first day, 20 April, and ends with the month of the latest:
    // 3 June gives 30 June.
    EXPECT_EQ(loaded.from, april(20));
    EXPECT_EQ(loaded.to, QDate(2019, 6, 30));
}

TEST_P(CalendarTest, TheWarningShareIsTheUsersSetting)
{
    // Builds the calendar anew on each call, so a setting changed in between takes effect, and
    // counts the text items filled with the warning colour. April fits on one page, so page 0 is
    // enough.
    const auto warnings = [&] {
        int count = 0;
        const report::Document document = form().calendarioVacaciones(kApril);
        for (const report::PageItem& item : document.page(0).items) {
            if (const auto* memo = std::get_if<report::TextItem>(&item))
                count += memo->fill == report::kCalendarWarning ? 1 : 0;
        }
        return count;
    };
    // A third: the 10th to the 12th of group 1 and both days of group 2.
    EXPECT_EQ(warnings(), 5);
    // Over half: only group 2, whose one employee is all of it.
    UserPreferences(form().CodiUsua()).setAbsentWarningPercent(50.0);
    // The share must be exceeded, not just reached: two of four is exactly 50 percent, so group 1
    // loses its three warnings and the two of group 2, one of one, remain.
    EXPECT_EQ(warnings(), 2);
}

TEST_P(CalendarTest, ARangeThatEndsBeforeItStartsIsRefused)
{
    try {
        // The end is one day before the start, the smallest range that must be refused.
        form().calendarioVacaciones({april(10), april(9)});
        ADD_FAILURE() << "accepted";
    } catch (const rtl::Exception& error) {
        EXPECT_EQ(error.message(), u"La fecha final del calendario es anterior a la inicial."_s);
    }
}

MORVAT_INSTANTIATE_BACKENDS_AND_NETWORK(CalendarTest);

}  // namespace
