/*
 * Finds out who a session logs in as and obtains the password. logIn() refuses an alias that
 * carries a password, settles the user and then calls sessionPassword(), which tries the
 * environment variable, the password file, the terminal and a dialog, in that order. The first
 * source that applies ends the search, even when what it yields is empty. A password taken from
 * the environment is overwritten there, so a second call does not find it again.
 */
#include "session/Password.h"

#include <QFile>
#include <QInputDialog>
#include <QLineEdit>
#include <QTextStream>
#include <QUrl>

#include <cstdio>
#include <cstring>

#include <pwd.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "rtl/Exception.h"

namespace session {

namespace {

constexpr const char* kVariable = "MORVAT_PASSWORD";
constexpr const char* kFileVariable = "MORVAT_PASSWORD_FILE";
// A password is one line; a longer file is no password file.
constexpr qint64 kMaxPasswordLine = 64 * 1024;

QString promptText(const QString& user)
{
    return QStringLiteral("Contraseña de %1: ").arg(user);
}

QString fromTerminal(const QString& user)
{
    // The prompt goes to standard error, so it does not mix with what the program writes to
    // standard output.
    QTextStream out(stderr);
    out << promptText(user) << Qt::flush;
    termios saved{};
    // Fails when standard input is no terminal; the line is then read without touching any
    // settings, and there are none to restore.
    const bool quiet = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (quiet) {
        termios silent = saved;
        silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // TCSAFLUSH also discards input typed but not yet read, so keys pressed before the prompt
        // do not become part of the password.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
    }
    const QString line = QTextStream(stdin).readLine();
    if (quiet)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    // With echo off the user's Enter does not show, so the line is ended here.
    out << '\n' << Qt::flush;
    return line;
}

// unsetenv only drops the entries from `environ`: the strings stay where
// they are, and those of the initial environment are what /proc/PID/environ
// shows to the user's other processes for as long as this one runs.
void wipeFromEnvironment(const char* name)
{
    const std::size_t length = std::strlen(name);
    for (char** entry = environ; entry && *entry; ++entry) {
        // The "=" must follow the name directly: MORVAT_PASSWORD is 15 characters long, and in a
        // MORVAT_PASSWORD_FILE entry the character at index 15 is "_", so that entry is left
        // alone.
        if (std::strncmp(*entry, name, length) == 0 && (*entry)[length] == '=') {
            char* value = *entry + length + 1;
            explicit_bzero(value, std::strlen(value));
        }
    }
    // Comes after the overwriting: once the entry is dropped, the loop could no longer reach the
    // string through `environ`.
    qunsetenv(name);
}

}  // namespace

QString takeSecretVariable(const char* name)
{
    // A converted copy of the value, so it has to be taken before the original is zeroed.
    const QString secret = qEnvironmentVariable(name);
    wipeFromEnvironment(name);
    return secret;
}

QString passwordFromFile(const QString& path, const QString& setting)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw rtl::Exception(QStringLiteral("No se pudo leer el archivo de contraseña %1 (%2): %3.")
                                 .arg(path, setting, file.errorString()));
    }
    // The mode of the file opened, not of whatever the path names later.
    struct stat status {};
    // Any bit for the group or others refuses the file: 0640 leaves 040 and is refused, 0600
    // leaves 0 and passes. A failing fstat() refuses it too.
    if (fstat(file.handle(), &status) != 0 || (status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        throw rtl::Exception(
            QStringLiteral("El archivo de contraseña %1 no es privado (permisos %2): su grupo u "
                           "otros usuarios tienen acceso a él; déjelo solo para su dueño con "
                           "chmod 600 %1.")
                .arg(path, QString::number(status.st_mode & 07777, 8)));
    }
    // Removes one line ending, "\n" before "\r", so "abc\r\n" and "abc\n" both give "abc". Blanks
    // are kept as part of the password, and an empty file gives an empty one.
    QByteArray line = file.readLine(kMaxPasswordLine);
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

SessionLogin logIn(const QString& alias, const QString& server, const QString& user,
                   bool interactive)
{
    requireAliasWithoutPassword(alias);
    const direct::ConnectionSpec spec = direct::ConnectionSpec::parse(alias, server);
    SessionLogin login;
    // Settled before the password is asked for, because the prompt names the user.
    login.user = !user.isEmpty()              ? user
                 : !spec.userName().isEmpty() ? spec.userName()
                                              : loginName();
    if (login.user.trimmed().isEmpty()) {
        throw rtl::Exception(QStringLiteral(
            "No se indicó el usuario de la sesión: indíquelo con --user o con MORVAT_USER."));
    }
    // Only PostgreSQL counts as needing a login. For another driver a password from the
    // environment or the file is still returned, but nobody is prompted.
    login.password = sessionPassword(spec.driver() == direct::ConnectionSpec::Driver::PostgreSql,
                                     interactive, login.user);
    return login;
}

QString sessionPassword(bool needsLogin, bool interactive, const QString& user)
{
    // Tests for being set, not for having text: MORVAT_PASSWORD set to nothing ends the search
    // with an empty password, while an empty MORVAT_PASSWORD_FILE is passed over.
    if (qEnvironmentVariableIsSet(kVariable))
        return takeSecretVariable(kVariable);
    if (const QString file = qEnvironmentVariable(kFileVariable); !file.isEmpty())
        return passwordFromFile(file, QString::fromLatin1(kFileVariable));
    if (!needsLogin)
        return {};
    if (isatty(STDIN_FILENO))
        return fromTerminal(user);
    // Reached only without a terminal. Cancelling the dialog gives an empty text, which callers
    // cannot tell from having no password.
    if (interactive) {
        return QInputDialog::getText(nullptr, QStringLiteral("Morvat"), promptText(user),
                                     QLineEdit::Password);
    }
    return {};
}

QString loginName()
{
    for (const char* variable : {"MORVAT_USER", "USER", "LOGNAME"}) {
        // A variable holding only blanks counts as unset, and the next one is tried.
        const QString value = qEnvironmentVariable(variable).trimmed();
        if (!value.isEmpty())
            return value;
    }
    // Containers, CI jobs and service shells often start without USER and
    // LOGNAME; the account itself still has a name.
    if (const passwd* account = getpwuid(geteuid()))
        return QString::fromLocal8Bit(account->pw_name);
    return {};
}

void requireAliasWithoutPassword(const QString& alias)
{
    const QUrl url(alias);
    const QString scheme = url.scheme().toLower();
    if ((scheme == u"postgresql" || scheme == u"postgres") && !url.password().isEmpty()) {
        throw rtl::Exception(QStringLiteral(
            "La contraseña no se acepta en la línea de órdenes; quítela de --db y use "
            "MORVAT_PASSWORD_FILE o MORVAT_PASSWORD."));
    }
}

direct::ConnectionSpec existingDatabase(const QString& alias, const QString& server,
                                        const QString& user)
{
    const direct::ConnectionSpec spec = direct::ConnectionSpec::parse(alias, server, user);
    spec.requireExistingFile();
    return spec;
}

}  // namespace session
