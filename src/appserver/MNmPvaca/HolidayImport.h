#pragma once

#include <QSqlDatabase>
#include <QString>

#include <vector>

#include "appserver/MNmPvaca/HolidayFile.h"

namespace appserver {

struct HolidayImportSummary {
    int changed = 0;          // days that became holidays ("F", not worked)
    int alreadyHolidays = 0;  // days that were holidays already
};

// Marks the holidays of `file` in the company's calendars of the types in
// `calendars` (COD_TIPC) as holidays: TIP_DIAS "F" and IND_LABO "N", with
// `user` and the current time as their audit. Each calendar takes the days
// of its own years (those of its first and last day). All calendars change
// in one transaction, or none: a calendar the company lacks, a file event
// outside a calendar's years or a day a calendar does not hold raise
// rtl::Exception (database failures rtl::EDatabaseError) and nothing is
// changed.
HolidayImportSummary importHolidays(const QSqlDatabase& db, const HolidayFile& file, int company,
                                    const std::vector<int>& calendars, const QString& user);

}  // namespace appserver
