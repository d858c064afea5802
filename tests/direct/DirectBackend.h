#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include "direct/Database.h"
#include "direct/Driver.h"
#include "rtl/Exception.h"

namespace morvat::testing {

// One test body run on every engine the direct connection reaches for real:
// each test gets its own database, a fresh SQLite file or a PostgreSQL
// database created on the server of MORVAT_PG_URI and dropped afterwards, so
// runs never collide.
class DirectBackendTest : public ::testing::TestWithParam<direct::DriverKind> {
protected:
    void SetUp() override;
    void TearDown() override;
    // Runs at the end of SetUp when the test goes ahead, for the suite's own
    // preparation.
    virtual void prepare() {}
    // Opens database() and runs the statement of this engine.
    void openAndRun(const QString& postgreSql, const QString& sqlite);

    bool isPostgreSql() const { return GetParam() == direct::DriverKind::PG; }
    // A connection defined for this test's database, not yet open, owned by
    // the fixture.
    direct::Database& database() { return *m_database; }
    // Gives `db` this test's definition (DriverID, SERVER, DATABASE,
    // USER_NAME, PASSWORD).
    void define(direct::Database& db) const;
    // The password of the PostgreSQL login (empty for SQLite).
    QString password() const;

private:
    QTemporaryDir m_dir;
    QString m_pgDatabase;
    std::unique_ptr<direct::Database> m_database;
};

// The message of the rtl::EDatabaseError that `action` raises; empty when
// none is raised.
template <typename Action>
QString databaseErrorOf(Action action)
{
    try {
        action();
    } catch (const rtl::EDatabaseError& error) {
        return error.message();
    }
    return {};
}

}  // namespace morvat::testing

#define MORVAT_INSTANTIATE_DIRECT_BACKENDS(Suite)                                           \
    INSTANTIATE_TEST_SUITE_P(Sqlite, Suite, ::testing::Values(direct::DriverKind::SQLITE)); \
    INSTANTIATE_TEST_SUITE_P(PostgreSQL, Suite, ::testing::Values(direct::DriverKind::PG))
