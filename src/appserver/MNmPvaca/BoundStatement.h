#pragma once

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <functional>

// Running a statement whose values are given by ":NAME" parameters, on either
// engine: the names become the engine's placeholders and every value is
// bound, never written into the text.
namespace appserver {

// The value to bind for a parameter name, as written in the statement.
using ValueOf = std::function<QVariant(const QString& name)>;

// Values by parameter name; the names compare without regard to case. The
// function raises rtl::EDatabaseError for a name it was not given.
ValueOf valuesByName(const QHash<QString, QVariant>& values);

// Prepares `statement` on `db` and binds the value `valueOf` gives for each
// parameter (once per occurrence or once per name, as the engine's
// placeholders need). Returns the forward-only query, ready to run. Raises
// rtl::EDatabaseError with the driver's text when the statement does not
// prepare, and passes on what `valueOf` raises.
QSqlQuery prepareBound(const QSqlDatabase& db, const QString& statement, const ValueOf& valueOf);
// The same, run: raises rtl::EDatabaseError with the driver's text when the
// statement fails.
QSqlQuery runBound(const QSqlDatabase& db, const QString& statement, const ValueOf& valueOf);

}  // namespace appserver
