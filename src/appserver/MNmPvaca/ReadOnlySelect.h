#pragma once

#include <QString>
#include <QStringView>

#include "db/SqlTokens.h"

// The check of a client's own statement before the provider that accepts one
// runs it. It reads the text the way the engine tokenises it (quoted texts
// and identifiers, comments: db/SqlTokens.h) and accepts exactly one SELECT,
// or WITH ... SELECT, that writes nothing, locks nothing and creates nothing.
//
// The text check exists to give the client a clear message; what keeps the
// database unchanged is the engine's own read-only mode, under which the
// provider runs the statement in any case. Where the check and an engine
// could read a text differently, the check refuses: every token with an
// SqlDoubt, such as a "$" outside a name (PostgreSQL's dollar quoting), an
// escaped E'...' text, a nested or unterminated comment, an unterminated
// quote.
namespace appserver {

// Why the text is not one read-only SELECT, in Spanish, or an empty text
// when it is one.
QString readOnlySelectProblem(QStringView statement, db::SqlEngine engine);

// True when the text is one read-only SELECT whose every parenthesis after a
// name opens a list, a subquery or a call of a built-in function that reads
// its arguments and nothing else (COUNT, MAX, COALESCE, ...). Running it can
// change nothing in the database and nothing in the session either (no
// set_config, no advisory lock, no function of the installation's own), so
// it may run without a transaction of its own on a connection whose every
// transaction is read-only: there is nothing a rollback would have to undo.
bool isPlainSelect(QStringView statement, db::SqlEngine engine);

// Raises rtl::EDatabaseError "La sentencia del proveedor PROVIDER debe ser una
// sola consulta SELECT de sólo lectura: PROBLEM" when there is a problem.
void checkReadOnlySelect(QStringView statement, db::SqlEngine engine, QStringView provider);

}  // namespace appserver
