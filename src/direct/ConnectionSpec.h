#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include "direct/PgSessionLimits.h"

// Where a session's database is and how to log in to it, from the session
// values (connection alias, server, user, password):
//
//  alias                                  engine      database
//  "sqlite:PATH" (also "sqlite:///PATH")  SQLite      the file PATH
//  a path: anything with "/", "\", "." or ":"  SQLite  that file
//  "postgresql://[user[:pw]@]host[:port]/db[?opts]" (or postgres://)
//                                         PostgreSQL  db on host
//  a bare name (letters, digits, "_", "$", "-")  PostgreSQL  that database
//
// For PostgreSQL a non-empty server ("host", "host:port", "[v6]:port" or a
// socket folder), user or password overrides the URI's; with none, libpq's
// defaults apply (local socket, PGPASSWORD, ~/.pgpass). The URI options
// accepted are sslmode, connect_timeout and the session's bounds on waits
// (PgSessionLimits.h). A SQLite file has no login, so
// server, user and password are not used for it.
//
// The password is kept only in memory for opening the connection: no message,
// description or log made here contains it. Messages are made of the
// description (engine, database, server, user) and the driver's account of
// the failure; the driver is handed the password as one quoted option and
// never echoes its options.
namespace direct {

class ConnectionSpec {
public:
    enum class Driver { Sqlite, PostgreSql };

    // Raises rtl::EDatabaseError with a Spanish message when the alias names
    // no database or a part of it is malformed.
    static ConnectionSpec parse(const QString& alias, const QString& server = {},
                                const QString& user = {}, const QString& password = {});

    Driver driver() const { return m_driver; }
    // The suite's driver identifier: "SQLITE" or "PG".
    QString driverId() const;
    // The Qt SQL driver: "QSQLITE" or "QPSQL".
    QString qtDriverName() const;
    // The SQLite file or the PostgreSQL database.
    const QString& databaseName() const { return m_database; }
    const QString& host() const { return m_host; }
    // 0 when the default port applies.
    int port() const { return m_port; }
    const QString& userName() const { return m_user; }
    bool hasPassword() const { return !m_password.isEmpty(); }
    // libpq options for the connection ("key=value" joined by ";").
    QString connectOptions() const;

    // The files a SQLite database is made of: the file and its write-ahead
    // log, shared memory and rollback journal, by the name given and by the
    // name a symbolic link leads to; none for PostgreSQL.
    QStringList localFiles() const;

    // What this connection points at, in Spanish, for messages: engine, database,
    // server and user; never the password.
    QString describe() const;

    // What open() does when the SQLite file is not there.
    enum class IfMissing { Create, Refuse };

    // Raises rtl::EDatabaseError, as open() with IfMissing::Refuse would,
    // when the SQLite file is missing or has more than one name, so a program
    // can refuse its session before it starts anything; PostgreSQL: nothing.
    void requireExistingFile() const;

    // Opens a new connection under a name of its own (starting with
    // `purpose`). SQLite: foreign keys on, a 5 s busy timeout, and nothing
    // written to the file, whose journal mode stays as it is (the suite's
    // schema sets the write-ahead log, see appserver::Schema); a missing file
    // is created or refused as `ifMissing` says, and a file with more than
    // one name (hard links) is refused, since SQLite keeps the locks between
    // sessions beside each name and two names would let two writers in at
    // once. PostgreSQL: notices quieter than warnings are not sent to the
    // client; the session's bounds on waits hold (PgSessionLimits.h).
    //
    // The caller owns the connection: once the last copy of the handle is
    // gone it calls QSqlDatabase::removeDatabase(connectionName). Raises
    // rtl::EDatabaseError, after removing the connection again, when the
    // database cannot be opened, is no database, or the login fails.
    QSqlDatabase open(const QString& purpose = QStringLiteral("morvat"),
                      IfMissing ifMissing = IfMissing::Create) const;

private:
    ConnectionSpec() = default;

    void checkSqliteFile(IfMissing ifMissing) const;
    void configureSqlite(const QSqlDatabase& db) const;
    void configurePostgreSql(const QSqlDatabase& db) const;
    [[noreturn]] void failOpen(const QString& connectionName, const QString& driverText) const;

    Driver m_driver = Driver::Sqlite;
    QString m_database;
    QString m_host;
    int m_port = 0;
    QString m_user;
    QString m_password;
    QString m_sslMode;
    QString m_connectTimeout;
    PgSessionLimits m_limits;
};

}  // namespace direct
