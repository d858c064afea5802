#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

#include "appserver/MNmPvaca/Sql.h"

namespace morvat::testing {

// One test body run on every engine: each test gets its own empty database, a
// fresh SQLite file or a schema of its own on the PostgreSQL server of
// MORVAT_PG_URI, dropped afterwards, so runs never collide.
class BackendTest : public ::testing::TestWithParam<appserver::Dialect> {
protected:
    void SetUp() override;
    void TearDown() override;

    appserver::Dialect dialect() const { return GetParam(); }
    const QSqlDatabase& db() const { return m_db; }

    // The alias of this test's database as a session would give it: the
    // SQLite path, or the PostgreSQL URI (whose default schema is not this
    // test's, see openConnection).
    QString alias() const;
    // A further open connection to the same database and schema, made on the
    // calling thread; close it with closeConnection on that thread. Raises
    // rtl::EDatabaseError when it cannot be opened.
    QSqlDatabase openConnection() const;
    static void closeConnection(QSqlDatabase& db);

private:
    QTemporaryDir m_dir;
    QString m_schema;
    QSqlDatabase m_db;
};

}  // namespace morvat::testing

namespace appserver {
inline void PrintTo(Dialect dialect, std::ostream* out)
{
    *out << (dialect == Dialect::Sqlite ? "SQLite" : "PostgreSQL");
}
}  // namespace appserver

#define MORVAT_INSTANTIATE_BACKENDS(Suite)                                                    \
    INSTANTIATE_TEST_SUITE_P(Sqlite, Suite, ::testing::Values(appserver::Dialect::Sqlite));   \
    INSTANTIATE_TEST_SUITE_P(PostgreSQL, Suite,                                               \
                             ::testing::Values(appserver::Dialect::PostgreSql))
