#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <vector>

#include "db/DataSet.h"
#include "rtl/DateTime.h"

namespace DNmPvaca {

// The days of a company's calendars (the rows of a dataset with COD_TIPC,
// FEC_CALE, TIP_DIAS and IND_LABO) grouped by calendar code, each calendar
// in the order the dataset holds its rows, so that the days of one calendar
// from a given day on are found without reading the others.
//
// A calendar whose days come in ascending order (the server's order) is
// entered by binary search; one that does not is read from its start, so
// the walk always visits the rows that a filter on code and day would leave,
// in the dataset's order. Rows with a null code or day pass no such filter
// and are left out.
class CalendarIndex {
public:
    // The earliest and the latest day of a calendar.
    struct Span {
        rtl::DateTime first = 0;
        rtl::DateTime last = 0;
    };
    // Where a walk of `count` working days ended.
    struct Walk {
        std::size_t restricted = 0;  // days of the calendar on or after the first day
        std::size_t visited = 0;     // of those, the ones walked over
        double counted = 0;          // working days among them
        rtl::DateTime lastDay = 0;   // the last one walked over (when visited > 0)
        std::optional<Span> span;    // the calendar's, when it has a day
    };

    // Whether `dataSet` has the four fields.
    static bool canRead(const db::DataSet& dataSet);
    // Reads every visible row of `dataSet`. Raises the field-not-found error
    // when one of the four fields is missing; the index is then empty.
    void build(const db::DataSet& dataSet);
    void clear();

    // Walks the days of calendar `code` from `from` on (compared as full
    // date and time) until `count` working days are counted or the days
    // run out.
    Walk walk(double code, rtl::DateTime from, double count) const;

private:
    struct Day {
        rtl::DateTime date;
        bool working;  // TIP_DIAS "H" and IND_LABO "S"
    };
    struct Calendar {
        std::vector<Day> days;
        bool ascending = true;
        Span span;
    };

    std::map<double, Calendar> m_calendars;
};

}  // namespace DNmPvaca
