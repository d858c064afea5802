#include "appserver/MNmPvaca/BatchInsert.h"

#include <algorithm>

#include "appserver/MNmPvaca/Sql.h"
#include "rtl/Exception.h"

namespace appserver {
namespace {

// Values per statement. Qt's SQLite driver finds each bound value's
// placeholder by a linear search, so the cost per value grows with the values
// of a statement; a few hundred was fastest there, and larger batches gained
// nothing on PostgreSQL, whose time goes into the server's row work.
constexpr int kValuesPerStatement = 300;

}  // namespace

BatchInsert::BatchInsert(QSqlDatabase db, const QString& table, const QStringList& columns)
    : m_db(std::move(db)),
      m_table(table),
      m_columns(columns),
      m_batchRows(std::max(1, kValuesPerStatement / static_cast<int>(columns.size())))
{
    m_pending.reserve(m_batchRows * columns.size());
}

QString BatchInsert::statement(int rows) const
{
    QStringList marks(m_columns.size(), QStringLiteral("?"));
    const QString tuple = u'(' + marks.join(u',') + u')';
    QStringList tuples(rows, tuple);
    return QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
        .arg(m_table, m_columns.join(u", "), tuples.join(u','));
}

void BatchInsert::add(std::initializer_list<QVariant> row)
{
    if (static_cast<qsizetype>(row.size()) != m_columns.size()) {
        throw rtl::EDatabaseError(
            QStringLiteral("La fila para %1 tiene %2 valores y la tabla recibe %3 columnas.")
                .arg(m_table)
                .arg(row.size())
                .arg(m_columns.size()));
    }
    m_pending.append(row);
    if (m_pending.size() == m_batchRows * m_columns.size()) {
        if (!m_full)
            m_full = prepare(m_db, statement(m_batchRows));
        send(*m_full, m_batchRows);
    }
}

void BatchInsert::flush()
{
    const int rows = static_cast<int>(m_pending.size() / m_columns.size());
    if (rows == 0)
        return;
    m_tail = prepare(m_db, statement(rows));
    send(*m_tail, rows);
}

void BatchInsert::send(QSqlQuery& query, int rows)
{
    for (qsizetype i = 0; i < m_pending.size(); ++i)
        query.bindValue(static_cast<int>(i), m_pending[i]);
    m_pending.clear();
    execute(query);
    m_rows += rows;
}

}  // namespace appserver
