#pragma once

#include <QDate>
#include <QString>

#include <cstdint>

#include "report/CalendarLayout.h"
#include "report/Document.h"
#include "rtl/DateTime.h"

namespace db {
class DataSet;
class ProviderServer;
}  // namespace db

namespace UNmPvaca {

// The vacation calendar of a company: who is away when, one row per
// employee with an active contract, by prototype group and cost centre.

struct CalendarRange {
    QDate from;
    QDate to;  // inclusive
};

// The next three months from `today` on: today to the day before the same
// day three months later.
CalendarRange defaultCalendarRange(QDate today);

// Reads the calendar through the application server's providers
// "DtsPCalVaca" (employees and their vacations) and "DtsPCalDesc" (the rest
// days of the company's calendars). Employees without a group go last under
// "Sin grupo", those without a cost centre under "Sin centro de costo"; an
// employee with two active contracts in one group and cost centre is one
// row. A group's rest days are those of its vacation calendar (CAL_VACA).
// Raises what opening a remote dataset raises.
report::CalendarData readVacationCalendar(db::ProviderServer& server, std::int16_t company,
                                          const CalendarRange& range, double warningShare);

// What the calendar's pages carry besides the calendar: the company's header
// as the error report prints it (from `companies`, the company dataset on the
// company's row) and its footer.
struct CalendarFrame {
    db::DataSet* companies = nullptr;
    QString userCode;
    QString programCode;
};

// The calendar on landscape letter paper, a month across each page at
// most, with "Página N de M" at the foot. Raises report::ETemplateError when
// the company dataset is not open.
report::Document vacationCalendarDocument(const report::CalendarData& data,
                                          const CalendarFrame& frame, rtl::DateTime now);

}  // namespace UNmPvaca
