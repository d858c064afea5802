// The PostgreSQL server stopped, its session killed or its process frozen in
// the middle of a run of 20 marked rows: the run ends with a clear message,
// the form is the clerk's again, nothing is half stored; once the server is
// back the same rows, run again in the same session, store exactly the
// missing ones.
#include <gtest/gtest.h>

#include <QSqlError>
#include <QSqlQuery>

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <thread>

#include "PgSession.h"
#include "TwentyRows.h"
#include "appserver/MNmPvaca/MNmPvacaServer.h"
#include "module/UNmPvaca/FormHarness.h"
#include "module/UNmPvaca/TFrmNmPvaca.h"
#include "packages/OMorvatOPR/TMvDBQbe.h"
#include "packages/OMorvatOPR/TMvNavegador.h"
#include "packages/OMvGnProceOP/HostGlobals.h"
#include "remote/ServerRegistry.h"
#include "rtl/FormatSettings.h"
#include "support/PgEnvironment.h"
#include "support/TestDatabase.h"
#include "vcl/BitButton.h"

namespace {

using namespace Qt::Literals::StringLiterals;
using morvat::testing::FormHarness;
using morvat::testing::FreshConnection;
using morvat::testing::StoredVacations;
using morvat::testing::TestDatabase;

// The vacation server, passing every request on to the real one, with
// `interrupt` done to the real one just before the k-th vacation reaches it.
class InterruptedServer : public remote::AppServer {
public:
    using Interruption = std::function<void(appserver::MNmPvacaServer&)>;

    // `vacations` counts over every server of the test, so the interruption
    // happens once whichever server the connection has started by then.
    InterruptedServer(std::unique_ptr<appserver::MNmPvacaServer> real, int interruptBefore,
                      std::shared_ptr<int> vacations, Interruption interrupt)
        : m_real(std::move(real)),
          m_interruptBefore(interruptBefore),
          m_vacations(std::move(vacations)),
          m_interrupt(std::move(interrupt))
    {
    }

    db::DataPacket getRecords(const QString& providerName, const db::Params& params,
                              const QString& commandText) override
    {
        return m_real->getRecords(providerName, params, commandText);
    }

    rtl::Variant call(const QString& method, std::span<rtl::Variant> args) override
    {
        if (method.startsWith(u"InsertarNm"_s) && ++*m_vacations == m_interruptBefore)
            m_interrupt(*m_real);
        return m_real->call(method, args);
    }
    bool lost() const override { return m_real->lost(); }

private:
    std::unique_ptr<appserver::MNmPvacaServer> m_real;
    int m_interruptBefore;
    std::shared_ptr<int> m_vacations;
    Interruption m_interrupt;
};

class LostServerPostgreSQLTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MORVAT_REQUIRE_POSTGRESQL();
        if (!morvat::testing::PostgreSqlInstalled())
            GTEST_SKIP() << "the PostgreSQL server programs are not installed";
        m_cluster = morvat::testing::SharedCluster();
        ASSERT_NE(m_cluster, nullptr);
    }

    void TearDown() override
    {
        // The next test finds the server as it expects it.
        appserver::MNmPvacaServer::registerIn(remote::ServerRegistry::global());
    }

    // `interrupt` is done before the `before`-th vacation of the run.
    static void serveInterrupted(int before, const InterruptedServer::Interruption& interrupt)
    {
        auto vacations = std::make_shared<int>(0);
        remote::ServerRegistry::global().add(
            appserver::MNmPvacaServer::kServerName.toString(),
            appserver::MNmPvacaServer::kServerGuid.toString(),
            [before, vacations, interrupt](const remote::SessionValues& session) {
                return std::make_unique<InterruptedServer>(appserver::MNmPvacaServer::open(session),
                                                           before, vacations, interrupt);
            });
    }

    rtl::ScopedFormatSettings m_settings{rtl::FormatSettings::spanishColombia()};
    morvat::testing::OwnCluster* m_cluster = nullptr;
};

void expectUsable(FormHarness& harness)
{
    EXPECT_TRUE(harness.form().MvDBQbe1->isEnabled());
    EXPECT_TRUE(harness.form().BitBtnAcepta->isEnabled());
    EXPECT_TRUE(harness.form().MvNTblVacaEmpl->isEnabled());
    EXPECT_FALSE(harness.form().progresoVisible());
}

