#pragma once

#include <QString>

#include "direct/ConnectionSpec.h"

namespace host {

// The session's password. MORVAT_PASSWORD when it is set (and then removed
// from the environment, so that no program started later inherits it);
// otherwise, when the database asks for a login (`needsLogin`), a prompt:
// on the terminal without echo when standard input is one, else in a dialog
// when `interactive`. Without either it is empty, and the database's own
// sources of a password apply (for PostgreSQL PGPASSWORD or ~/.pgpass).
// The text is returned and shown nowhere.
QString SessionPassword(bool needsLogin, bool interactive, const QString& user);

// The login name of whoever runs the program: MORVAT_USER, USER or LOGNAME,
// the first that is set; empty when none is.
QString LoginName();

// Whether a connection alias carries a password (a postgresql:// URI with
// one), which a command line must refuse: it would show in process lists.
bool AliasCarriesPassword(const QString& alias);

// Where the session's database is. Refuses (rtl::EDatabaseError or
// rtl::Exception) an alias that names no database and a SQLite file that does
// not exist: opening it would create an empty database instead of the one
// meant.
direct::ConnectionSpec ExistingDatabase(const QString& alias, const QString& server,
                                        const QString& user);

}  // namespace host
