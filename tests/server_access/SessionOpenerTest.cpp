// Clerks' logins to the network server, on both engines: the clerk's own
// PostgreSQL role and password, or the users file on SQLite; the company;
// refusals that open nothing and log no password; failed logins held back.
#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUuid>

#include <array>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "rtl/DateTime.h"
#include "rtl/Exception.h"
#include "rtl/Variant.h"
#include "server/access/SessionOpener.h"
#include "server/access/UsersFile.h"
#include "support/BackendTest.h"
#include "support/Failure.h"
#include "support/PgEnvironment.h"

namespace {

using morvat::testing::BackendTest;
using morvat::testing::failureOf;
using morvat::testing::Seed;
using server::access::ClerkLogin;
using server::access::OpenedSession;
using server::access::SessionOpener;
using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

const QString kPassword = u"Clave-del-empleado 1"_s;
const QString kPeer = u"ipv4:10.0.0.7:40000"_s;
const QString kWrongLogin = u"Usuario o contraseña incorrectos."_s;

class ClerkSessions : public BackendTest {
protected:
    const Seed* seed() const override { return &morvat::testing::demoSeed(); }

    void prepare() override
    {
        // Roles belong to the whole cluster, so each test makes its own; at
        // most 8 letters, the width of the suite's user codes.
        m_clerk = u"k"_s + QUuid::createUuid().toString(QUuid::Id128).left(7);
        m_settings.database = testDatabase().alias();
        if (isPostgreSql()) {
            ASSERT_TRUE(morvat::testing::runOnPostgreSqlServer(
                u"CREATE ROLE %1 LOGIN PASSWORD '%2'"_s.arg(m_clerk, kPassword)));
            m_roleMade = true;
            grant(u"GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO %1"_s);
            grant(u"GRANT USAGE ON ALL SEQUENCES IN SCHEMA public TO %1"_s);
        } else {
            m_settings.usersFile = m_dir.filePath(u"users"_s);
            server::access::addUser(m_settings.usersFile, m_clerk, kPassword);
        }
        m_opener = std::make_unique<SessionOpener>(
            m_settings, [this] { return m_now; },
            [this](const QString& line) {
                // Logins on many threads log on them too.
                const std::lock_guard lock(m_logGuard);
                m_log << line;
            });
    }

    void TearDown() override
    {
        m_opener.reset();
        if (m_roleMade) {
            grant(u"DROP OWNED BY %1"_s);
            morvat::testing::runOnPostgreSqlServer(u"DROP ROLE %1"_s.arg(m_clerk));
        }
    }

    // Runs `statement` ("%1" the clerk's role) on the test's database.
    void grant(const QString& statement)
    {
        QSqlDatabase db = testDatabase().openConnection();
        QSqlQuery query(db);
        EXPECT_TRUE(query.exec(statement.arg(m_clerk))) << query.lastError().text().toStdString();
        query = QSqlQuery();
        morvat::testing::TestDatabase::closeConnection(db);
    }

    ClerkLogin login(const QString& password, std::optional<int> company = 1,
                     const QString& user = {}) const
    {
        return {user.isEmpty() ? m_clerk : user, password, company, kPeer};
    }

    // The sessions the clerk's role has open on the database right now.
    int clerkConnections() const
    {
        return testDatabase()
            .scalar(u"SELECT count(*) FROM pg_stat_activity WHERE usename = '%1'"_s.arg(m_clerk))
            .toInt();
    }

