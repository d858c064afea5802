#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace appserver {

// Inserts many rows into one table with multi-row INSERT statements prepared
// once, so that a bulk load costs one statement per batch instead of one per
// row (on PostgreSQL one round trip per batch). Values are always bound.
// Rows are sent when a batch is full and by flush(); a failure raises
// rtl::EDatabaseError and the rows of the failed batch are dropped. Batches of
// different tables go out in no particular order, so a bulk load into tables
// with foreign keys defers their checks to the commit.
class BatchInsert {
public:
    BatchInsert(QSqlDatabase db, const QString& table, const QStringList& columns);

    // One value per column, in the order of the columns; a null QVariant is NULL.
    void add(std::initializer_list<QVariant> row);
    void flush();

    qint64 rowCount() const { return m_rows; }

private:
    QString statement(int rows) const;
    void send(QSqlQuery& query, int rows);

    QSqlDatabase m_db;
    QString m_table;
    QStringList m_columns;
    int m_batchRows;
    // Kept until the object goes: on PostgreSQL a statement freed inside a
    // failed transaction cannot be released, so the owner rolls back first.
    std::optional<QSqlQuery> m_full;
    std::optional<QSqlQuery> m_tail;
    QVariantList m_pending;
    qint64 m_rows = 0;
};

}  // namespace appserver
