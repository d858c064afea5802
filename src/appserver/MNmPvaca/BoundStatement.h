#pragma once

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

// Running a statement whose values are given by ":NAME" parameters, on either
// engine: the names become the engine's placeholders and every value is
// bound, never written into the text.
namespace appserver {

// The value to bind for a parameter name, as written in the statement.
using ValueOf = std::function<QVariant(const QString& name)>;

// Values by parameter name; the names compare without regard to case. The
// function raises rtl::EDatabaseError for a name it was not given.
ValueOf valuesByName(const QHash<QString, QVariant>& values);

// A statement prepared with the engine's placeholders, to be bound and run
// any number of times; `names` gives the parameter of each placeholder, in
// binding order, and `bound` the value each placeholder holds, once bound.
struct PreparedStatement {
    QSqlQuery query;
    QStringList names;
    std::vector<std::optional<QVariant>> bound;
};
// Raises rtl::EDatabaseError with the driver's text when it does not prepare.
PreparedStatement prepareStatement(const QSqlDatabase& db, const QString& statement);
// Binds `value` to the placeholder at `index`, unless it holds that value
// (of the same type and nullness) from an earlier run: Qt SQL spends more on
// binding a value than the engine spends on using it, and a statement run
// for one row after another binds many of the same values again.
void bindValue(PreparedStatement& statement, qsizetype index, const QVariant& value);
// Binds the value `valueOf` gives for each placeholder and runs the statement;
// raises rtl::EDatabaseError with the driver's text when it fails.
void runPrepared(PreparedStatement& statement, const ValueOf& valueOf);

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
