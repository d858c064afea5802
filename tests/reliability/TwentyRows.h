#pragma once

#include <QMap>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include "rtl/DateTime.h"

namespace morvat::testing {

class FormHarness;
struct Seed;

// A company of 20 employees with a row each to schedule, written on an empty
// database (the schema is made first). Company 9 "CONFIABLE": group 1 with
// vacation calendar 90 (Monday to Friday, 2018 and 2019), NM_PARCO with
// COD_VACT 3. Employees 201 to 220, one active contract each ("C-201" ...),
// each with period 1 accrued 2018-01-01..2018-12-31 (15 days, 10 taken).
// Employees 216 to 220 also have deferral 1 of that period ("I", working
// days, 4 days deferred, none taken), which is what is scheduled for them;
// the others schedule their period's 5 pending days.
void WriteTwentyRows(const QSqlDatabase& db);
// That company as what a suite's databases start with.
const Seed& twentyRowsSeed();
// The same company with `employees` employees from 201, those from
// `firstDeferral` on with their deferral.
void WriteCompany(const QSqlDatabase& db, int employees, int firstDeferral);

inline constexpr int kTwentyRowsCompany = 9;
inline constexpr int kFirstEmployee = 201;
inline constexpr int kEmployees = 20;
inline constexpr int kFirstDeferral = 216;

// "Today" for the runs over the company: Friday 15 March 2019, 10:00.
rtl::DateTime TwentyRowsToday();

// The clerk's preparation of the run: company 9 queried by example and the
// 20 rows (each employee's period, or his deferral) marked in the grid.
// Fails the test when the load does not offer them.
void LoadAndMarkTwentyRows(FormHarness& harness);
// The form opened on TwentyRowsToday(), then LoadAndMarkTwentyRows.
void OpenAndMarkTwentyRows(FormHarness& harness);

// The employee codes of the errors the run logged ("<b>201</b>  ...").
QSet<int> LoggedEmployees(FormHarness& harness);

// What the run leaves in the database, read on `db`.
struct StoredVacations {
    // One line per NM_PROVA row (every column but ACT_HORA), by employee.
    QMap<int, QString> scheduled;
    // Taken days by employee: DIA_TOMT of his period, or DIA_TOMA of his
    // deferral for 216 to 220.
    QMap<int, double> taken;
    // Rows of NM_VACAC, NM_APLVA, NM_CONTR, BI_EMPLE and GN_CALEN.
    QStringList counts;
    // DIA_DISF by employee.
    QMap<int, double> days;
};
StoredVacations ReadStoredVacations(const QSqlDatabase& db);

// The NM_PROVA rows on `db`, one line (every column but ACT_HORA) by
// employee, with their DIA_DISF in `days` when given; fails the test for an
// employee with two.
QMap<int, QString> ReadScheduledVacations(const QSqlDatabase& db,
                                          QMap<int, double>* days = nullptr);

// PRAGMA integrity_check of a SQLite database, or "" for another engine.
QString IntegrityCheck(const QSqlDatabase& db);

// Fails the test (with `context`) unless `now` is a consistent state between
// `before` (no run yet) and `complete` (the whole run stored): every
// scheduled vacation is one of the complete run's, column for column, and
// the taken days of each employee grew by exactly the days stored for him.
void ExpectConsistent(const StoredVacations& now, const StoredVacations& before,
                      const StoredVacations& complete, const std::string& context);

}  // namespace morvat::testing
