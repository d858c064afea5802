#pragma once

#include <QDate>
#include <QRectF>
#include <QSet>
#include <QString>

#include <cstdint>
#include <vector>

namespace report {

// A calendar of absences: people in groups and sections, one row each, one
// column per day, each absence a bar over its days; under each group the
// count of its people away per day. The layout is pure arithmetic over the
// data and the body's size; CalendarItems turns it into page items.

struct DaySpan {
    QDate first;
    QDate last;  // inclusive
};

struct CalendarPerson {
    QString name;
    std::vector<DaySpan> away;  // may overlap one another and the range's ends
};

struct CalendarSection {
    QString caption;
    std::vector<CalendarPerson> people;
};

struct CalendarGroup {
    QString caption;
    std::vector<CalendarSection> sections;
    // Days on which the group does not work: shaded, and not counted.
    QSet<QDate> restDays;
};

struct CalendarData {
    QDate from;
    QDate to;  // inclusive
    std::vector<CalendarGroup> groups;
    // A day is a warning when more than this share of a group's people are
    // away on it.
    double warningShare = 1.0 / 3.0;
};

// Page pixels.
struct CalendarGeometry {
    QSizeF body;                // the area a sheet gives the calendar
    double rowHeight = 14.0;    // every row, the header's included
    double labelWidth = 190.0;  // the names' column; the days share the rest
};

enum class CalendarCellKind : std::uint8_t {
    Month,         // header: the month's name over the days' columns
    Weekend,       // header: the fill behind a Saturday's or Sunday's number and letter
    DayNumber,     // header
    Weekday,       // header: the day's letter, "L" to "D"
    GroupCaption,  // "caption" or, at the top of a sheet inside a group, "caption (continúa)"
    SectionCaption,
    Person,         // the person's name
    RestDay,        // a group's rest day: from under its caption to its last row on the sheet
    Away,           // one day of an absence, "V"
    AbsentCaption,  // "Ausentes"
    AbsentCount,    // a working day's count of people away, when there is any
    AbsentWarning,  // the same, over the group's share
};

struct CalendarCell {
    CalendarCellKind kind;
    QRectF rect;  // from the body's top left corner
    QString text;

    friend bool operator==(const CalendarCell&, const CalendarCell&) = default;
};

// One sheet: at most one month across, the rows that fit down.
struct CalendarSheet {
    QDate first;
    QDate last;
    std::vector<CalendarCell> cells;  // in painting order
};

// Days sit at the column of their day of the month (the 1st in the first
// of 31 columns, whatever day the range starts on), so that every sheet
// has the same columns. Sheets go month by month, each month with all its
// rows down as many sheets as they need. Three rows of header open every
// sheet; a caption never ends a sheet without a row of its own under it.
// No people at all still gives the header of each month; a range that ends
// before it starts gives no sheet.
//
// A body that holds fewer than three rows under the header gives each
// month's sheet with nothing but the header.
std::vector<CalendarSheet> layOutCalendar(const CalendarData& data,
                                          const CalendarGeometry& geometry);

}  // namespace report
