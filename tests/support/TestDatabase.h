#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <functional>
#include <memory>

#include "support/Backend.h"

namespace morvat::testing {

class TestDatabase;

// What a suite's databases start with: `fill` writes it once per program and
// engine into a database of its own (failing the test that first needs it on
// error), and each test gets a copy. Seeds are told apart by `name`.
struct Seed {
    QString name;
    std::function<void(const TestDatabase&)> fill;
};

// The demo data written by morvat-seed: 3 companies, 30 contracts.
const Seed& demoSeed();

// A database of one test: a SQLite file of its own, or a PostgreSQL database
// of its own on the server of MORVAT_PG_URI, dropped again by the destructor.
// Made for a network backend, it is the same database of its engine, and
// says that the test's sessions reach it through a network server.
//
// A PostgreSQL test calls MORVAT_REQUIRE_POSTGRESQL() before making one.
// Failures to make it are reported as gtest failures; valid() is then false.
class TestDatabase {
public:
    // Empty: a database without tables (the server makes its schema when it
    // first opens it), for tests that write rows of their own. Demo: a copy
    // of demoSeed().
    enum class Contents { Empty, Demo };

    TestDatabase(Backend backend, Contents contents);
    // A copy of what `seed` writes.
    TestDatabase(Backend backend, const Seed& seed);
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    // Another database holding what this one holds now.
    std::unique_ptr<TestDatabase> copy() const;

    bool valid() const { return !m_alias.isEmpty(); }
    // The engine: Sqlite or PostgreSql.
    Backend backend() const { return m_backend; }
    // Whether the test's sessions go through a network server (TestServer).
    bool throughNetwork() const { return m_throughNetwork; }
    // The session's connection alias: the SQLite path, or a postgresql:// URI
    // without the password.
    const QString& alias() const { return m_alias; }
    // The database user of the alias (empty for SQLite).
    const QString& user() const { return m_user; }
    // The login's password (empty for SQLite).
    const QString& password() const { return m_password; }

    // A new open connection to it under a name starting with `purpose`; the
    // caller removes it with closeConnection. Raises rtl::EDatabaseError when
    // it cannot be opened.
    QSqlDatabase openConnection(const QString& purpose = QStringLiteral("test")) const;
    static void closeConnection(QSqlDatabase& db);
    // The first column of the first row of `statement`, read on a connection
    // of its own (an invalid QVariant when there is no row).
    QVariant scalar(const QString& statement) const;

private:
    explicit TestDatabase(Backend backend)
        : m_backend(engineOf(backend)), m_throughNetwork(testing::throughNetwork(backend))
    {
    }
    // Makes the database: a copy of `original` (a SQLite file, or the
    // PostgreSQL database used as a template), or an empty one when
    // `original` is empty.
    void make(const QString& original);
    void copyOf(const Seed& seed);
    // What make() copies this one from: the file, or the PostgreSQL database.
    const QString& location() const
    {
        return m_backend == Backend::Sqlite ? m_alias : m_pgDatabase;
    }

    Backend m_backend;
    bool m_throughNetwork;
    QTemporaryDir m_dir;
    QString m_alias;
    QString m_user;
    QString m_password;
    QString m_pgDatabase;
};

// A connection of the test's own to `database`, opened anew (the server may
// have restarted since the last one); closed and removed by the destructor.
// A failure to open it fails the test, and db() is then invalid.
class FreshConnection {
public:
    explicit FreshConnection(const TestDatabase& database);
    ~FreshConnection();
    FreshConnection(const FreshConnection&) = delete;
    FreshConnection& operator=(const FreshConnection&) = delete;
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

private:
    QString m_name;
};

// Runs one statement (CREATE or DROP DATABASE) on the PostgreSQL server's own
// database; reports a failure and returns false when it cannot.
bool runOnPostgreSqlServer(const QString& statement);

}  // namespace morvat::testing
