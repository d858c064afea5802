// A caller's bound on the requests of its thread: a statement still running
// when it passes is cancelled on either engine, and the connection goes on.
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include "direct/ResponseDeadline.h"
#include "support/BackendTest.h"

namespace {

using namespace Qt::Literals::StringLiterals;
using Clock = direct::CallDeadline::Clock;

class CallDeadlineTest : public morvat::testing::BackendTest {
protected:
    void SetUp() override
    {
        BackendTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_db = testDatabase().openConnection(u"call-deadline"_s);
    }
    void TearDown() override { morvat::testing::TestDatabase::closeConnection(m_db); }

    // A statement that runs for far longer than any test waits, unless cut.
    QString slowStatement() const
    {
        return isPostgreSql() ? u"SELECT pg_sleep(60)"_s
                              : u"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
                                u"WHERE x < 5000000000) SELECT COUNT(*) FROM c"_s;
    }

    bool answers() const { return QSqlQuery(m_db).exec(u"SELECT 1"_s); }

    QSqlDatabase m_db;
};

TEST_P(CallDeadlineTest, CancelsTheStatementRunningWhenItPassesAndTheConnectionGoesOn)
{
    const direct::CallDeadline call(Clock::now() + std::chrono::milliseconds(300));
    {
        const direct::ResponseDeadline request(m_db);
        QSqlQuery slow(m_db);
        EXPECT_FALSE(slow.exec(slowStatement()));
    }
    EXPECT_TRUE(call.cancelled());
    EXPECT_TRUE(answers());
}

TEST_P(CallDeadlineTest, LeavesAlonePassingStatementsAndRequestsOutsideIt)
{
    {
        const direct::CallDeadline call(Clock::now() + std::chrono::seconds(30));
        const direct::ResponseDeadline request(m_db);
        EXPECT_TRUE(answers());
        EXPECT_FALSE(call.cancelled());
    }
    // Its bound passed after it ended: a request made since is not its own.
    {
        const direct::CallDeadline call(Clock::now() + std::chrono::milliseconds(1));
    }
    const direct::ResponseDeadline request(m_db);
    QSqlQuery query(m_db);
    EXPECT_TRUE(query.exec(isPostgreSql()
                               ? u"SELECT pg_sleep(0.2)"_s
                               : u"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT "
                                 u"x + 1 FROM c WHERE x < 300000) SELECT COUNT(*) FROM c"_s))
        << query.lastError().text().toStdString();
}

MORVAT_INSTANTIATE_BACKENDS(CallDeadlineTest);

}  // namespace
