#pragma once

#include <QSqlDatabase>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "appserver/MNmPvaca/Sql.h"
#include "appserver/MNmPvaca/VacationPayload.h"

namespace appserver {

// Stores scheduled vacations (the table NM_PROVA) for the remote functions
// "InsertarNmProva" and "InsertarNmAplva".
//
// A period is the employee's: SEC_EMPL counts per employee, so the same
// period reaches the server once under each active contract of the employee,
// and only its first submission may take its days. One schedule, in one
// transaction, either does all of this or nothing:
//  0. Refuse a first day outside the company's calendar (before its first
//     or after its last day in GN_CALEN), or any day when it has none.
//  1. For a period: find the NM_VACAC row by sequence and accrual dates, or
//     by the accrual dates alone (a projected period an earlier submission
//     created). When there is none, the row is a projected period: it is
//     created with the next free sequence of the employee, the client's
//     period number and 15 accrued days, provided the employee has accrued
//     periods, the dates span one year (the anniversary less a day) and they
//     overlap none of his periods. The load offers every projected row of a
//     contract with the same sequence, so the server, not the client,
//     numbers them.
//     For a deferral: find the NM_APLVA row and its period.
//  2. Refuse a period or deferral that already has a scheduled vacation,
//     more days than it has pending, and days that overlap another scheduled
//     vacation of the employee.
//  3. Insert the scheduled vacation: the request's dates, days, user and
//     kind, the server's time, the company's vacation type (NM_PARCO) and
//     the organisation data of the contract as the contract row holds it.
//     The table itself refuses the same period twice and overlapping days
//     of one employee (ScheduleConflict.h), whoever writes.
//  4. Add the days to DIA_TOMT of the period or DIA_TOMA of the deferral.
//
// On PostgreSQL the schedule first takes a transaction lock on the
// employee, so two clients scheduling for one employee at the same time
// are served one after the other and the second sees what the first
// stored; the table's key still decides should anything else write. On
// SQLite the write transaction is taken at once (Sql.h), with the same
// effect. A lock another session keeps past the session's lock_timeout
// (a suspended run) refuses the schedule, naming the employee.
//
// A refusal is answered, not raised, with a Spanish message, after the
// transaction has been rolled back: a run meets thousands of them (the same
// period offered under two contracts, overlapping days). A failure of the
// database itself raises rtl::EDatabaseError, after the same rollback.
class VacationScheduler {
public:
    // `db` is the server's open connection, which must outlive the scheduler.
    explicit VacationScheduler(QSqlDatabase db);
    ~VacationScheduler();
    VacationScheduler(const VacationScheduler&) = delete;
    VacationScheduler& operator=(const VacationScheduler&) = delete;

    // Stores the request; answers why it was refused, or nothing when it was
    // stored.
    [[nodiscard]] std::optional<QString> schedule(const VacationRequest& request);

    // Days a projected period accrues.
    static constexpr double kProjectedDays = 15;

private:
    class Schedule;
    enum class Sql : std::uint8_t;
    struct Prepared;

    // The statement, prepared on first use and kept with the scheduler with
    // the value each of its placeholders takes, found once: a schedule runs
    // the same few statements every time, and a statement a refusal left
    // failed is only freed after its transaction's rollback.
    Prepared& prepared(Sql statement);
    static QString textOf(Sql statement);

    QSqlDatabase m_db;
    Dialect m_dialect;
    std::vector<std::unique_ptr<Prepared>> m_prepared;  // by Sql
};

}  // namespace appserver
