#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

#include "support/TestDatabase.h"

namespace morvat::testing {

// Certificates of one test, made with openssl in `dir`: an authority, the
// server's certificate for 127.0.0.1, localhost and `addresses` signed by
// it, and a second authority that signed nothing the server shows. Fails the
// test when openssl does.
struct TestCertificates {
    explicit TestCertificates(const QString& dir, const QStringList& addresses = {});

    QString authority;
    QString otherAuthority;
    QString certificate;
    QString key;
};

struct ServerLimits {
    qint64 maxMessageBytes = 4 * 1024 * 1024;
    int idleTimeoutSeconds = 600;
    int maxSessions = 50;
    int workerThreads = 8;
    int callDeadlineSeconds = 30;
};

// The clerk the tests log in as: on SQLite a user of the server's users
// file, on PostgreSQL the database's own login.
struct Clerk {
    QString user;
    QString password;
};
Clerk clerkOf(const TestDatabase& database);

// morvat-server as a process of the test's own on `host` (an address of
// the certificates) with TLS, on `database`, its settings and files in
// `dir`. Fails the test when it does not start; killed at the end if still
// running.
class ServerProcess {
public:
    ServerProcess(const QString& dir, const TestDatabase& database,
                  const TestCertificates& certificates, const ServerLimits& limits = {},
                  const QString& host = QStringLiteral("127.0.0.1"));
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    bool running() const { return m_process->state() == QProcess::Running; }
    // "HOST:PORT", the port the server chose.
    const QString& address() const { return m_address; }

    void kill();
    // Sends SIGTERM and waits; the exit status, -1 when it did not end
    // normally within `waitMs`.
    int terminate(int waitMs = 20000);
    // What it logged so far.
    QString log();

private:
    std::unique_ptr<QProcess> m_process;
    QString m_address;
    QString m_log;
};

}  // namespace morvat::testing
