// The server as a client reaches it: registered by name, started by a
// connection from the session values, serving client datasets; and the
// sessions it cannot serve.
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUrl>

#include <gtest/gtest.h>

#include "ServerFixture.h"
#include "appserver/MNmPvaca/MNmPvacaServer.h"
#include "appserver/MNmPvaca/Schema.h"
#include "db/ClientDataSet.h"
#include "db/Field.h"
#include "remote/Connection.h"
#include "remote/ServerRegistry.h"
#include "support/PgEnvironment.h"
#include "support/TestDatabase.h"

namespace {

using appserver::MNmPvacaServer;
using morvat::testing::Backend;
using morvat::testing::failureOf;
using morvat::testing::TestDatabase;

// A connection named as the vacation form names it, over a registry that
// holds the server.
class SessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The server is registered in the fixture's own registry, which each test gets anew, so
        // nothing carries over from one test to the next.
        MNmPvacaServer::registerIn(m_registry);
        m_connection.setObjectName(QStringLiteral("DCOMCnction"));
        m_connection.setServerGuid(MNmPvacaServer::kServerGuid.toString());
        m_connection.setServerName(MNmPvacaServer::kServerName.toString());
    }

    // Only stores the session values. The connection is opened later, by the first dataset that
    // needs it or by an explicit open(), so a bad alias shows up there and not here.
    void connectTo(const QString& alias, const QString& user = {}, const QString& password = {})
    {
        remote::SessionValues session;
        session.protocol = QStringLiteral("local");
        session.alias = alias;
        session.user = user;
        session.password = password;
        m_connection.setSession(session);
    }

    // QryGnEmpre of the vacation module, opened through the connection.
    void openCompany(db::ClientDataSet& company, int code)
    {
        // Provider, connection and parameter must all be set before open(), which sends them to
        // the server. The code is narrowed to 16 bits, so it has to stay within 32767.
        company.setObjectName(QStringLiteral("QryGnEmpre"));
        company.setProviderName(QStringLiteral("DtsGnEmpre"));
        company.setRemoteServer(&m_connection);
        company.params()
            .createParam(db::FieldType::SmallInt, QStringLiteral("PSM_COD_EMPR"))
            .setAsSmallInt(static_cast<std::int16_t>(code));
        company.open();
    }

    // Declared before the connection, which keeps a pointer to it: members are destroyed in
    // reverse order, so the registry outlives the connection.
    remote::ServerRegistry m_registry;
    remote::Connection m_connection{nullptr, &m_registry};
};

TEST_F(SessionTest, ClientDataSetsOpenThroughTheConnectionOnASqliteFile)
{
    const TestDatabase demo(Backend::Sqlite, TestDatabase::Contents::Demo);
    ASSERT_TRUE(demo.valid());
    connectTo(QStringLiteral("sqlite:") + demo.alias());

    db::ClientDataSet company;
    openCompany(company, 1);
    // Nothing opened the connection explicitly; opening the dataset did.
    EXPECT_TRUE(m_connection.connected());
    ASSERT_EQ(company.recordCount(), 1);
    EXPECT_EQ(company.fieldByName(QStringLiteral("COD_EMPR"))->dataType(), db::FieldType::SmallInt);
    // The same field is asked for in upper and in lower case, because the module's datasets use
    // both.
    EXPECT_EQ(company.fieldByName(QStringLiteral("cod_empr"))->asInteger(), 1);
    EXPECT_FALSE(company.fieldByName(QStringLiteral("NOM_EMPR"))->asString().isEmpty());
    EXPECT_FALSE(company.fieldByName(QStringLiteral("BMP_REPO"))->asBytes().isEmpty());

    // The active contracts, then one of them by its key, with the
    // parameters named in lower case as the module's datasets name them.
    db::ClientDataSet contracts;
    contracts.setProviderName(QStringLiteral("DtsPNmPvaca"));
    contracts.setRemoteServer(&m_connection);
    contracts.open();
    ASSERT_GT(contracts.recordCount(), 0);
    EXPECT_EQ(contracts.fieldByName(QStringLiteral("fec_ingr"))->dataType(),
              db::FieldType::DateTime);
    // Takes the key from the first active contract of the previous dataset. The company is fixed
    // at 1, so that contract has to belong to company 1 for the single row expected below.
    db::ClientDataSet contract;
    contract.setProviderName(QStringLiteral("DtsPNmContr"));
    contract.setRemoteServer(&m_connection);
    contract.params()
        .createParam(db::FieldType::SmallInt, QStringLiteral("pcodempr"))
        .setAsSmallInt(1);
    contract.params()
        .createParam(db::FieldType::Float, QStringLiteral("pcodempl"))
        .setAsFloat(contracts.fieldByName(QStringLiteral("cod_empl"))->asFloat());
    contract.params()
        .createParam(db::FieldType::String, QStringLiteral("pnrocont"))
        .setAsString(contracts.fieldByName(QStringLiteral("nro_cont"))->asString());
    contract.open();
    ASSERT_EQ(contract.recordCount(), 1);
    // Two providers read the same contract, so they must agree on its group. The whole variants
    // are compared, not a conversion of them.
    EXPECT_EQ(contract.fieldByName(QStringLiteral("COD_GPRO"))->value(),
              contracts.fieldByName(QStringLiteral("cod_gpro"))->value());

    const rtl::Variant now = m_connection.call(QStringLiteral("BuscarFechaServidor"), {});
    EXPECT_EQ(now.type(), rtl::VarType::Date);
}

