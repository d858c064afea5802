/*
 * Opens the test's connection in prepare(), closes it in TearDown() if it is valid, and names the
 * engine's dialect.
 */
#include "SqlBackendTest.h"

namespace morvat::testing {

void SqlBackendTest::prepare()
{
    m_db = openConnection();
}

void SqlBackendTest::TearDown()
{
    if (m_db.isValid())
        closeConnection(m_db);
}

appserver::Dialect SqlBackendTest::dialect() const
{
    return isPostgreSql() ? appserver::Dialect::PostgreSql : appserver::Dialect::Sqlite;
}

}  // namespace morvat::testing
