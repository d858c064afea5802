/*
 * Runs SQL through Qt and turns a failed prepare or execution into one exception, raised by fail()
 * with the error and a shortened statement. Native error codes are sorted first, so an ended wait
 * gets its own wording instead of the driver's. The dialect, read from the driver name, picks the
 * catalogue query and how a transaction begins.
 */
#include "appserver/MNmPvaca/Sql.h"

#include <QSqlError>

#include "rtl/Exception.h"

namespace appserver {
namespace {

// Whitespace collapses before the cut: 120 characters stay whole, 121 become the first 120 plus
// three dots.
QString statementHead(const QString& statement)
{
    constexpr qsizetype kShown = 120;
    const QString line = statement.simplified();
    return line.size() <= kShown ? line : line.left(kShown) + QStringLiteral("...");
}

// SQLSTATE lock_not_available and query_canceled.
constexpr QStringView kPgLockTimeout = u"55P03";
constexpr QStringView kPgCanceled = u"57014";
// SQLITE_INTERRUPT; PostgreSQL's codes have five characters.
constexpr QStringView kSqliteInterrupted = u"9";

[[noreturn]] void fail(const QSqlError& error, const QString& statement)
{
    // Both texts go into one arg() call; chained calls would also replace a "%2" occurring inside
    // the error text.
    throw rtl::EDatabaseError(QStringLiteral("Error de base de datos: %1 (sentencia: %2)")
                                  .arg(failureText(error), statementHead(statement)));
}

}  // namespace

WaitLimit waitLimitOf(const QSqlError& error)
{
    const QString code = error.nativeErrorCode();
    if (code == kPgLockTimeout)
        return WaitLimit::Lock;
    if (code == kPgCanceled || code == kSqliteInterrupted)
        return WaitLimit::Statement;
    return WaitLimit::None;
}

QString failureText(const QSqlError& error)
{
    switch (waitLimitOf(error)) {
        case WaitLimit::Lock:
            return QStringLiteral("se agotó la espera de un bloqueo que tiene otra sesión");
        case WaitLimit::Statement:
            return QStringLiteral(
                "la sentencia superó el tiempo máximo de ejecución o fue cancelada");
        case WaitLimit::None:
            break;
    }
    return error.text().simplified();
}

Dialect dialectOf(const QSqlDatabase& db)
{
    const QString driver = db.driverName();
    if (driver == u"QSQLITE")
        return Dialect::Sqlite;
    if (driver == u"QPSQL")
        return Dialect::PostgreSql;
    throw rtl::EDatabaseError(
        QStringLiteral("El servidor de aplicaciones no admite el controlador de base de datos %1.")
            .arg(driver));
}

void execute(const QSqlDatabase& db, const QString& statement)
{
    QSqlQuery query(db);
    if (!query.exec(statement))
        fail(query.lastError(), statement);
}

QSqlQuery prepare(const QSqlDatabase& db, const QString& statement)
{
    QSqlQuery query(db);
    // Must be set before prepare(); the rows can then only be read onwards.
    query.setForwardOnly(true);
    if (!query.prepare(statement))
        fail(query.lastError(), statement);
    return query;
}

void execute(QSqlQuery& query)
{
    if (!query.exec())
        fail(query.lastError(), query.lastQuery());
}

bool tableExists(const QSqlDatabase& db, QStringView table)
{
    // PostgreSQL folds unquoted names to lower case, so GN_SESIO is stored as gn_sesio and only
    // the argument is lowered; SQLite keeps the case as created, so both sides are.
    const QString statement =
        dialectOf(db) == Dialect::Sqlite
            ? QStringLiteral(
                  "SELECT 1 FROM sqlite_master WHERE type = 'table' AND "
                  "lower(name) = lower(:name)")
            : QStringLiteral(
                  "SELECT 1 FROM information_schema.tables WHERE "
                  "table_schema = current_schema() AND table_name = lower(:name)");
    QSqlQuery query = prepare(db, statement);
    query.bindValue(QStringLiteral(":name"), table.toString());
    execute(query);
    return query.next();
}

Transaction::Transaction(QSqlDatabase db) : m_db(std::move(db))
{
    // If this throws, the destructor does not run, so no ROLLBACK is sent for a transaction that
    // never began.
    execute(m_db, dialectOf(m_db) == Dialect::Sqlite ? QStringLiteral("BEGIN IMMEDIATE")
                                                     : QStringLiteral("BEGIN"));
}

Transaction::~Transaction()
{
    // Calls exec() directly because execute() throws, and an exception leaving a destructor would
    // end the program.
    if (m_open) {
        // A failed rollback leaves nothing to repair here: the engine drops
        // an unfinished transaction when the connection closes.
        QSqlQuery(m_db).exec(QStringLiteral("ROLLBACK"));
    }
}

void Transaction::commit()
{
    execute(m_db, QStringLiteral("COMMIT"));
    // Reached only when COMMIT succeeded; after a failure the destructor still rolls back.
    m_open = false;
}

}  // namespace appserver
