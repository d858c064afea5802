#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

namespace morvat::testing {

// Certificates made with openssl in `dir`: an authority, the server's
// certificate for 127.0.0.1, localhost and `addresses` signed by it, and a
// second authority that signed nothing the server shows. When openssl fails,
// error() says how and the files are incomplete.
class ServerCertificates {
public:
    explicit ServerCertificates(const QString& dir, const QStringList& addresses = {});

    const QString& error() const { return m_error; }

    QString authority;
    QString otherAuthority;
    QString certificate;
    QString key;

private:
    void openssl(const QString& dir, const QStringList& arguments);
    void makeAuthority(const QString& dir, const QString& name);

    QString m_error;
};

struct ServerLimits {
    qint64 maxMessageBytes = 4 * 1024 * 1024;
    int idleTimeoutSeconds = 600;
    int maxSessions = 50;
    int workerThreads = 8;
    int callDeadlineSeconds = 30;
};

// What a server serves and who may log in: on PostgreSQL, the database's own
// logins (the server's connection password given); on one SQLite file, the
// clerk its users file allows.
struct ServedDatabase {
    bool postgreSql = false;
    QString alias;
    QString databasePassword;
    QString clerkUser;
    QString clerkPassword;
};

// This build's morvat-server as a child process on `host` (an address of the
// certificates) with TLS, and in plain text on the listeners of `plainText`,
// on `database`, its settings and files in `dir`. When it does not start
// within its time, address() is empty and log() says why; killed at the end
// if still running.
class ServerRunner {
public:
    ServerRunner(const QString& dir, const ServedDatabase& database,
                 const ServerCertificates& certificates, const ServerLimits& limits = {},
                 const QString& host = QStringLiteral("127.0.0.1"),
                 const QStringList& plainText = {});
    ~ServerRunner();
    ServerRunner(const ServerRunner&) = delete;
    ServerRunner& operator=(const ServerRunner&) = delete;

    bool running() const { return m_process->state() == QProcess::Running; }
    // "HOST:PORT", the port the server chose.
    const QString& address() const { return m_address; }
    // Every listener as the server bound it: address() first, then those of
    // `plainText` in their order.
    const QStringList& listeners() const { return m_listeners; }
    qint64 processId() const { return m_process->processId(); }

    void kill();
    // Sends SIGTERM and waits; the exit status, -1 when it did not end
    // normally within `waitMs`.
    int terminate(int waitMs = 20000);
    // What it logged so far.
    QString log();

private:
    std::unique_ptr<QProcess> m_process;
    QString m_address;
    QStringList m_listeners;
    QString m_log;
};

}  // namespace morvat::testing
