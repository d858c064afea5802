/*
 * Splits a test database's alias into the parameters of a direct connection. prepare() gives the
 * fixture a new connection defined this way but leaves it closed; openAndRun() opens it and picks
 * the statement by engine, so it needs prepare() to have run.
 */
#include "support/DirectBackend.h"

#include "direct/ConnectionSpec.h"
#include "direct/Driver.h"

namespace morvat::testing {

void DirectBackendTest::prepare()
{
    m_database = std::make_unique<direct::Database>();
    define(*m_database);
}

void DirectBackendTest::openAndRun(const QString& postgreSql, const QString& sqlite)
{
    m_database->open();
    m_database->execSQL(isPostgreSql() ? postgreSql : sqlite);
}

void DirectBackendTest::define(direct::Database& db) const
{
    defineConnection(db, testDatabase());
}

void defineConnection(direct::Database& db, const TestDatabase& database)
{
    const direct::ConnectionSpec spec = direct::ConnectionSpec::parse(database.alias());
    db.setParam(direct::kDriverIdParam, spec.driverId());
    db.setParam(direct::kDatabaseParam, spec.databaseName());
    if (database.backend() != Backend::PostgreSql)
        return;
    // A port of 0 means the alias names none and adds nothing: "localhost" stays as it is, while
    // port 5433 gives "localhost:5433".
    const QString port = spec.port() != 0 ? u':' + QString::number(spec.port()) : QString();
    db.setParam(direct::kServerParam, spec.host() + port);
    db.setParam(direct::kUserNameParam, database.user());
    db.setParam(direct::kPasswordParam, database.password());
}

}  // namespace morvat::testing
