/*
 * Works out who logs in and with which password, and checks the database alias. SessionPassword
 * tries the environment, then the terminal, then a dialog, and stops at the first that applies,
 * even if its answer is empty. Both prompts share one text.
 */
#include "host/Password.h"

#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QTextStream>
#include <QUrl>

#include <cstdio>

#include <termios.h>
#include <unistd.h>

#include "rtl/Exception.h"

namespace host {

namespace {

constexpr const char* kVariable = "MORVAT_PASSWORD";

QString promptText(const QString& user)
{
    return QStringLiteral("Contraseña de %1: ").arg(user);
}

QString fromTerminal(const QString& user)
{
    // The prompt goes to standard error, which keeps standard output free of it.
    QTextStream out(stderr);
    out << promptText(user) << Qt::flush;
    termios saved{};
    // When the terminal's settings cannot be read they are left alone, and the line is read with
    // whatever echo is in force.
    const bool quiet = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (quiet) {
        termios silent = saved;
        silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
    }
    const QString line = QTextStream(stdin).readLine();
    if (quiet)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    // With echo off the user's Enter does not show, so the line is ended here.
    out << '\n' << Qt::flush;
    return line;
}

}  // namespace

QString SessionPassword(bool needsLogin, bool interactive, const QString& user)
{
    if (qEnvironmentVariableIsSet(kVariable)) {
        // Copied before the variable is removed. A variable that is set but empty also counts: it
        // gives an empty password and no prompt.
        const QString password = qEnvironmentVariable(kVariable);
        qunsetenv(kVariable);
        return password;
    }
    if (!needsLogin)
        return {};
    if (isatty(STDIN_FILENO))
        return fromTerminal(user);
    if (interactive) {
        return QInputDialog::getText(nullptr, QStringLiteral("Morvat"), promptText(user),
                                     QLineEdit::Password);
    }
    return {};
}

QString LoginName()
{
    for (const char* variable : {"MORVAT_USER", "USER", "LOGNAME"}) {
        const QString value = qEnvironmentVariable(variable).trimmed();
        // A variable holding only blanks is passed over like an unset one.
        if (!value.isEmpty())
            return value;
    }
    return {};
}

bool AliasCarriesPassword(const QString& alias)
{
    const QUrl url(alias);
    const QString scheme = url.scheme().toLower();
    // A URI whose password part is empty counts as carrying none, as does an alias with another
    // scheme.
    return (scheme == u"postgresql" || scheme == u"postgres") && !url.password().isEmpty();
}

direct::ConnectionSpec ExistingDatabase(const QString& alias, const QString& server,
                                        const QString& user)
{
    const direct::ConnectionSpec spec = direct::ConnectionSpec::parse(alias, server, user);
    // Only SQLite names a local file that can be looked for here. isFile() also turns down a
    // directory.
    if (spec.driver() == direct::ConnectionSpec::Driver::Sqlite &&
        !QFileInfo(spec.databaseName()).isFile()) {
        throw rtl::Exception(
            QStringLiteral("No existe la base de datos %1 (créela con morvat-seed).")
                .arg(spec.databaseName()));
    }
    return spec;
}

}  // namespace host
