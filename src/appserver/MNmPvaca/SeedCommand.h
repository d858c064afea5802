#pragma once

#include <QStringList>
#include <QTextStream>

namespace appserver {

// The morvat-seed command, apart from main() so that it can be tested:
//
//   morvat-seed --db PATH_OR_URI [--server HOST[:PORT]] [--user USER]
//               --companies N --contracts N [--seed N] [--as-of YYYY-MM-DD]
//   morvat-seed --db PATH_OR_URI [--server HOST[:PORT]] [--user USER]
//               --holidays FILE.ics --company N --calendar C[,C...]
//
// The first form writes the demo data into an empty database; the second
// marks the holidays of an iCalendar file in a company's calendars of an
// existing one (HolidayImport.h) and says how many days changed. The
// session's options (--db, --server, --user, --company) are read and checked
// as every session program reads them (session/SessionOptions.h). --db takes
// a connection alias (see direct::ConnectionSpec): a SQLite path or
// "sqlite:PATH", a postgresql:// URI without a password or a PostgreSQL
// database name on the server of --server. PostgreSQL logs in as the other programs do
// (session::logIn()): the user of --user, of the URI or the session's; the password from
// MORVAT_PASSWORD_FILE, MORVAT_PASSWORD or the terminal, else libpq's own
// sources (PGPASSWORD, ~/.pgpass).
// `arguments` leaves out the program name. The summary goes to `out`, errors
// and usage to `err`; no text written contains a password. Returns the exit
// status: 0 written, 1 the database could not be opened or written or the
// holiday file was refused (nothing was written), 2 bad arguments (the
// database was not touched).
int runSeedCommand(const QStringList& arguments, QTextStream& out, QTextStream& err);

}  // namespace appserver