    QString m_clerk;
    server::access::ServerSettings m_settings;
    std::unique_ptr<SessionOpener> m_opener;
    std::chrono::steady_clock::time_point m_now{};
    QStringList m_log;
    std::mutex m_logGuard;

private:
    QTemporaryDir m_dir;
    bool m_roleMade = false;
};

TEST_P(ClerkSessions, TheRightPasswordOpensTheClerksSessionInItsCompany)
{
    const OpenedSession opened = m_opener->open(login(kPassword, 2));
    ASSERT_TRUE(opened.server);
    EXPECT_EQ(opened.user, m_clerk);
    EXPECT_EQ(opened.company, 2);
    EXPECT_EQ(opened.server->call(u"BuscarFechaServidor"_s, {}).type(), rtl::VarType::Date);
    EXPECT_TRUE(m_log.isEmpty()) << m_log.join(u'\n').toStdString();
}

// A clerk who names no company at the start picks one in the form.
TEST_P(ClerkSessions, ALoginWithoutACompanyOpensTheSession)
{
    const OpenedSession opened = m_opener->open(login(kPassword, std::nullopt));
    ASSERT_TRUE(opened.server);
    EXPECT_EQ(opened.company, 0);
    EXPECT_TRUE(m_log.isEmpty()) << m_log.join(u'\n').toStdString();
}

TEST_P(ClerkSessions, RefusesWrongLoginsAndUnknownCompaniesOpeningNothing)
{
    struct Case {
        ClerkLogin login;
        QString message;
    };
    const Case cases[] = {
        {login(u"clave-del-empleado 1"_s), kWrongLogin},
        {login(QString()), kWrongLogin},
        {login(kPassword, 1, u"knadie"_s), kWrongLogin},
        {login(kPassword, 99), u"No existe la empresa 99 en la base de datos."_s},
        {login(kPassword, 0), u"No existe la empresa 0 en la base de datos."_s},
    };
    const QStringList connections = QSqlDatabase::connectionNames();
    for (const Case& c : cases) {
        m_log.clear();
        const QString message = failureOf([&] { m_opener->open(c.login); });
        SCOPED_TRACE(c.login.user.toStdString() + " / " +
                     std::to_string(c.login.company.value_or(0)));
        EXPECT_EQ(message, c.message);
        ASSERT_EQ(m_log.size(), 1);
        EXPECT_TRUE(m_log[0].contains(c.login.user)) << m_log[0].toStdString();
        EXPECT_TRUE(m_log[0].contains(kPeer)) << m_log[0].toStdString();
        EXPECT_FALSE(m_log[0].contains(u"lave-del-empleado"_s)) << m_log[0].toStdString();
        EXPECT_EQ(QSqlDatabase::connectionNames(), connections);
        if (isPostgreSql()) {
            EXPECT_EQ(clerkConnections(), 0);
        }
    }
}

TEST_P(ClerkSessions, HoldsBackAUserAfterFailedLoginsFromOneAddress)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(failureOf([&] { m_opener->open(login(u"adivina"_s)); }), kWrongLogin);
    // Even the right password waits now, and from another port of the same
    // address too.
    ClerkLogin right = login(kPassword);
    right.peer = u"ipv4:10.0.0.7:40999"_s;
    m_log.clear();
    EXPECT_TRUE(failureOf([&] { m_opener->open(right); }).contains(u"Demasiados intentos"_s));
    ASSERT_EQ(m_log.size(), 1);
    EXPECT_FALSE(m_log[0].contains(kPassword));
    // Another address is not held back.
    ClerkLogin elsewhere = login(kPassword);
    elsewhere.peer = u"ipv4:10.0.0.8:40000"_s;
    EXPECT_TRUE(m_opener->open(elsewhere).server);
    m_now += 1s;
    EXPECT_TRUE(m_opener->open(right).server);
}

TEST_P(ClerkSessions, CountsLoginsMadeAtOnceBeforeAnyHasFailed)
{
    // Each attempt counts from its start, so of eight at once only the free
    // ones and one more reach the password.
    QStringList messages;
    std::mutex guard;
    std::vector<std::thread> clerks;
    for (int i = 0; i < 8; ++i) {
        clerks.emplace_back([&] {
            const QString message = failureOf([&] { m_opener->open(login(u"adivina"_s)); });
            const std::lock_guard lock(guard);
            messages << message;
        });
    }
    for (std::thread& clerk : clerks)
        clerk.join();
    EXPECT_EQ(messages.count(kWrongLogin), 4) << messages.join(u'\n').toStdString();
    EXPECT_EQ(messages.filter(u"Demasiados intentos"_s).size(), 4);
}

TEST_P(ClerkSessions, LogsAClientsNameAsOneLine)
{
    failureOf([&] { m_opener->open(login(u"x"_s, 1, u"ana\nmorvat-server: sesión abierta"_s)); });
    ASSERT_EQ(m_log.size(), 1);
    EXPECT_FALSE(m_log[0].contains(u'\n'));
}

// A deferral of the demo data with days still to take, asked under `user`
// for one day at the end of the demo calendar, after any other vacation.
struct Deferral {
    int company = 0;
    rtl::Variant payload;
};

Deferral deferralOf(const morvat::testing::TestDatabase& database, const QString& user)
{
    QSqlDatabase db = database.openConnection();
    Deferral deferral;
    {
        QSqlQuery query(db);
        query.exec(
            u"SELECT a.COD_EMPR, a.COD_EMPL, a.NRO_CONT, a.SEC_EMPL, a.SEC_APLA, a.TIP_INTE "
            "FROM NM_APLVA a WHERE a.DIA_APLA - a.DIA_TOMA >= 1 AND NOT EXISTS (SELECT 1 "
            "FROM NM_PROVA p WHERE p.COD_EMPR = a.COD_EMPR AND p.COD_EMPL = a.COD_EMPL "
            "AND p.SEC_EMPL = a.SEC_EMPL AND p.SEC_APLA = a.SEC_APLA) "
            "ORDER BY 1, 2, 4, 5"_s);
        if (!query.next()) {
            ADD_FAILURE() << "the demo data has no deferral to take";
        } else {
            const rtl::DateTime day = rtl::EncodeDate(2030, 12, 30);
            const rtl::Variant values[] = {
                rtl::Variant(query.value(0).toInt()),
                rtl::Variant(query.value(1).toDouble()),
                rtl::Variant(query.value(2).toString()),
                rtl::Variant(140),
                rtl::Variant(query.value(3).toDouble()),
                rtl::Variant(query.value(4).toDouble()),
                rtl::Variant(1.0),
                rtl::Variant::FromDate(day),
                rtl::Variant::FromDate(day),
                rtl::Variant(user),
                rtl::Variant(u"H"_s),
                rtl::Variant(query.value(5).toString()),
            };
            deferral.company = query.value(0).toInt();
            deferral.payload = rtl::Variant::Array(0, std::size(values) - 1);
            for (std::size_t i = 0; i < std::size(values); ++i)
                deferral.payload.setAt(static_cast<int>(i), values[i]);
        }
    }
    morvat::testing::TestDatabase::closeConnection(db);
    return deferral;
}

