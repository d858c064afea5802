#pragma once

#include <QSqlDatabase>

#include <memory>

namespace morvat::testing {

// The small company of the vacation form's tests, written on an empty
// database (the schema is made first). Company 7 "ESCENARIO": group 1 with
// vacation calendar 70 (Monday to Friday working days, 2015 to 2020),
// group 2 without a vacation calendar, calendar 71 (every day a working day)
// that no group uses, contract parameters with COD_VACT 3. Active contracts,
// in this order:
//
//  101 C-101  group 1, name longer than 25: periods 1 (2015, pending 0.5),
//             2 (2016, pending 0.6), 3 (2017, pending 1.5, PER_DISF 3);
//             deferrals of period 2: 1 "A" with none pending, 2 "I" ("H"
//             days) with 5 pending.
//  102 C-102A and C-102B  group 1, two contracts of one employee: periods
//             3 and 4 (both PER_DISF 2) share 2018-01-01..2018-12-31
//             (pending 10 and 5).
//  103 C-103  group 2, no BI_EMPLE row: period 1 2018-03-01..2019-02-28,
//             pending 15.
//  104 C-104  group 1: period 1 2017-05-01..2018-04-30 pending 15 and a
//             deferral without interruption type.
//  105 C-105  group 1: no period at all.
//
// plus an inactive contract 106 C-106 and a contract of company 8 (another
// company, same codes) that the queries of company 7 must not reach.
void WriteScenario(const QSqlDatabase& db);

inline constexpr int kScenarioCompany = 7;

class FormHarness;
class TestDatabase;

// The form's harness for the scenario company on `database` (empty, which
// must outlive it): the scenario written and the clock pinned to 15/03/2019
// 10:00, the form not made yet (open() makes it).
std::unique_ptr<FormHarness> ScenarioHarness(const TestDatabase& database);

}  // namespace morvat::testing
