#pragma once

#include <QString>
#include <QTemporaryDir>

namespace morvat::testing {

enum class Engine { Sqlite, PostgreSql };

// A database of one test, by default the demo data written by morvat-seed (3
// companies, 30 contracts): a SQLite file of its own, or a PostgreSQL database of its own on
// the server of MORVAT_PG_URI, dropped again by the destructor. The demo data
// is seeded once per test program and copied for each test.
//
// A PostgreSQL test calls MORVAT_REQUIRE_POSTGRESQL() before making one.
// Failures to make it are reported as gtest failures; valid() is then false.
class SeededDatabase {
public:
    // Demo: the seeded demo data; Empty: a database without tables (the
    // server makes its schema when it first opens it), for tests that write
    // a scenario of their own.
    enum class Contents { Demo, Empty };

    explicit SeededDatabase(Engine engine, Contents contents = Contents::Demo);
    ~SeededDatabase();
    SeededDatabase(const SeededDatabase&) = delete;
    SeededDatabase& operator=(const SeededDatabase&) = delete;

    bool valid() const { return !m_alias.isEmpty(); }
    // The session's connection alias: the SQLite path, or a postgresql:// URI
    // without the password.
    const QString& alias() const { return m_alias; }
    // The login's password (empty for SQLite).
    const QString& password() const { return m_password; }
    // The database user of the alias (empty for SQLite).
    const QString& user() const { return m_user; }

private:
    QTemporaryDir m_dir;
    QString m_alias;
    QString m_password;
    QString m_user;
    QString m_database;  // PostgreSQL only
};

// morvat-seed's exit status and output for `arguments` (environment
// additions "NAME=value" in `environment`).
int RunSeed(const QStringList& arguments, const QStringList& environment, QString* output);

}  // namespace morvat::testing
