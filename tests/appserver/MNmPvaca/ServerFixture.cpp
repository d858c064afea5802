/*
 * Gives a test its server: the rows go in through the test's own connection, then server() makes
 * the server on first use and keeps it until TearDown. relayedServer() instead builds a separate
 * server whose traffic passes through a counting relay.
 */
#include "ServerFixture.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUrlQuery>

#include "appserver/MNmPvaca/Seeder.h"
#include "direct/ConnectionSpec.h"
#include "rtl/Exception.h"

namespace morvat::testing {

void ServerTest::TearDown()
{
    // The server holds another connection to the same database, so it goes before the base class
    // closes down.
    m_server.reset();
    SqlBackendTest::TearDown();
}

void ServerTest::seed(int contracts)
{
    appserver::SeedOptions options;
    options.contracts = contracts;
    appserver::Seeder(options).run(db());
}

appserver::MNmPvacaServer& ServerTest::server()
{
    if (!m_server)
        m_server = std::make_unique<appserver::MNmPvacaServer>(openConnection());
    return *m_server;
}

ServerTest::Relayed ServerTest::relayedServer()
{
    QUrl url(testDatabase().alias());
    Relayed relayed;
    relayed.counter = std::make_unique<RequestCounter>(url.host(), url.port());
    // Port 0 means the relay is not listening. The result is then empty, so callers check
    // relayed.server before using it.
    if (relayed.counter->port() == 0) {
        ADD_FAILURE() << "the relay could not listen";
        return {};
    }
    url.setPort(relayed.counter->port());
    QUrlQuery options(url);
    // The relay can only count requests it can read, so the connection must not be encrypted.
    options.addQueryItem(QStringLiteral("sslmode"), QStringLiteral("disable"));
    url.setQuery(options);
    relayed.server = std::make_unique<appserver::MNmPvacaServer>(
        direct::ConnectionSpec::parse(url.toString(), {}, {}, testDatabase().password())
            .open(QStringLiteral("contado")));
    return relayed;
}

void ServerTest::exec(const QString& statement)
{
    QSqlQuery query(db());
    ASSERT_TRUE(query.exec(statement)) << query.lastError().text().toStdString() << "\n"
                                       << statement.toStdString();
}

QVariant ServerTest::scalar(const QString& statement) const
{
    QSqlQuery query(db());
    EXPECT_TRUE(query.exec(statement)) << query.lastError().text().toStdString();
    return query.next() ? query.value(0) : QVariant();
}

db::Params paramsOf(std::initializer_list<ParamValue> values)
{
    // Parameters keep the order of the list.
    db::Params params;
    for (const ParamValue& value : values)
        params.createParam(value.type, value.name).setValue(value.value);
    return params;
}

}  // namespace morvat::testing
