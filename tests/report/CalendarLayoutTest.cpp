// The calendar's layout against positions worked out by hand: a body of
// 500 x 140 page pixels with the names' column 190 wide leaves 31 days of
// 10 pixels, and rows of 14 leave 7 rows under the three of the header.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "report/CalendarLayout.h"

namespace {

using namespace Qt::StringLiterals;
using report::CalendarCell;
using report::CalendarData;
using report::CalendarGeometry;
using report::CalendarGroup;
using report::CalendarPerson;
using report::CalendarSheet;
using Kind = report::CalendarCellKind;

// One cell to look for: the sheet counts from 0, and the rectangle is x, y, width and height in
// page pixels. The text is compared just for cells that must be present.
struct Expected {
    int sheet;
    Kind kind;
    QRectF rect;
    QString text;
};

// `sheets` is the exact number of sheets the layout must give. Sheet numbers in both lists must
// lie below it, because they index the result directly.
struct Case {
    const char* name;
    CalendarData data;
    double bodyHeight;
    std::size_t sheets;
    std::vector<Expected> present;
    std::vector<Expected> absent;  // matched by kind and rectangle
};

// January 2027 starts on a Friday, so the 2nd and 3rd are the first weekend and the 4th is a
// Monday.
QDate jan(int day)
{
    return {2027, 1, day};
}

CalendarPerson person(const QString& name, std::vector<report::DaySpan> away = {})
{
    return {name, std::move(away)};
}

std::vector<CalendarPerson> people(int count)
{
    std::vector<CalendarPerson> all;
    for (int i = 1; i <= count; ++i)
        all.push_back(person(u"P%1"_s.arg(i)));
    return all;
}

// Three people, a rest day on Wednesday the 6th; Luis's vacation starts
// before the range.
CalendarData oneGroup()
{
    // The last member holds the group's rest days. Ana is away from the 4th to the 6th and Luis up
    // to the 4th, so both are missing on the 4th.
    CalendarGroup group{u"Grupo 1"_s,
                        {{u"CC 1"_s,
                          {person(u"Ana"_s, {{jan(4), jan(6)}}),
                           person(u"Luis"_s, {{QDate(2026, 12, 30), jan(4)}}), person(u"Eva"_s)}}},
                        {jan(6)}};
    return {jan(1), jan(31), {group}};
}

// Day d stands at x = 190 + 10 * (d - 1): the 6th at 240, the 31st at 490. Rows start at y = 42.
// In the first case the caption, section and three people take 42 to 98 and the absent row 112;
// the 4th counts 2 as a warning, and the 6th, a rest day, has no count. With six people, P5 fills
// the seventh row at 126 and P6 moves on. In the caption case two rows stay free, enough for "B"
// and "SB" but not for a person, so both captions move.
const Case kCases[] = {
    {"one month of one group",
     oneGroup(),
     140.0,
     1,
     {{0, Kind::Month, {190, 0, 310, 14}, u"Enero 2027"_s},
      {0, Kind::DayNumber, {190, 14, 10, 14}, u"1"_s},
      {0, Kind::Weekday, {190, 28, 10, 14}, u"V"_s},
      {0, Kind::Weekend, {200, 14, 10, 28}, {}},
      {0, Kind::Weekday, {210, 28, 10, 14}, u"D"_s},
      {0, Kind::DayNumber, {490, 14, 10, 14}, u"31"_s},
      {0, Kind::GroupCaption, {0, 42, 500, 14}, u"Grupo 1"_s},
      {0, Kind::SectionCaption, {0, 56, 500, 14}, u"CC 1"_s},
      {0, Kind::Person, {0, 70, 190, 14}, u"Ana"_s},
      {0, Kind::RestDay, {240, 56, 10, 70}, {}},
      {0, Kind::Away, {220, 70, 10, 14}, u"V"_s},
      {0, Kind::Away, {240, 70, 10, 14}, u"V"_s},
      {0, Kind::Away, {190, 84, 10, 14}, u"V"_s},
      {0, Kind::Away, {220, 84, 10, 14}, u"V"_s},
      {0, Kind::AbsentCaption, {0, 112, 190, 14}, u"Ausentes"_s},
      {0, Kind::AbsentCount, {190, 112, 10, 14}, u"1"_s},
      {0, Kind::AbsentWarning, {220, 112, 10, 14}, u"2"_s},
      {0, Kind::AbsentCount, {230, 112, 10, 14}, u"1"_s}},
     {{0, Kind::Weekend, {190, 14, 10, 28}, {}},
      {0, Kind::Away, {250, 70, 10, 14}, {}},
      {0, Kind::Away, {230, 84, 10, 14}, {}},
      {0, Kind::AbsentCount, {240, 112, 10, 14}, {}},
      {0, Kind::AbsentCount, {250, 112, 10, 14}, {}},
      {0, Kind::Away, {190, 98, 10, 14}, {}},
      {0, Kind::Away, {220, 98, 10, 14}, {}}}},
    {"a range across two months keeps each day at its day's column",
     {jan(30), QDate(2027, 2, 2), {}},
     140.0,
     2,
     {{0, Kind::DayNumber, {480, 14, 10, 14}, u"30"_s},
      {1, Kind::Month, {190, 0, 310, 14}, u"Febrero 2027"_s},
      {1, Kind::DayNumber, {190, 14, 10, 14}, u"1"_s},
      {1, Kind::DayNumber, {200, 14, 10, 14}, u"2"_s}},
     {{0, Kind::DayNumber, {470, 14, 10, 14}, {}}, {1, Kind::DayNumber, {210, 14, 10, 14}, {}}}},
    {"rows go on down the next sheet under the group's caption again, month by month",
     {jan(31), QDate(2027, 2, 1), {{u"G"_s, {{u"S"_s, people(6)}}, {}}}},
     140.0,
     4,
     {{0, Kind::Person, {0, 126, 190, 14}, u"P5"_s},
      {1, Kind::GroupCaption, {0, 42, 500, 14}, u"G (continúa)"_s},
      {1, Kind::Person, {0, 56, 190, 14}, u"P6"_s},
      {1, Kind::AbsentCaption, {0, 70, 190, 14}, u"Ausentes"_s},
      {2, Kind::Month, {190, 0, 310, 14}, u"Febrero 2027"_s},
      {2, Kind::Person, {0, 42 + 14 * 2, 190, 14}, u"P1"_s},
      {3, Kind::Person, {0, 56, 190, 14}, u"P6"_s}},
     {{0, Kind::AbsentCaption, {0, 126, 190, 14}, {}}}},
    {"a caption never ends a sheet",
     {jan(4), jan(4), {{u"A"_s, {{u"SA"_s, people(2)}}, {}}, {u"B"_s, {{u"SB"_s, people(1)}}, {}}}},
     140.0,
     2,
     {{0, Kind::AbsentCaption, {0, 98, 190, 14}, u"Ausentes"_s},
      {1, Kind::GroupCaption, {0, 42, 500, 14}, u"B"_s},
      {1, Kind::SectionCaption, {0, 56, 500, 14}, u"SB"_s}},
     {{0, Kind::GroupCaption, {0, 112, 500, 14}, {}}}},
    {"a body too small for rows keeps the header",
     oneGroup(),
     14.0 * 5,
     1,
     {{0, Kind::DayNumber, {190, 14, 10, 14}, u"1"_s}},
     {{0, Kind::GroupCaption, {0, 42, 500, 14}, {}}}},
    {"a range that ends before it starts", {jan(2), jan(1), {}}, 140.0, 0, {}, {}},
};

// Positions are sums and products of doubles, so they are compared with a small tolerance. Sizes
// count too: a cell in the right place with the wrong width is no match.
bool sameRect(const QRectF& a, const QRectF& b)
{
    return std::abs(a.x() - b.x()) < 1e-9 && std::abs(a.y() - b.y()) < 1e-9 &&
           std::abs(a.width() - b.width()) < 1e-9 && std::abs(a.height() - b.height()) < 1e-9;
}

// Gives the first match, or null when there is none. The pointer leads into the sheet's own cells,
// so it holds while the sheet lives unchanged, and its distance from the first cell is the cell's
// index.
const CalendarCell* findCell(const CalendarSheet& sheet, Kind kind, const QRectF& rect)
{
    const auto found = std::find_if(sheet.cells.begin(), sheet.cells.end(), [&](const auto& cell) {
        return cell.kind == kind && sameRect(cell.rect, rect);
    });
    return found == sheet.cells.end() ? nullptr : &*found;
}

TEST(CalendarLayout, PlacesCellsWhereWorkedOutByHand)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The geometry names just the body, so the 190 of the names' column and the 14 of a row
        // are its default values. Changing those defaults moves the expected rectangles of the
        // table.
        const std::vector<CalendarSheet> sheets =
            report::layOutCalendar(c.data, CalendarGeometry{.body = {500.0, c.bodyHeight}});
        // Stops the test on a wrong count, since the sheet numbers below would otherwise index
        // past the end.
        ASSERT_EQ(sheets.size(), c.sheets);
        for (const Expected& expected : c.present) {
            SCOPED_TRACE(expected.text.toStdString());
            const CalendarCell* cell =
                findCell(sheets[expected.sheet], expected.kind, expected.rect);
            // Stops before the null pointer is read for its text.
            ASSERT_NE(cell, nullptr) << "sheet " << expected.sheet << " at " << expected.rect.x()
                                     << "," << expected.rect.y();
            EXPECT_EQ(cell->text, expected.text);
        }
        // Kind and rectangle alone decide here, so a cell with any text at that place is a
        // failure.
        for (const Expected& unexpected : c.absent) {
            EXPECT_EQ(findCell(sheets[unexpected.sheet], unexpected.kind, unexpected.rect), nullptr)
                << "sheet " << unexpected.sheet << " at " << unexpected.rect.x() << ","
                << unexpected.rect.y();
        }
    }
}

TEST(CalendarLayout, RestDaysGoUnderTheBarsAndSheetsSpanTheirMonth)
{
    const std::vector<CalendarSheet> sheets =
        report::layOutCalendar(oneGroup(), CalendarGeometry{.body = {500.0, 140.0}});
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0].first, jan(1));
    EXPECT_EQ(sheets[0].last, jan(31));
    // The index of a cell in its sheet, as a difference of pointers into the same vector. It needs
    // a cell that exists; both rectangles used below are also expected by the first case of the
    // table.
    const auto position = [&](Kind kind, const QRectF& rect) {
        return findCell(sheets[0], kind, rect) - sheets[0].cells.data();
    };
    // The rest day's column and Ana's bar overlap on the 6th. Coming earlier in the list puts the
    // rest day underneath when cells are drawn in order.
    EXPECT_LT(position(Kind::RestDay, {240, 56, 10, 70}), position(Kind::Away, {240, 70, 10, 14}));
}

}  // namespace