TEST_F(SessionTest, ADatabaseThatCannotBeOpenedIsNamedAndNothingConnects)
{
    // SQLite creates a missing file but not a missing directory, so this path cannot be opened.
    connectTo(QStringLiteral("sqlite:/no-existe/carpeta/morvat.db"));
    db::ClientDataSet company;
    const QString message = failureOf([&] { openCompany(company, 1); });
    EXPECT_TRUE(message.contains(QStringLiteral("/no-existe/carpeta/morvat.db")))
        << message.toStdString();
    EXPECT_FALSE(m_connection.connected());
    EXPECT_FALSE(company.active());

    // An empty alias has to fail too, here through open() itself, without a dataset.
    connectTo({});
    EXPECT_FALSE(failureOf([&] { m_connection.open(); }).isEmpty());
}

TEST_F(SessionTest, PostgreSQLLoginThatFailsNeverShowsThePassword)
{
    MORVAT_REQUIRE_POSTGRESQL();
    // A distinctive text, so that finding it in a message can only mean the password got there.
    const QString secret = QStringLiteral("Clave-Secreta-9471");
    // The password can arrive in two ways, inside the alias or beside it in the session values.
    // The second alias has its user and password removed, so that only the session supplies them.
    QUrl wrong(morvat::testing::postgreSqlUri());
    wrong.setPassword(secret);
    QUrl bare(morvat::testing::postgreSqlUri());
    bare.setPassword({});
    bare.setUserName({});
    struct Case {
        const char* what;
        QString alias;
        QString user;
        QString password;
    } cases[] = {
        {"password in the alias", wrong.toString(), {}, {}},
        {"password in the session", bare.toString(), QStringLiteral("nadie"), secret},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        connectTo(c.alias, c.user, c.password);
        db::ClientDataSet company;
        const QString message = failureOf([&] { openCompany(company, 1); });
        // Checked first because an empty message means that nothing failed, and an empty text
        // would pass the check for the secret as well.
        EXPECT_FALSE(message.isEmpty());
        EXPECT_FALSE(message.contains(secret)) << message.toStdString();
        EXPECT_FALSE(m_connection.connected());
    }
}

TEST_F(SessionTest, APostgreSQLDatabaseServesOnlyOnceTheSeedHasMadeItsSchema)
{
    MORVAT_REQUIRE_POSTGRESQL();
    const TestDatabase own(Backend::PostgreSql, TestDatabase::Contents::Empty);
    ASSERT_TRUE(own.valid());
    QSqlDatabase seed = own.openConnection(QStringLiteral("session-seed"));
    // Counts the tables outside the system schemas, on a connection separate from the server's. It
    // gives -1 when the query returns nothing, so a failed count is not taken for an empty
    // database.
    auto tables = [&] {
        QSqlQuery query(seed);
        query.exec(
            QStringLiteral("SELECT COUNT(*) FROM information_schema.tables WHERE "
                           "table_schema NOT IN ('pg_catalog', 'information_schema')"));
        return query.next() ? query.value(0).toInt() : -1;
    };

    connectTo(own.alias(), {}, own.password());
    {
        db::ClientDataSet company;
        const QString message = failureOf([&] { openCompany(company, 1); });
        EXPECT_TRUE(message.contains(QStringLiteral("no tiene el esquema de Morvat")))
            << message.toStdString();
        EXPECT_FALSE(m_connection.connected());
        // The refused connection must not have made the schema on its own: the database is as
        // empty as before.
        EXPECT_EQ(tables(), 0);
    }

    appserver::Schema().ensure(seed);
    // The session is set again so that the next open starts anew, now that the schema exists.
    connectTo(own.alias(), {}, own.password());
    {
        db::ClientDataSet company;
        openCompany(company, 1);
        // A schema without rows is enough to be served. The dataset opens empty, and its fields
        // still have their types.
        EXPECT_EQ(company.recordCount(), 0);
        EXPECT_EQ(company.fieldByName(QStringLiteral("BMP_REPO"))->dataType(), db::FieldType::Blob);
        EXPECT_EQ(m_connection.call(QStringLiteral("BuscarFechaServidor"), {}).type(),
                  rtl::VarType::Date);
    }
    // Both connections are closed here because `own` is destroyed at the end of this function,
    // while m_connection, a member of the fixture, lives longer.
    m_connection.close();
    TestDatabase::closeConnection(seed);
}

}  // namespace
