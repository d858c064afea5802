#pragma once

#include <QString>

// How a failed connection is told apart from the driver's account of it
// (libpq's and SQLite's English words), the one place that knows those words:
// the connection's own message says in Spanish what was wrong, and the network
// server tells a clerk's refused login from a database it could not reach.
namespace direct {

enum class ConnectFailure {
    // The server answered and refused the login (wrong password, or a role
    // that may not log in; an unknown role reads as a wrong password there).
    LoginRefused,
    // The server was not reached, so the login could not be judged.
    Unreachable,
    // Anything else, a server wording its refusals in another language too.
    Other,
};

ConnectFailure classifyConnectFailure(const QString& driverText);

// The driver's text, after the usual reason in Spanish where one is known:
// "el servidor no respondió a tiempo (timeout expired)".
QString explainedConnectFailure(const QString& driverText);

}  // namespace direct
