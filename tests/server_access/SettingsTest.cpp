// The server's settings file as its operator writes it: what it reads, what
// it refuses (naming the file and the key), and what --check-config reports.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "server/access/ServerSettings.h"
#include "server/access/UsersFile.h"
#include "support/Failure.h"

namespace {

using morvat::testing::failureOf;
using server::access::ServerSettings;
using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

// A self-signed certificate with its key, and a key of another pair, made
// for these tests only.
const QString kTls = QStringLiteral(MORVAT_TLS_FIXTURES);

class SettingsFile : public ::testing::Test {
protected:
    QString write(const QString& name, const QByteArray& text,
                  QFileDevice::Permissions mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        file.close();
        file.setPermissions(mode);
        return path;
    }
    // Each text in a file of its own: QSettings keeps what it read of a path
    // and reads it again only when its time or size changed, which two files
    // written within one tick with the same length do not show.
    ServerSettings read(const QByteArray& text)
    {
        return server::access::readServerSettings(
            write(u"server-%1.ini"_s.arg(++m_settingsFiles), text));
    }
    QString lastFile() const { return dir() + u"/server-%1.ini"_s.arg(m_settingsFiles); }
    QString refusalOf(const QByteArray& text)
    {
        return failureOf([&] { read(text); });
    }
    QString dir() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    int m_settingsFiles = 0;
};

TEST_F(SettingsFile, AFileNamingOnlyTheDatabaseGetsTheDefaults)
{
    const ServerSettings settings = read("[database]\nuri = postgresql://db.example/morvat\n");
    EXPECT_EQ(settings.listen, QStringList{u"0.0.0.0:50051"_s});
    EXPECT_TRUE(settings.plainText.isEmpty());
    EXPECT_EQ(settings.database, u"postgresql://db.example/morvat"_s);
    EXPECT_FALSE(settings.requireClientCertificate);
    EXPECT_GT(settings.workerThreads, 0);
    EXPECT_GT(settings.maxMessageBytes, 0);
    EXPECT_GT(settings.maxSessions, 0);
    EXPECT_GT(settings.idleTimeout, 0s);
    EXPECT_GT(settings.callDeadline, 0s);
}

TEST_F(SettingsFile, ReadsEveryKeyAndResolvesFilesBesideTheSettings)
{
    const ServerSettings settings = read(
        "; the department's server\n"
        "[server]\n"
        "listen = 10.0.0.5:7000, [::1]:7001, unix:/run/morvat/server.sock\n"
        "plain_text = unix:/run/morvat/server.sock\n"
        "worker_threads = 12\n"
        "[tls]\n"
        "certificate = tls/server.crt\n"
        "key = /etc/morvat/server.key\n"
        "client_ca = clients.pem\n"
        "require_client_certificate = true\n"
        "[database]\n"
        "uri = sqlite:/var/lib/morvat/morvat.db\n"
        "password_variable = MORVAT_DB_PASSWORD\n"
        "users_file = users\n"
        "[limits]\n"
        "max_message_bytes = 1048576\n"
        "max_sessions = 40\n"
        "idle_timeout_seconds = 600\n"
        "call_deadline_seconds = 90\n");
    EXPECT_EQ(settings.listen, (QStringList{u"10.0.0.5:7000"_s, u"[::1]:7001"_s,
                                            u"unix:/run/morvat/server.sock"_s}));
    EXPECT_EQ(settings.plainText, QStringList{u"unix:/run/morvat/server.sock"_s});
    EXPECT_EQ(settings.workerThreads, 12);
    EXPECT_EQ(settings.certificateFile, dir() + u"/tls/server.crt"_s);
    EXPECT_EQ(settings.keyFile, u"/etc/morvat/server.key"_s);
    EXPECT_EQ(settings.clientCaFile, dir() + u"/clients.pem"_s);
    EXPECT_TRUE(settings.requireClientCertificate);
    EXPECT_EQ(settings.database, u"sqlite:/var/lib/morvat/morvat.db"_s);
    EXPECT_EQ(settings.passwordVariable, u"MORVAT_DB_PASSWORD"_s);
    EXPECT_EQ(settings.usersFile, dir() + u"/users"_s);
    EXPECT_EQ(settings.maxMessageBytes, 1048576);
    EXPECT_EQ(settings.maxSessions, 40);
    EXPECT_EQ(settings.idleTimeout, 600s);
    EXPECT_EQ(settings.callDeadline, 90s);
}

TEST_F(SettingsFile, RefusesWhatItCannotServeNamingTheFileAndTheKey)
{
    const QByteArray db = "[database]\nuri = postgresql://db.example/morvat\n";
    struct Case {
        QByteArray text;
        QString key;
        QString reason;
    };
    const Case cases[] = {
        {db + "[server]\nlisten = 0.0.0.0:50051\nthreads = 4\n", u"server/threads"_s,
         u"clave desconocida"_s},
        {db + "[proxy]\nlisten = 1.2.3.4:80\n", u"proxy/listen"_s, u"clave desconocida"_s},
        {"stray = 1\n" + db, u"stray"_s, u"clave desconocida"_s},
        {db + "[server]\nlisten = 0.0.0.0\n", u"server/listen"_s, u"servidor:puerto"_s},
        {db + "[server]\nlisten = 0.0.0.0:70000\n", u"server/listen"_s, u"servidor:puerto"_s},
        {db + "[server]\nlisten = unix:relative.sock\n", u"server/listen"_s, u"ruta absoluta"_s},
        {db + "[server]\nlisten =\n", u"server/listen"_s, u"ninguna dirección"_s},
        {db + "[server]\nworker_threads = many\n", u"server/worker_threads"_s, u"'many'"_s},
        {db + "[server]\nworker_threads = 0\n", u"server/worker_threads"_s, u"entre 1 y"_s},
        {db + "[limits]\nmax_sessions = -3\n", u"limits/max_sessions"_s, u"entre 1 y"_s},
        {db + "[limits]\nidle_timeout_seconds = 10m\n", u"limits/idle_timeout_seconds"_s,
         u"'10m'"_s},
        {db + "[limits]\nmax_message_bytes = 99999999999\n", u"limits/max_message_bytes"_s,
         u"entre 1024 y"_s},
        {db + "[tls]\nrequire_client_certificate = maybe\n", u"tls/require_client_certificate"_s,
         u"true o false"_s},
        {db + "[tls]\ncertificate = a.crt, b.crt\n", u"tls/certificate"_s, u"un solo valor"_s},
        {db + "[database]\npassword = hunter2\n", u"database/password"_s, u"password_file"_s},
        {"[database]\nuri = postgresql://clerk:hunter2@db.example/morvat\n", u"database/uri"_s,
         u"password_file"_s},
        {"[database]\nuri = postgresql://db.example:port/morvat\n", u"database/uri"_s, {}},
        {"[server]\nworker_threads = 2\n", u"database/uri"_s, u"falta"_s},
    };
    for (const Case& c : cases) {
        const QString message = refusalOf(c.text);
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_TRUE(message.contains(lastFile())) << message.toStdString();
        EXPECT_TRUE(message.contains(u"clave "_s + c.key + u':')) << message.toStdString();
        EXPECT_TRUE(message.contains(c.reason)) << message.toStdString();
        EXPECT_FALSE(message.contains(u"hunter2"_s)) << message.toStdString();
    }
}

TEST_F(SettingsFile, RefusesAFileItCannotRead)
{
    const QString missing = dir() + u"/absent.ini"_s;
    const QString message = failureOf([&] { server::access::readServerSettings(missing); });
    EXPECT_TRUE(message.contains(missing)) << message.toStdString();
}

// The commented example the package ships: what it sets reads, and so does
// every key it shows commented out.
TEST_F(SettingsFile, TheExampleReadsWithEveryKeyItShows)
{
    QFile example(QStringLiteral(MORVAT_EXAMPLE_SETTINGS));
    ASSERT_TRUE(example.open(QIODevice::ReadOnly));
    const QByteArray text = example.readAll();
    const ServerSettings settings = read(text);
    EXPECT_TRUE(settings.database.startsWith(u"postgresql://"_s));
    EXPECT_EQ(settings.plainText, QStringList{u"unix:/run/morvat/server.sock"_s});

    static const QRegularExpression commentedKey(u"^; (\\w+ = )"_s,
                                                 QRegularExpression::MultilineOption);
    const QString everyKey = QString::fromUtf8(text).replace(commentedKey, u"\\1"_s);
    const ServerSettings all = read(everyKey.toUtf8());
    EXPECT_FALSE(all.clientCaFile.isEmpty());
    EXPECT_TRUE(all.requireClientCertificate);
    EXPECT_FALSE(all.passwordFile.isEmpty());
    EXPECT_FALSE(all.passwordVariable.isEmpty());
    EXPECT_FALSE(all.usersFile.isEmpty());
}

class SettingsProblems : public SettingsFile {
protected:
    // One user's file, made once: each hash takes a good part of a second.
    static const QString& usersFile()
    {
        static const QTemporaryDir dir;
        static const QString path = [] {
            const QString made = dir.filePath(u"users"_s);
            server::access::addUser(made, u"ana"_s, u"s3creta"_s);
            return made;
        }();
        return path;
    }

