/*
 * Makes throwaway certificates and runs morvat-server as a child process. The runner writes the
 * password or users file first, then the settings that name it, starts the server and reads its
 * error output until the line with its listeners appears. Whatever goes wrong on the way leaves
 * the address empty and the reason in the log. The log is gathered in one growing text, which both
 * the wait for the start and later callers read through log().
 */
#include "support/ServerRunner.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>
#include <map>
#include <mutex>
#include <utility>

#include <sys/prctl.h>

#include "server/access/UsersFile.h"

using namespace Qt::Literals::StringLiterals;

namespace morvat::testing {
namespace {

// How long, in milliseconds, the constructor waits for the server to announce its listeners.
constexpr int kStartMs = 20000;

// Replaces what the file held and leaves it readable by its owner only, since some of these files
// hold passwords. False when it cannot be opened or its permissions cannot be set.
bool write(const QString& path, const QString& text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(text.toUtf8());
    return file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// Quoted, so that neither commas nor other signs of a URI change the value.
QString quoted(const QString& value)
{
    return u'"' + value + u'"';
}

// A users file that admits `user` with `password`, hashed once per program
// and clerk: the hash is slow by design, and a program starts many servers
// for the same clerk.
QString usersFileOf(const QString& user, const QString& password)
{
    // The directory and the map last as long as the program, so a file made for one test serves
    // the later ones. The lock is held through addUser: a second thread asking for the same clerk
    // waits for the finished file instead of copying a partial one.
    static const QTemporaryDir dir;
    static std::map<std::pair<QString, QString>, QString> made;
    static std::mutex guard;
    const std::lock_guard lock(guard);
    auto [found, added] = made.try_emplace({user, password});
    if (added) {
        // The new entry already counts in size(), so the first file is "users-1" and the second
        // "users-2".
        found->second = dir.filePath(u"users-%1"_s.arg(made.size()));
        server::access::addUser(found->second, user, password);
    }
    return found->second;
}

}  // namespace

ServerCertificates::ServerCertificates(const QString& dir, const QStringList& addresses)
    : authority(dir + u"/ca.crt"_s),
      otherAuthority(dir + u"/other-ca.crt"_s),
      certificate(dir + u"/server.crt"_s),
      key(dir + u"/server.key"_s)
{
    makeAuthority(dir, u"ca"_s);
    makeAuthority(dir, u"other-ca"_s);
    // Clients check the host they connect to against these names, so a server listening on another
    // address needs it in `addresses`. Each one is appended as a further ",IP:" entry.
    QString names = u"IP:127.0.0.1,DNS:localhost"_s;
    for (const QString& address : addresses)
        names += u",IP:"_s + address;
    if (!write(dir + u"/server.ext"_s, u"subjectAltName=%1\n"_s.arg(names)))
        m_error = u"cannot write "_s + dir + u"/server.ext"_s;
    // File names are relative because openssl() runs the program inside `dir`. This step makes the
    // key and the signing request, which the next one turns into a certificate.
    openssl(dir, {u"req"_s, u"-newkey"_s, u"ec"_s, u"-pkeyopt"_s, u"ec_paramgen_curve:prime256v1"_s,
                  u"-nodes"_s, u"-subj"_s, u"/CN=morvat-server"_s, u"-keyout"_s, u"server.key"_s,
                  u"-out"_s, u"server.csr"_s});
    // By default "x509 -req" takes no extensions over from the request, so the alternative names
    // have to come from server.ext.
    openssl(dir, {u"x509"_s, u"-req"_s, u"-in"_s, u"server.csr"_s, u"-CA"_s, u"ca.crt"_s,
                  u"-CAkey"_s, u"ca.key"_s, u"-CAcreateserial"_s, u"-days"_s, u"2"_s, u"-extfile"_s,
                  u"server.ext"_s, u"-out"_s, u"server.crt"_s});
}

// Each step needs the files of the steps before it: after a failure the
// rest is not tried, and the first failure is the one reported.
void ServerCertificates::openssl(const QString& dir, const QStringList& arguments)
{
    if (!m_error.isEmpty())
        return;
    QProcess process;
    process.setWorkingDirectory(dir);
    process.start(u"openssl"_s, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        m_error = u"openssl "_s + arguments.join(u' ') + u": "_s +
                  QString::fromUtf8(process.readAllStandardError());
}

void ServerCertificates::makeAuthority(const QString& dir, const QString& name)
{
    openssl(dir,
            {u"req"_s, u"-x509"_s, u"-newkey"_s, u"ec"_s, u"-pkeyopt"_s,
             u"ec_paramgen_curve:prime256v1"_s, u"-nodes"_s, u"-days"_s, u"2"_s, u"-subj"_s,
             u"/CN=%1"_s.arg(name), u"-keyout"_s, name + u".key"_s, u"-out"_s, name + u".crt"_s});
}

ServerRunner::ServerRunner(const QString& dir, const ServedDatabase& database,
                           const ServerCertificates& certificates, const ServerLimits& limits,
                           const QString& host, const QStringList& plainText)
    : m_process(std::make_unique<QProcess>())
{
    // The engines differ in who checks the clerk: for PostgreSQL the file holds the password of
    // the server's own connection, for SQLite it lists the users admitted.
    QString databaseKeys = u"uri=%1\n"_s.arg(quoted(database.alias));
    if (database.postgreSql) {
        const QString password = dir + u"/database-password"_s;
        if (!write(password, database.databasePassword + u'\n')) {
            m_log = u"cannot write "_s + password;
            return;
        }
        databaseKeys += u"password_file=database-password\n"_s;
    } else {
        const QString users = dir + u"/users"_s;
        // QFile::copy does not overwrite, so `dir` must not hold a users file yet.
        if (!QFile::copy(usersFileOf(database.clerkUser, database.clerkPassword), users)) {
            m_log = u"cannot write "_s + users;
            return;
        }
        databaseKeys += u"users_file=users\n"_s;
    }
    const QString settings = dir + u"/server.ini"_s;
    // The first arg() fills %1 to %3 together; each later one fills the lowest marker left, so the
    // calls follow the numbers %4 to %10 and not the order of the text. Port 0 lets the system
    // choose a free port, which is why the address is read back from the log. Without `plainText`
    // the marker %10 becomes nothing and the plain_text key is left out.
    const bool written =
        write(settings,
              u"[server]\nlisten=%7\nworker_threads=%8\n%10"
              u"[tls]\ncertificate=%1\nkey=%2\n"
              u"[database]\n%3"
              u"[limits]\nmax_message_bytes=%4\nmax_sessions=%5\n"
              u"idle_timeout_seconds=%6\ncall_deadline_seconds=%9\n"_s
                  .arg(quoted(certificates.certificate), quoted(certificates.key), databaseKeys)
                  .arg(limits.maxMessageBytes)
                  .arg(limits.maxSessions)
                  .arg(limits.idleTimeoutSeconds)
                  .arg((QStringList{host + u":0"_s} + plainText).join(u", "_s))
                  .arg(limits.workerThreads)
                  .arg(limits.callDeadlineSeconds)
                  .arg(plainText.isEmpty() ? QString()
                                           : u"plain_text=%1\n"_s.arg(plainText.join(u", "_s))));
    if (!written) {
        m_log = u"cannot write "_s + settings;
        return;
    }

    // The announcement is read from the error output, and waitForReadyRead() watches the current
    // read channel only, so that channel is selected here.
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    m_process->setReadChannel(QProcess::StandardError);
    // A server dies with the program that started it, even one that aborts.
    m_process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    m_process->start(QStringLiteral(MORVAT_SERVER), {u"--config"_s, settings});
    static const QRegularExpression listening(uR"(escuchando en ([^\n]+)\n)"_s);
    QElapsedTimer clock;
    clock.start();
    // Waits in slices of 100 ms, so that a server that ends early, say over a bad setting, stops
    // the loop at once and not after the full time.
    while (clock.elapsed() < kStartMs && m_address.isEmpty()) {
        if (!m_process->waitForReadyRead(100) && m_process->state() != QProcess::Running)
            break;
        // Matches against the whole log so far, so a line that arrives in two pieces is still
        // found; the pattern's final newline keeps half a line from matching. "a:1, b:2" gives two
        // listeners, and "a:1" becomes the address.
        if (const auto match = listening.match(log()); match.hasMatch()) {
            m_listeners = match.captured(1).split(u", "_s);
            m_address = m_listeners.first();
        }
    }
}

ServerRunner::~ServerRunner()
{
    kill();
}

void ServerRunner::kill()
{
    // Makes a second call harmless, as when a test kills the server and the destructor runs later.
    if (m_process->state() == QProcess::NotRunning)
        return;
    m_process->kill();
    // Waits until the process is really gone, so its state is settled when the caller goes on.
    m_process->waitForFinished(10000);
}

int ServerRunner::terminate(int waitMs)
{
    ::kill(static_cast<pid_t>(m_process->processId()), SIGTERM);
    // A server that the signal ended outright, without an exit of its own, is not a NormalExit and
    // also gives -1. After a timeout it still runs, and the destructor kills it.
    if (!m_process->waitForFinished(waitMs) || m_process->exitStatus() != QProcess::NormalExit)
        return -1;
    return m_process->exitCode();
}

// Returns once 50 ms pass with no new output. Reading empties the pipe, so the text is added to
// m_log and each call answers everything since the start.
QString ServerRunner::log()
{
    // What the server wrote may still wait in the pipe.
    while (m_process->waitForReadyRead(50))
        m_log += QString::fromUtf8(m_process->readAllStandardError());
    // The loop reads only after new output arrives; this takes what an earlier wait had already
    // buffered.
    m_log += QString::fromUtf8(m_process->readAllStandardError());
    return m_log;
}

}  // namespace morvat::testing
