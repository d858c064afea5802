#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>

#include "db/SqlTokens.h"

// Small statement helpers of the application server over Qt SQL. Every
// failure raises rtl::EDatabaseError with a Spanish message that carries the
// driver's text (in Spanish for the end of a bounded wait) and the start of
// the statement, never a bound value.
namespace appserver {

// The engines the server runs on are the ones the statement scanner reads.
using Dialect = db::SqlEngine;

// The engine behind an open connection. Raises EDatabaseError for a driver
// other than QSQLITE and QPSQL.
Dialect dialectOf(const QSqlDatabase& db);

// Runs one statement without parameters.
void execute(const QSqlDatabase& db, const QString& statement);
// A forward-only query prepared on `db`.
QSqlQuery prepare(const QSqlDatabase& db, const QString& statement);
// Runs a prepared query with the values bound to it.
void execute(QSqlQuery& query);

// The ends of a bounded wait (direct/PgSessionLimits.h): a lock another
// session held past lock_timeout, a statement that ran past
// statement_timeout or was cancelled (on SQLite, interrupted).
enum class WaitLimit { None, Lock, Statement };
WaitLimit waitLimitOf(const QSqlError& error);
// The driver's account of a failure, in Spanish when it ends a bounded wait.
QString failureText(const QSqlError& error);

// True when the current schema (PostgreSQL) or the database file (SQLite)
// holds a table of that name, letter case ignored.
bool tableExists(const QSqlDatabase& db, QStringView table);

// A write transaction that rolls back unless committed. On SQLite it takes the
// write lock at once (BEGIN IMMEDIATE), so a reader that decides what to write
// cannot be overtaken by another writer between its read and its write.
class Transaction {
public:
    explicit Transaction(QSqlDatabase db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();

private:
    QSqlDatabase m_db;
    bool m_open = true;
};

}  // namespace appserver