    // Sound settings: TLS on the network, plain text on a local socket, a
    // SQLite database with a users file.
    ServerSettings sound()
    {
        ServerSettings settings;
        settings.listen = {u"0.0.0.0:50051"_s, u"unix:/run/morvat.sock"_s};
        settings.plainText = {u"unix:/run/morvat.sock"_s};
        settings.certificateFile = kTls + u"/server.crt"_s;
        settings.keyFile = kTls + u"/server.key"_s;
        settings.database = dir() + u"/morvat.db"_s;
        // A users file of its own each time, as a case may spoil it.
        settings.usersFile = dir() + u"/users-%1"_s.arg(++m_usersFiles);
        QFile::copy(usersFile(), settings.usersFile);
        return settings;
    }

private:
    int m_usersFiles = 0;
};

TEST_F(SettingsProblems, SoundSettingsHaveNone)
{
    EXPECT_EQ(server::access::settingsProblems(sound()), QStringList());
}

TEST_F(SettingsProblems, NameWhatKeepsTheServerFromServingSafely)
{
    struct Case {
        std::function<void(ServerSettings&)> spoil;
        QString problem;
    };
    const QString noFile = u"/nonexistent/morvat.pem"_s;
    const Case cases[] = {
        {[](ServerSettings& s) { s.certificateFile.clear(); }, u"Falta tls/certificate"_s},
        {[&](ServerSettings& s) { s.certificateFile = noFile; }, noFile},
        {[&](ServerSettings& s) { s.keyFile = noFile; }, noFile},
        {[](ServerSettings& s) { s.keyFile = kTls + u"/other.key"_s; }, u"no es la del"_s},
        {[](ServerSettings& s) { s.certificateFile = kTls + u"/server.key"_s; },
         u"ningún certificado"_s},
        {[](ServerSettings& s) { s.keyFile = kTls + u"/server.crt"_s; }, u"clave privada"_s},
        {[](ServerSettings& s) { s.requireClientCertificate = true; }, u"tls/client_ca"_s},
        {[&](ServerSettings& s) { s.clientCaFile = noFile; }, noFile},
        {[](ServerSettings& s) { s.plainText << u"0.0.0.0:50051"_s; }, u"sin TLS"_s},
        {[](ServerSettings& s) { s.plainText << u"127.0.0.1:9"_s; }, u"no está en server/listen"_s},
        {[](ServerSettings& s) { s.usersFile.clear(); }, u"database/users_file"_s},
        {[&](ServerSettings& s) { s.usersFile = noFile; }, noFile},
        {[&](ServerSettings& s) { s.usersFile = write(u"empty-users"_s, "# nobody yet\n"); },
         u"ningún usuario"_s},
        {[&](ServerSettings& s) { s.usersFile = write(u"plain-users"_s, "ana:s3creta\n"); },
         u"usuario:hash"_s},
        {[&](ServerSettings& s) {
             QFile::setPermissions(s.usersFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ReadOther |
                                                    QFileDevice::WriteOther);
         },
         u"chmod 600"_s},
        {[](ServerSettings& s) { s.database.clear(); }, u"base de datos"_s},
        {[](ServerSettings& s) { s.database = u"postgresql://db.example/morvat"_s; },
         u"solo sirve con SQLite"_s},
        {[](ServerSettings& s) {
             s.database = u"postgresql:///morvat"_s;
             s.usersFile.clear();
         },
         u"socket"_s},
        {[&](ServerSettings& s) {
             s.passwordFile = write(u"db-password"_s, "hunter2\n",
                                    QFileDevice::ReadOwner | QFileDevice::ReadGroup);
         },
         u"no es privado"_s},
        {[](ServerSettings& s) { s.passwordVariable = u"MORVAT_TEST_UNSET_VARIABLE"_s; },
         u"MORVAT_TEST_UNSET_VARIABLE"_s},
    };
    for (const Case& c : cases) {
        ServerSettings settings = sound();
        c.spoil(settings);
        const QStringList problems = server::access::settingsProblems(settings);
        SCOPED_TRACE(c.problem.toStdString());
        ASSERT_EQ(problems.size(), 1) << problems.join(u'\n').toStdString();
        EXPECT_TRUE(problems[0].contains(c.problem)) << problems[0].toStdString();
        EXPECT_FALSE(problems[0].contains(u"hunter2"_s));
    }
}

TEST_F(SettingsProblems, TheDatabasePasswordComesFromItsPrivateFile)
{
    ServerSettings settings = sound();
    settings.passwordFile = write(u"db-password"_s, "hunter2\nignored\n");
    EXPECT_EQ(server::access::databasePassword(settings), u"hunter2"_s);
    EXPECT_TRUE(server::access::settingsProblems(settings).isEmpty());
}

}  // namespace
