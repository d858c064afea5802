#pragma once

#include <QString>
#include <QStringList>

#include <chrono>

namespace server::access {

// What morvat-server runs with, as its settings file gives it. Every value has
// a default that serves a small department; the file names the rest.
struct ServerSettings {
    // Where the settings came from, for messages.
    QString file;

    // [server]
    // Addresses served: "host:port", "[v6]:port" or "unix:PATH".
    QStringList listen{QStringLiteral("0.0.0.0:50051")};
    // Those of `listen` served without TLS; only a unix socket or 127.0.0.1
    // may be (settingsProblems says so otherwise).
    QStringList plainText;
    int workerThreads = 8;

    // [tls]: PEM files.
    QString certificateFile;
    QString keyFile;
    // The authorities that sign the clients' certificates.
    QString clientCaFile;
    bool requireClientCertificate = false;

    // [database]
    // The suite's database: a postgresql:// URI (whose clerks log in with
    // their own roles) or a SQLite file.
    QString database;
    // The password of the URI's own user, for what the server does under no
    // clerk's login: the first line of a file only its owner may read, or an
    // environment variable. Never in the settings file itself.
    QString passwordFile;
    QString passwordVariable;
    // SQLite only: the clerks allowed in, one "user:hash" line each
    // (UsersFile.h).
    QString usersFile;

    // [limits]
    qint64 maxMessageBytes = 4 * 1024 * 1024;
    int maxSessions = 200;
    std::chrono::seconds idleTimeout{30 * 60};
    // The longest a call may take, its wait for the session included; a
    // statement still running then is cancelled (RequestTimeLimit.h). A
    // client's shorter deadline counts instead.
    std::chrono::seconds callDeadline{120};
};

// Reads the ini file `iniPath`. Raises rtl::Exception, in Spanish and naming
// the file and the key, for a file that cannot be read or is malformed, an
// unknown section or key, a value that does not read as its key's kind, and
// a secret written into the file.
ServerSettings readServerSettings(const QString& iniPath);

// What keeps `settings` from serving safely, one Spanish line each (what
// --check-config prints): TLS files that cannot be read, a key that does not
// match its certificate, a listener without TLS that is not local, a SQLite
// database without a users file, and the like. Empty when sound.
QStringList settingsProblems(const ServerSettings& settings);

// The password of the database URI's own user (passwordFile or
// passwordVariable); empty when the settings name none. Raises rtl::Exception
// for a file that cannot be read or is not private.
QString databasePassword(const ServerSettings& settings);

}  // namespace server::access
