#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include "db/DataPacket.h"
#include "db/DataSet.h"
#include "db/FieldDef.h"
#include "db/Params.h"

namespace direct {

class Database;

// A statement run on a direct connection: a dataset over its result (open())
// or a command (execSQL()).
//
// The statement is a list of lines, joined with line breaks. Its conditional
// sections are resolved for the connection's driver name before anything
// else (see StatementText.h): "{IF MSSQL} ... {ELSE} ... {FI}". The
// parameters are the ":NAME" names of the resolved text, in order of first
// appearance; changing the lines or the connection closes the query and
// re-derives them, keeping type and value of the names that stay. Without a
// connection no section's driver matches.
//
// Values are always bound, never written into the statement: each parameter
// is converted to its data type (Unknown: by its value) and a Null parameter
// binds a null. Dates travel as the connection's driver stores them.
//
// Result fields: persistent fields declared on the query before it opens are
// its only fields and type their columns (a Date field over a double column
// gives Date values). Without them every column becomes a field, typed by
// columnDefs() where it names the column, else from the driver and the
// connection's map rules.
//
// A closed connection is opened by open() and execSQL(). Failures raise
// rtl::EDatabaseError naming the query (its objectName()) and the driver's
// text; the query then stays closed.
class Query : public db::DataSet {
    Q_OBJECT

public:
    explicit Query(QObject* owner = nullptr);
    ~Query() override;

    // Not owned; a destroyed connection reads as none.
    Database* connection() const { return m_connection; }
    void setConnection(Database* connection);

    // ---- statement lines
    const QStringList& sql() const { return m_sql; }
    void setSql(const QStringList& lines);
    void clearSql() { setSql({}); }
    void addSql(const QString& line);
    // The lines joined with "\n".
    QString sqlText() const { return m_sql.join(u'\n'); }
    // The statement with its sections resolved for the connection's driver:
    // what the server is given, before placeholders replace the parameters.
    // Raises for malformed sections.
    QString resolvedSql() const;

    // Definitions of result columns by name (letter case ignored) for the
    // fields the query makes itself: how a day count kept in a double column
    // becomes a Date field without declaring every field.
    const QList<db::FieldDef>& columnDefs() const { return m_columnDefs; }
    void setColumnDefs(const QList<db::FieldDef>& defs) { m_columnDefs = defs; }

    db::Params& params() { return m_params; }
    const db::Params& params() const { return m_params; }
    // Raises EDatabaseError "Parámetro 'NAME' no encontrado".
    db::Param& paramByName(const QString& name) { return m_params.paramByName(name); }

    // Runs the statement as a command. Returns the rows it changed (-1 when
    // the driver cannot tell). The dataset's own rows and state are untouched.
    int execSQL();
    // The rows changed by the last execSQL().
    int rowsAffected() const { return m_rowsAffected; }

    // ---- cached updates: rows appended to the open result (typically of a
    // "WHERE 1 = 0" statement that opens empty) are held in the dataset and
    // written to updateTable() in a batch by applyUpdates().
    bool cachedUpdates() const { return m_cachedUpdates; }
    void setCachedUpdates(bool on) { m_cachedUpdates = on; }
    // The table rows are written to: as set, or the first name after FROM
    // in the resolved statement. Raises when there is none or it is no plain
    // identifier.
    QString updateTable() const;
    void setUpdateTable(const QString& table) { m_updateTable = table; }
    // Rows held and not yet written.
    int pendingCount() const { return m_cachedUpdates ? recordCount() : 0; }
    // Inserts every held row, each on its own (one that fails does not stop
    // the others), with the values of its data fields that are not
    // read-only (a read-only field is one the server fills, such as an
    // identity). A row written leaves the dataset; a row that fails stays,
    // to be sent again by the next call. Returns the number that failed;
    // their messages are in applyErrors(). Raises when cached updates are
    // off or the query is closed.
    int applyUpdates();
    const QStringList& applyErrors() const { return m_applyErrors; }

protected:
    db::DataPacket fetchPacket() override;

private:
    void statementChanged();
    Database& readyConnection() const;
    // Prepares, binds and executes the statement; raises naming the query.
    QSqlQuery run(Database& connection);
    QString driverName() const;
    // Inserts the current row into `table`; raises the statement's failure.
    void insertCurrentRow(Database& connection, const QString& table);

    QPointer<Database> m_connection;
    QStringList m_sql;
    db::Params m_params;
    QList<db::FieldDef> m_columnDefs;
    int m_rowsAffected = -1;
    bool m_cachedUpdates = false;
    QString m_updateTable;
    QStringList m_applyErrors;
};

}  // namespace direct