// The run of the marked rows, and the box it ended with (an empty one, and
// a failure, when it showed none).
vcl::DialogCall runMarkedRows(FormHarness& harness)
{
    harness.dialogs().clearCalls();
    harness.accept();
    const QList<vcl::DialogCall>& calls = harness.dialogs().calls();
    EXPECT_FALSE(calls.isEmpty()) << "the run ended without a box";
    return calls.isEmpty() ? vcl::DialogCall{} : calls.back();
}

void expectConnectionLost(const vcl::DialogCall& end)
{
    EXPECT_EQ(end.kind, vcl::DialogKind::Exception);
    EXPECT_TRUE(end.text.startsWith(u"Se perdió la conexión con el servidor de base de datos."_s))
        << end.text.toStdString();
}

StoredVacations completeRun()
{
    TestDatabase database(morvat::testing::Backend::PostgreSql, TestDatabase::Contents::Empty);
    FormHarness harness(database, QString::number(morvat::testing::kTwentyRowsCompany));
    morvat::testing::WriteTwentyRows(harness.sql());
    morvat::testing::OpenAndMarkTwentyRows(harness);
    harness.accept();
    return morvat::testing::ReadStoredVacations(harness.sql());
}

TEST_F(LostServerPostgreSQLTest, RunEndsWithAClearMessageAndTheRestIsStoredAfterARestart)
{
    const StoredVacations complete = completeRun();
    ASSERT_EQ(complete.scheduled.size(), morvat::testing::kEmployees);

    constexpr int kStopBefore = 8;
    morvat::testing::OwnCluster& cluster = *m_cluster;
    serveInterrupted(kStopBefore,
                     [&cluster](appserver::MNmPvacaServer&) { EXPECT_TRUE(cluster.stop()); });
    TestDatabase database(morvat::testing::Backend::PostgreSql, TestDatabase::Contents::Empty);
    ASSERT_TRUE(database.valid());
    StoredVacations before;
    {
        FreshConnection writer(database);
        morvat::testing::WriteTwentyRows(writer.db());
        before = morvat::testing::ReadStoredVacations(writer.db());
    }
    FormHarness harness(database, QString::number(morvat::testing::kTwentyRowsCompany));
    morvat::testing::OpenAndMarkTwentyRows(harness);

    const vcl::DialogCall end = runMarkedRows(harness);
    std::printf("[ lost     ] %s: %s\n", vcl::dialogKindName(end.kind).toUtf8().constData(),
                end.text.toUtf8().constData());
    EXPECT_NE(end.kind, vcl::DialogKind::Information);
    expectConnectionLost(end);
    expectUsable(harness);

    ASSERT_TRUE(m_cluster->start());
    {
        FreshConnection reader(database);
        const StoredVacations stored = morvat::testing::ReadStoredVacations(reader.db());
        morvat::testing::ExpectConsistent(stored, before, complete, "after the stop");
        EXPECT_EQ(stored.scheduled.size(), kStopBefore - 1);
    }

    // The same rows in the same session: the stored ones are refused, the
    // missing ones stored.
    harness.dialogs().clearCalls();
    harness.accept();
    ASSERT_FALSE(harness.dialogs().calls().isEmpty());
    const vcl::DialogCall again = harness.dialogs().calls().back();
    EXPECT_EQ(again.kind, vcl::DialogKind::Error) << again.text.toStdString();
    FreshConnection reader(database);
    const StoredVacations stored = morvat::testing::ReadStoredVacations(reader.db());
    morvat::testing::ExpectConsistent(stored, before, complete, "after the second run");
    EXPECT_EQ(stored.scheduled.values(), complete.scheduled.values());
    EXPECT_EQ(morvat::testing::LoggedEmployees(harness).size(), kStopBefore - 1);
    expectUsable(harness);
}

}  // namespace

