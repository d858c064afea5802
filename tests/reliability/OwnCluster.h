#pragma once

#include <QString>
#include <QTemporaryDir>

namespace morvat::testing {

// A PostgreSQL cluster of the test program's own (scripts/pg-cluster), so a
// test may stop and start its server without touching any other test's.
// The login the tests use is a role of its own with `password`.
class OwnCluster {
public:
    // Starts the cluster; valid() tells whether it runs. Failures are gtest
    // failures.
    OwnCluster(const QString& role, const QString& password);
    // Stops the server and removes the cluster.
    ~OwnCluster();
    OwnCluster(const OwnCluster&) = delete;
    OwnCluster& operator=(const OwnCluster&) = delete;

    bool valid() const { return !m_uri.isEmpty(); }
    // postgresql://ROLE:PASSWORD@127.0.0.1:PORT/morvat
    const QString& uri() const { return m_uri; }
    // The server's own log file.
    QString serverLog() const;
    // Prints the end of that log on standard error.
    void printServerLog() const;

    // Stops the server at once, as a crash would (pg_ctl -m immediate).
    bool stop();
    // Starts it again on the same port.
    bool start();

private:
    bool pgCtl(const QStringList& arguments);

    QTemporaryDir m_parent;
    QString m_dir;
    QString m_port;
    QString m_uri;
};

// Whether the PostgreSQL 15 server programs are installed.
bool PostgreSqlInstalled();

}  // namespace morvat::testing
