/*
 * Turns a statement with named parameters into one with the driver's placeholders and binds the
 * values in the order of the names that direct::withPlaceholders returns. prepareStatement and
 * runPrepared serve repeated runs and remember what each placeholder holds, while prepareBound and
 * runBound serve a single run. Both paths ask a ValueOf callback for the values before executing,
 * so an exception from it means the statement has not run.
 */
#include "appserver/MNmPvaca/BoundStatement.h"

#include "appserver/MNmPvaca/Sql.h"
#include "direct/Driver.h"
#include "direct/StatementText.h"
#include "rtl/Exception.h"

namespace appserver {

ValueOf valuesByName(const QHash<QString, QVariant>& values)
{
    // Keys that differ only in case fall together here, and the one visited last in the hash's
    // unspecified order wins.
    QHash<QString, QVariant> upper;
    for (auto it = values.begin(); it != values.end(); ++it)
        upper.insert(it.key().toUpper(), it.value());
    // The map is captured by value, so the returned function outlives the caller's hash.
    return [upper](const QString& name) {
        const auto found = upper.find(name.toUpper());
        if (found == upper.end()) {
            throw rtl::EDatabaseError(
                QStringLiteral("La sentencia usa el parámetro %1, que no tiene valor.").arg(name));
        }
        return *found;
    };
}

PreparedStatement prepareStatement(const QSqlDatabase& db, const QString& statement)
{
    const direct::DriverInfo& driver = direct::driverInfo(
        dialectOf(db) == Dialect::Sqlite ? QStringLiteral("SQLITE") : QStringLiteral("PG"));
    direct::PlaceholderText text = direct::withPlaceholders(statement, driver);
    // Counted before text.names is moved from below. The slots start empty, so the first run binds
    // every placeholder.
    const auto placeholders = static_cast<std::size_t>(text.names.size());
    return {prepare(db, text.text), std::move(text.names),
            std::vector<std::optional<QVariant>>(placeholders)};
}

namespace {

// Whether Qt SQL binds the value as NULL: a null text or byte array counts,
// though the variant holding it is not null.
bool boundAsNull(const QVariant& value)
{
    switch (value.metaType().id()) {
        case QMetaType::QString:
            return value.toString().isNull();
        case QMetaType::QByteArray:
            return value.toByteArray().isNull();
        default:
            return value.isNull();
    }
}

}  // namespace

void bindValue(PreparedStatement& statement, qsizetype index, const QVariant& value)
{
    std::optional<QVariant>& held = statement.bound[static_cast<std::size_t>(index)];
    // A null QString equals an empty one under ==, so without the nullness test a NULL could stay
    // bound where the empty text is wanted.
    if (held && held->metaType() == value.metaType() && boundAsNull(*held) == boundAsNull(value) &&
        *held == value)
        return;
    statement.query.bindValue(static_cast<int>(index), value);
    held = value;
}

void runPrepared(PreparedStatement& statement, const ValueOf& valueOf)
{
    for (qsizetype i = 0; i < statement.names.size(); ++i)
        bindValue(statement, i, valueOf(statement.names[i]));
    execute(statement.query);
}

QSqlQuery prepareBound(const QSqlDatabase& db, const QString& statement, const ValueOf& valueOf)
{
    PreparedStatement prepared = prepareStatement(db, statement);
    for (const QString& name : prepared.names)
        prepared.query.addBindValue(valueOf(name));
    // A member of a local object is not moved implicitly, so the move is spelled out.
    return std::move(prepared.query);
}

QSqlQuery runBound(const QSqlDatabase& db, const QString& statement, const ValueOf& valueOf)
{
    QSqlQuery query = prepareBound(db, statement, valueOf);
    execute(query);
    return query;
}

}  // namespace appserver