namespace {

// The connection dies inside the 8th schedule's transaction, after its
// NM_PROVA row was inserted and before the period's days were taken: the
// database keeps nothing of that schedule, the run says the connection was
// lost, and the next run of the same session connects anew.
TEST_F(LostServerPostgreSQLTest, AConnectionKilledInsideAScheduleLeavesNothingOfIt)
{
    const StoredVacations complete = completeRun();
    ASSERT_EQ(complete.scheduled.size(), morvat::testing::kEmployees);
    TestDatabase database(morvat::testing::Backend::PostgreSql, TestDatabase::Contents::Empty);
    ASSERT_TRUE(database.valid());
    StoredVacations before;
    {
        FreshConnection writer(database);
        morvat::testing::WriteTwentyRows(writer.db());
        before = morvat::testing::ReadStoredVacations(writer.db());
        // A sequence counts past rollbacks, so only the 8th insert ever dies.
        for (const QString& statement : {
                 u"CREATE SEQUENCE CORTE_PROVA"_s,
                 u"CREATE FUNCTION CORTAR_PROVA() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                 u"IF nextval('CORTE_PROVA') = 8 THEN PERFORM "
                 u"pg_terminate_backend(pg_backend_pid()); END IF; RETURN NEW; END $$"_s,
                 u"CREATE TRIGGER CORTAR_PROVA AFTER INSERT ON NM_PROVA FOR EACH ROW EXECUTE "
                 u"FUNCTION CORTAR_PROVA()"_s,
             }) {
            QSqlQuery query(writer.db());
            ASSERT_TRUE(query.exec(statement)) << query.lastError().text().toStdString();
        }
    }
    FormHarness harness(database, QString::number(morvat::testing::kTwentyRowsCompany));
    morvat::testing::OpenAndMarkTwentyRows(harness);

    expectConnectionLost(runMarkedRows(harness));
    expectUsable(harness);
    {
        FreshConnection reader(database);
        const StoredVacations stored = morvat::testing::ReadStoredVacations(reader.db());
        morvat::testing::ExpectConsistent(stored, before, complete, "after the kill");
        EXPECT_EQ(stored.scheduled.size(), 7);
    }

    harness.dialogs().clearCalls();
    harness.accept();
    FreshConnection reader(database);
    const StoredVacations stored = morvat::testing::ReadStoredVacations(reader.db());
    morvat::testing::ExpectConsistent(stored, before, complete, "after the second run");
    EXPECT_EQ(stored.scheduled.values(), complete.scheduled.values());
    EXPECT_EQ(morvat::testing::LoggedEmployees(harness).size(), 7);
    expectUsable(harness);
}

}  // namespace

namespace {

// The session's server process stops (SIGSTOP) just before the 8th vacation.
// Its machine still answers TCP and a stopped process counts no
// statement_timeout, so only the client's own response bound ends the wait.
TEST_F(LostServerPostgreSQLTest, AFrozenServerProcessEndsTheRunAtTheResponseBound)
{
    TestDatabase database(morvat::testing::Backend::PostgreSql, TestDatabase::Contents::Empty);
    ASSERT_TRUE(database.valid());
    {
        FreshConnection writer(database);
        morvat::testing::WriteTwentyRows(writer.db());
    }
    std::atomic<pid_t> frozen{0};
    serveInterrupted(8, [&frozen](appserver::MNmPvacaServer& real) {
        QSqlQuery query(real.database());
        ASSERT_TRUE(query.exec(u"SELECT pg_backend_pid()"_s) && query.next());
        frozen = static_cast<pid_t>(query.value(0).toInt());
        EXPECT_EQ(::kill(frozen, SIGSTOP), 0);
    });
    // Should the bound not hold, the process goes on after a while, so the
    // run ends (and the test fails) instead of waiting for ever.
    std::atomic<bool> ended{false};
    std::thread thaw([&] {
        for (int tenth = 0; tenth < 300 && !ended; ++tenth)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (frozen != 0)
            ::kill(frozen, SIGCONT);
    });

    FormHarness harness(database, QString::number(morvat::testing::kTwentyRowsCompany));
    OMvGnProceOP::gStAliasCnx =
        morvat::testing::WithAliasOption(database.alias(), u"response_timeout"_s, 1500);
    morvat::testing::OpenAndMarkTwentyRows(harness);
    const vcl::DialogCall end = runMarkedRows(harness);
    ended = true;
    thaw.join();

    expectConnectionLost(end);
    expectUsable(harness);
    {
        FreshConnection reader(database);
        EXPECT_EQ(morvat::testing::ReadStoredVacations(reader.db()).scheduled.size(), 7);
    }

    // The same rows in the same session, on a new connection.
    harness.accept();
    FreshConnection reader(database);
    EXPECT_EQ(morvat::testing::ReadStoredVacations(reader.db()).scheduled.size(),
              morvat::testing::kEmployees);
}

}  // namespace
