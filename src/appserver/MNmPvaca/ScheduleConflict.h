#pragma once

#include <QSqlError>
#include <QStringView>

// Why the database refused a row of the scheduled-vacation table (NM_PROVA).
// The table itself enforces both rules, so they hold whatever client writes
// and also between concurrent clients:
//  - the same period or deferral (company, employee, SEC_EMPL, SEC_APLA)
//    scheduled twice is a primary-key violation;
//  - a vacation whose first-to-last days overlap those of another scheduled
//    vacation of the same employee is refused by a trigger with
//    kOverlapMessage. On PostgreSQL the trigger first takes a transaction lock
//    on the employee, so two overlapping vacations sent at the same time are
//    decided one after the other and the second sees the first.
// A remote function inserts and, when the insert fails, asks this
// classification which clear message to answer.
namespace appserver {

enum class ScheduleConflict { None, AlreadyScheduled, Overlap };

inline constexpr QStringView kOverlapMessage =
    u"Las fechas de disfrute se cruzan con otras vacaciones programadas del empleado.";

// Classifies the error of a failed insert or update of NM_PROVA on SQLite or
// PostgreSQL; None for every other failure (including other constraints).
ScheduleConflict scheduleConflictOf(const QSqlError& error);

}  // namespace appserver
