#pragma once

#include <QString>

#include <memory>

#include "direct/Database.h"
#include "support/BackendTest.h"

namespace morvat::testing {

// Gives `db` the definition of `database` (DriverID, SERVER, DATABASE,
// USER_NAME, PASSWORD), as a program's connection component holds it.
void defineConnection(direct::Database& db, const TestDatabase& database);

// A BackendTest whose database is reached through the direct connection.
// Suites that prepare more call DirectBackendTest::prepare() first.
class DirectBackendTest : public BackendTest {
protected:
    void prepare() override;

    // Opens database() and runs the statement of this engine.
    void openAndRun(const QString& postgreSql, const QString& sqlite);

    // A connection defined for this test's database, not yet open, owned by
    // the fixture.
    direct::Database& database() { return *m_database; }
    // Gives `db` this test's definition (DriverID, SERVER, DATABASE,
    // USER_NAME, PASSWORD).
    void define(direct::Database& db) const;
    // The password of the PostgreSQL login (empty for SQLite).
    QString password() const { return testDatabase().password(); }

private:
    std::unique_ptr<direct::Database> m_database;
};

}  // namespace morvat::testing
