// The scheduled-vacation table decides, by itself, that a period or deferral
// is scheduled once and that one employee's vacations do not overlap; on
// PostgreSQL also between clients writing at the same time.
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "SqlBackendTest.h"
#include "appserver/MNmPvaca/ScheduleConflict.h"
#include "appserver/MNmPvaca/Schema.h"
#include "appserver/MNmPvaca/Sql.h"

using appserver::ScheduleConflict;

namespace {

struct Vacation {
    int company;
    double employee;
    int secEmpl;
    int secApla;
    double first;
    double last;
};

// The result of one write: accepted, or refused with this classification.
struct Outcome {
    bool accepted;
    ScheduleConflict conflict;
};

Outcome insert(const QSqlDatabase& db, const Vacation& v)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral(
        "INSERT INTO NM_PROVA (COD_EMPR, COD_EMPL, NRO_CONT, SEC_EMPL, SEC_APLA, EST_VACA, "
        "FEC_INDI, FEC_FIDI, DIA_DISF, ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (:e, :c, :n, :s, "
        ":a, 'C', :f, :l, 15, 'ANA', 45800.5, 'A')"));
    query.bindValue(QStringLiteral(":e"), v.company);
    query.bindValue(QStringLiteral(":c"), v.employee);
    query.bindValue(QStringLiteral(":n"), QStringLiteral("C-%1").arg(v.employee));
    query.bindValue(QStringLiteral(":s"), v.secEmpl);
    query.bindValue(QStringLiteral(":a"), v.secApla);
    query.bindValue(QStringLiteral(":f"), v.first);
    query.bindValue(QStringLiteral(":l"), v.last);
    const bool accepted = query.exec();
    return {accepted, appserver::scheduleConflictOf(query.lastError())};
}

class ScheduledVacationTest : public morvat::testing::SqlBackendTest {
protected:
    void SetUp() override
    {
        SqlBackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        appserver::Schema().ensure(db());
        for (int company : {1, 2}) {
            appserver::execute(db(), QStringLiteral("INSERT INTO GN_EMPRE (COD_EMPR, INI_EMPR, "
                                                    "NOM_EMPR, NIT_EMPR) VALUES (%1, 'E', 'E', 1)")
                                         .arg(company));
            for (int employee : {100, 200}) {
                appserver::execute(db(), QStringLiteral("INSERT INTO NM_CONTR (COD_EMPR, COD_EMPL, "
                                                        "NRO_CONT, IND_ACTI) VALUES (%1, %2, "
                                                        "'C-%2', 'A')")
                                             .arg(company)
                                             .arg(employee));
            }
        }
    }
    int rows() const
    {
        QSqlQuery query(db());
        query.exec(QStringLiteral("SELECT COUNT(*) FROM NM_PROVA"));
        return query.next() ? query.value(0).toInt() : -1;
    }
};

constexpr Vacation kBooked = {1, 100, 3, 0, 45800, 45814};

TEST_P(ScheduledVacationTest, RefusesTheSamePeriodTwiceAndOverlappingDays)
{
    ASSERT_TRUE(insert(db(), kBooked).accepted);
    const struct {
        const char* what;
        Vacation vacation;
        Outcome expected;
    } cases[] = {
        {"same period, same days", kBooked, {false, ScheduleConflict::AlreadyScheduled}},
        {"same period, later days",
         {1, 100, 3, 0, 45900, 45910},
         {false, ScheduleConflict::AlreadyScheduled}},
        {"other period, overlapping the last day",
         {1, 100, 4, 0, 45814, 45820},
         {false, ScheduleConflict::Overlap}},
        {"deferral of the period, inside",
         {1, 100, 3, 1, 45805, 45806},
         {false, ScheduleConflict::Overlap}},
        {"other period, covering it",
         {1, 100, 5, 0, 45790, 45830},
         {false, ScheduleConflict::Overlap}},
        {"other period, the day after",
         {1, 100, 4, 0, 45815, 45820},
         {true, ScheduleConflict::None}},
        {"other employee, same days", {1, 200, 3, 0, 45800, 45814}, {true, ScheduleConflict::None}},
        {"same code in another company",
         {2, 100, 3, 0, 45800, 45814},
         {true, ScheduleConflict::None}},
        {"last day before the first",
         {1, 100, 9, 0, 45900, 45899},
         {false, ScheduleConflict::None}},
    };
    int accepted = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome outcome = insert(db(), c.vacation);
        EXPECT_EQ(outcome.accepted, c.expected.accepted);
        EXPECT_EQ(outcome.conflict, c.expected.conflict);
        accepted += outcome.accepted ? 1 : 0;
    }
    EXPECT_EQ(rows(), accepted);
}

