#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace session {

// The options of every program that opens a session, as its command line
// gave them.
struct SessionOptions {
    QString alias;  // --db, trimmed; never empty once read
    // --server: for morvat-host and morvat-pvaca the application server,
    // host:port[,host:port...] (applicationServer()); morvat-seed, which
    // writes the database itself, reads it as the database's host.
    QString server;
    QString user;                // --user as given; empty: logIn()'s default
    std::optional<int> company;  // --company, a code companyCode() accepts
};

// Where the session's application server runs: --server, else the
// environment's MORVAT_SERVER; empty for the server in this process. A
// database host is no longer given here: the --db URI names it.
QString applicationServer(const SessionOptions& options);

// One row of a program's table of options. Its values reach `take` in the
// order typed (a switch's as an empty text); `take` refuses a value by
// raising rtl::Exception with the message the user reads.
struct Option {
    QString name;  // without the dashes
    bool takesValue = true;
    std::function<void(const QString& value)> take;
    QString missing;  // not empty: the option must be given, and this says so
    bool repeatable = false;
};

using OptionTable = QList<Option>;

// Whether a program runs without a company (morvat-host: the module starts
// with none selected) or needs one (morvat-pvaca).
enum class CompanyRule { Optional, Required };

// The rows every session program shares (--db, --server, --user, --company),
// writing into `into`, which must outlive the table.
OptionTable sessionOptions(SessionOptions& into, CompanyRule company);

// A row that keeps its value as typed in `into`, which must outlive the table.
Option textOption(const QString& name, QString& into);

// What a command line asked for.
enum class Request { Run, Help, Version };

// Reads `arguments` (the program's name first) by `table`: "--name VALUE",
// "--name=VALUE", the same with one dash, and "-h"/"--help", which answers
// Help without taking any row, and "--version", which answers Version so
// (Help when both are given). Rows take their values in the order of the
// table, so a row's checks run after those of the rows before it. Raises
// rtl::Exception, one line in Spanish, for an option the table does not
// hold, a value missing or given to a switch, an option given twice that is
// not repeatable, a missing option the table requires, an argument that is
// no option, and whatever a row refuses.
Request parseOptions(const OptionTable& table, const QStringList& arguments);

}  // namespace session