TEST_P(ClerkSessions, StoresVacationsUnderTheClerksOwnUserOnly)
{
    const Deferral forged = deferralOf(testDatabase(), u"intruso"_s);
    ASSERT_GT(forged.company, 0);
    const OpenedSession opened = m_opener->open(login(kPassword, forged.company));
    const auto scheduled = [&] {
        return testDatabase().scalar(u"SELECT COUNT(*) FROM NM_PROVA"_s).toInt();
    };
    const int before = scheduled();

    std::array<rtl::Variant, 3> args{forged.payload, rtl::Variant(), rtl::Variant()};
    EXPECT_EQ(opened.server->call(u"InsertarNmAplva"_s, args), rtl::Variant(1));
    EXPECT_EQ(args[1], rtl::Variant(1));
    EXPECT_TRUE(args[2].toString().contains(u"intruso"_s)) << args[2].toString().toStdString();
    EXPECT_EQ(scheduled(), before);

    args = {deferralOf(testDatabase(), m_clerk).payload, rtl::Variant(), rtl::Variant()};
    ASSERT_EQ(opened.server->call(u"InsertarNmAplva"_s, args), rtl::Variant(0))
        << args[2].toString().toStdString();
    EXPECT_EQ(scheduled(), before + 1);
    EXPECT_EQ(testDatabase()
                  .scalar(u"SELECT ACT_USUA FROM NM_PROVA WHERE FEC_INDI = (SELECT MAX(FEC_INDI) "
                          "FROM NM_PROVA)"_s)
                  .toString()
                  .trimmed(),
              m_clerk);
}

MORVAT_INSTANTIATE_BACKENDS(ClerkSessions);

// What only PostgreSQL shows: the session is the clerk's own login there.
class ClerkRoleSessions : public ClerkSessions {};

TEST_P(ClerkRoleSessions, TheDatabaseSeesTheClerkAndAppliesItsGrants)
{
    {
        const OpenedSession opened = m_opener->open(login(kPassword));
        // The session's connection and the read-only one of the clients'
        // own statements, both the clerk's.
        EXPECT_EQ(clerkConnections(), 2);
    }
    EXPECT_EQ(clerkConnections(), 0);
    grant(u"REVOKE SELECT ON GN_EMPRE FROM %1"_s);
    const QString message =
        failureOf<rtl::EDatabaseError>([&] { m_opener->open(login(kPassword)); });
    EXPECT_TRUE(message.contains(u"permission denied"_s)) << message.toStdString();
    EXPECT_EQ(clerkConnections(), 0);
}

TEST_P(ClerkRoleSessions, AFailureOtherThanAnUnreachableServerCountsAsAFailedLogin)
{
    QUrl elsewhere(m_settings.database);
    elsewhere.setPath(u"/no_such_database"_s);
    m_settings.database = elsewhere.toString();
    SessionOpener opener(
        m_settings, [this] { return m_now; }, [](const QString&) {});
    for (int i = 0; i < 4; ++i) {
        const QString message =
            failureOf<rtl::EDatabaseError>([&] { opener.open(login(kPassword)); });
        EXPECT_TRUE(message.contains(u"no_such_database"_s)) << message.toStdString();
    }
    EXPECT_TRUE(failureOf([&] { opener.open(login(kPassword)); }).contains(u"Demasiados"_s));
}

INSTANTIATE_TEST_SUITE_P(PostgreSQL, ClerkRoleSessions,
                         ::testing::Values(morvat::testing::Backend::PostgreSql));

TEST(UnreachableDatabase, DoesNotCountAgainstTheClerk)
{
    server::access::ServerSettings settings;
    settings.database = u"postgresql://127.0.0.1:1/morvat"_s;
    QStringList log;
    SessionOpener opener(
        settings, [] { return std::chrono::steady_clock::time_point{}; },
        [&](const QString& line) { log << line; });
    for (int i = 0; i < 6; ++i) {
        const QString message = failureOf<rtl::EDatabaseError>([&] {
            opener.open({u"ana"_s, kPassword, 1, kPeer});
        });
        EXPECT_TRUE(message.contains(u"no acepta conexiones"_s)) << message.toStdString();
    }
    ASSERT_EQ(log.size(), 6);
    EXPECT_FALSE(log.join(u'\n').contains(kPassword));
}

}  // namespace
