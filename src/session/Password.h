#pragma once

#include <QString>

#include "direct/ConnectionSpec.h"

namespace session {

// Who a program's session logs in as, and with what password.
struct SessionLogin {
    QString user;
    QString password;
};

// The login of every program to the database of `alias` (morvat-host,
// morvat-pvaca, morvat-seed): the user is `user` (the --user option) when
// it is not empty, else the user of a postgresql:// alias, else loginName();
// the password comes from sessionPassword(), never from the alias. Raises
// rtl::Exception for an alias that carries a password, an alias that does
// not read, and when no user results (the message names --user and
// MORVAT_USER). The password is returned and shown nowhere.
SessionLogin logIn(const QString& alias, const QString& server, const QString& user,
                   bool interactive);

// The session's password. MORVAT_PASSWORD when it is set: read once, its
// value overwritten in the process's environment block (which
// /proc/PID/environ shows for the whole run) and the variable removed, so
// that neither other users' tools nor programs started later see it. Else
// the first line of the file MORVAT_PASSWORD_FILE names, refused
// (rtl::Exception) when the file's group or others have any access to it.
// Otherwise, when the database asks for a login (`needsLogin`), a prompt:
// on the terminal without echo when standard input is one, else in a dialog
// when `interactive`. Without either it is empty, and the database's own
// sources of a password apply (for PostgreSQL PGPASSWORD or ~/.pgpass).
QString sessionPassword(bool needsLogin, bool interactive, const QString& user);

// The value of the environment variable `name`, read once: overwritten in
// the process's environment block and removed, as sessionPassword() does
// with MORVAT_PASSWORD.
QString takeSecretVariable(const char* name);

// The first line of the password file `path`, refused (rtl::Exception) when
// it cannot be read or its group or others have any access to it; messages
// name the file and `setting`, where the path came from.
QString passwordFromFile(const QString& path, const QString& setting);

// The login name of whoever runs the program: MORVAT_USER, USER or LOGNAME,
// the first that is set, else the name of the effective user's account in
// the password database; empty when the account has none.
QString loginName();

// Refuses (rtl::Exception) a connection alias that carries a password (a
// postgresql:// URI with one): on a command line it shows in process lists.
void requireAliasWithoutPassword(const QString& alias);

// Where the session's database is. Refuses (rtl::EDatabaseError or
// rtl::Exception) an alias that names no database and a SQLite file that does
// not exist (opening it would create an empty database instead of the one
// meant) or has more than one name.
direct::ConnectionSpec existingDatabase(const QString& alias, const QString& server,
                                        const QString& user);

}  // namespace session
