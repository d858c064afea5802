#pragma once

#include <QString>
#include <QStringList>

// The clerks a server on a SQLite database lets in: a text file of
// "user:hash" lines, the hash libsodium's crypto_pwhash_str (argon2id, salted)
// of the user's password, so the file never holds a password. Empty lines and
// lines starting with "#" are skipped.
namespace server::access {

// Whether `password` is `user`'s in the users file `path`; false for a user
// the file does not hold, after as long a check as for one it holds, so the
// answer's time does not tell which users exist. Raises rtl::Exception,
// naming the file (and the line), when it cannot be read or a line is not
// "user:hash".
bool checkUser(const QString& path, const QString& user, const QString& password);

// The users the users file `path` holds, in its order. Raises what
// checkUser() raises for the file.
QStringList usersIn(const QString& path);

// Adds `user` with (the hash of) `password` to the users file `path`, or
// replaces the user's hash when the file holds the user; a missing file is
// created, readable by its owner only. The file is written whole beside the
// old one and renamed over it, so a failure leaves the old file as it was.
// Raises rtl::Exception for a name that cannot be a user's (empty, with ":",
// blanks or control characters), an empty password, and a file that cannot
// be read or written.
void addUser(const QString& path, const QString& user, const QString& password);

// addUser() with the password of the session's own sources
// (session::sessionPassword(): MORVAT_PASSWORD_FILE, MORVAT_PASSWORD or a
// prompt on the terminal), never a command line's: what
// "morvat-server --add-user NAME --users FILE" runs.
void addUserWithSessionPassword(const QString& path, const QString& user);

// Overwrites the characters of `secret` before it is emptied, so the memory
// it leaves does not hold them (copies made before are not reached).
void wipe(QString& secret);
void wipe(QByteArray& secret);

}  // namespace server::access
