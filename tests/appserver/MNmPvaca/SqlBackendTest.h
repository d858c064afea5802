#pragma once

#include <QSqlDatabase>

#include "appserver/MNmPvaca/Sql.h"
#include "support/BackendTest.h"

namespace morvat::testing {

// A BackendTest with an open Qt SQL connection to the test's database, for the
// server's own statements in the engine's dialect.
class SqlBackendTest : public BackendTest {
protected:
    void prepare() override;
    void TearDown() override;

    appserver::Dialect dialect() const;
    const QSqlDatabase& db() const { return m_db; }

    // A further open connection to the same database, made on the calling
    // thread; close it with closeConnection on that thread. Raises
    // rtl::EDatabaseError when it cannot be opened.
    QSqlDatabase openConnection() const { return testDatabase().openConnection(); }
    static void closeConnection(QSqlDatabase& db) { TestDatabase::closeConnection(db); }

private:
    QSqlDatabase m_db;
};

}  // namespace morvat::testing