TEST_P(ScheduledVacationTest, RefusesAnUpdateThatMakesDaysOverlap)
{
    ASSERT_TRUE(insert(db(), kBooked).accepted);
    ASSERT_TRUE(insert(db(), {1, 100, 4, 0, 45830, 45840}).accepted);
    QSqlQuery query(db());
    EXPECT_FALSE(
        query.exec(QStringLiteral("UPDATE NM_PROVA SET FEC_INDI = 45810 WHERE SEC_EMPL = 4")));
    EXPECT_EQ(appserver::scheduleConflictOf(query.lastError()), ScheduleConflict::Overlap);
    // Moving a vacation within its own days is no overlap with itself.
    EXPECT_TRUE(
        query.exec(QStringLiteral("UPDATE NM_PROVA SET FEC_FIDI = 45845 WHERE SEC_EMPL = 4")))
        << query.lastError().text().toStdString();
}

MORVAT_INSTANTIATE_BACKENDS(ScheduledVacationTest);

// Two clients send conflicting vacations at the same time: the first holds its
// row uncommitted while the second writes. Whatever the interleaving, exactly
// one of them is stored.
class ConcurrentScheduleTest : public ScheduledVacationTest {
protected:
    // Waits until the second client is blocked by the database or has
    // finished, so that the first commits only once the second has tried.
    void waitForBlockedOrDone(const std::atomic<bool>& done) const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        QSqlQuery query(db());
        while (!done && std::chrono::steady_clock::now() < deadline) {
            // The statistics views keep one snapshot per transaction.
            query.exec(QStringLiteral("SELECT pg_stat_clear_snapshot()"));
            query.exec(QStringLiteral(
                "SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() AND "
                "wait_event_type = 'Lock'"));
            if (query.next() && query.value(0).toInt() > 0)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    void race(const Vacation& first, const Vacation& second, ScheduleConflict expected)
    {
        appserver::execute(db(), QStringLiteral("BEGIN"));
        ASSERT_TRUE(insert(db(), first).accepted);
        std::atomic<bool> done = false;
        Outcome secondOutcome{};
        std::thread other([&] {
            QSqlDatabase connection = openConnection();
            secondOutcome = insert(connection, second);
            closeConnection(connection);
            done = true;
        });
        waitForBlockedOrDone(done);
        appserver::execute(db(), QStringLiteral("COMMIT"));
        other.join();
        EXPECT_FALSE(secondOutcome.accepted);
        EXPECT_EQ(secondOutcome.conflict, expected);
        EXPECT_EQ(rows(), 1);
    }
};

TEST_P(ConcurrentScheduleTest, TheSamePeriodSentTwiceAtOnceIsStoredOnce)
{
    race(kBooked, {1, 100, 3, 0, 45900, 45910}, ScheduleConflict::AlreadyScheduled);
}

TEST_P(ConcurrentScheduleTest, OverlappingVacationsSentAtOnceAreStoredOnce)
{
    race(kBooked, {1, 100, 4, 0, 45810, 45820}, ScheduleConflict::Overlap);
}

INSTANTIATE_TEST_SUITE_P(PostgreSQL, ConcurrentScheduleTest,
                         ::testing::Values(morvat::testing::Backend::PostgreSql));

}  // namespace
