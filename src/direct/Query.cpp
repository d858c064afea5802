/*
 * Runs one parameterised statement, either as a command or to fill the dataset, and writes rows
 * held in the dataset back as single INSERTs. Both ways of running go through run(), which
 * resolves the sections, re-derives the parameters, swaps them for the driver's placeholders and
 * binds the values by position. A change of lines or connection closes the dataset first, so its
 * rows always belong to the current statement. Driver errors pass through the connection's
 * scrubbed() before they reach a message.
 */
#include "direct/Query.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariantList>

#include "db/Field.h"
#include "db/SqlTokens.h"
#include "db/StatementParams.h"
#include "direct/Database.h"
#include "direct/Messages.h"
#include "direct/ResultPacket.h"
#include "direct/SqlValue.h"
#include "direct/StatementText.h"
#include "rtl/Exception.h"

namespace direct {
namespace {

QString nameOf(const QObject& object)
{
    return object.objectName().isEmpty() ? QStringLiteral("Consulta") : object.objectName();
}

bool isBlank(const db::SqlToken& token)
{
    return token.kind == db::SqlTokenKind::Space || token.kind == db::SqlTokenKind::LineComment ||
           token.kind == db::SqlTokenKind::BlockComment;
}

// The unquoted name (words, digits and points with nothing between them)
// after the first FROM that has one, or an empty text.
QString tableAfterFrom(QStringView text, db::SqlEngine engine)
{
    // For "FROM dbo.T1 WHERE", FROM sets afterFrom, the blank is skipped, "dbo" sets nameStart,
    // and the blank after "T1" ends the name "dbo.T1". In "FROM (SELECT A FROM T2)" the
    // parenthesis clears afterFrom, so the search goes on to the inner FROM and gives "T2".
    bool afterFrom = false;
    qsizetype nameStart = -1;
    for (const db::SqlToken& token : db::SqlTokens(text, engine)) {
        const QStringView part = token.in(text);
        const bool namePart = token.kind == db::SqlTokenKind::Word ||
                              token.kind == db::SqlTokenKind::Number || part == u".";
        if (nameStart >= 0 && !namePart)
            return text.sliced(nameStart, token.offset - nameStart).toString();
        if (nameStart >= 0 || (afterFrom && isBlank(token)))
            continue;
        if (afterFrom && namePart)
            nameStart = token.offset;
        else
            afterFrom = token.kind == db::SqlTokenKind::Word &&
                        part.compare(u"FROM", Qt::CaseInsensitive) == 0;
    }
    // Reached with a name only when it runs to the very end of the text, where no later token
    // could close it.
    return nameStart < 0 ? QString() : text.sliced(nameStart).toString();
}

}  // namespace

Query::Query(QObject* owner) : db::DataSet(owner) {}

Query::~Query() = default;

void Query::setConnection(Database* connection)
{
    if (connection == m_connection)
        return;
    // Closed while the old connection is still set, before the parameters are derived anew for the
    // other driver.
    close();
    m_connection = connection;
    statementChanged();
}

void Query::setSql(const QStringList& lines)
{
    if (lines == m_sql)
        return;
    close();
    m_sql = lines;
    statementChanged();
}

void Query::addSql(const QString& line)
{
    setSql(m_sql + QStringList{line});
}

QString Query::driverName() const
{
    return m_connection ? m_connection->driverName() : QString();
}

QString Query::resolvedSql() const
{
    return resolveSections(sqlText(), driverName());
}

void Query::statementChanged()
{
    // A statement built line by line has open sections until its last line
    // arrives; meanwhile every parameter of the text is offered, and the
    // malformed text is reported when it runs.
    QString text;
    try {
        text = resolvedSql();
    } catch (const rtl::EDatabaseError&) {
        // Without this fallback, addSql() would raise at an "{IF ...}" line whose "{FI}" is still
        // to come.
        text = sqlText();
    }
    m_params.assignNames(db::statementParamNames(text, sqlEngineOf(driverName())));
}

Database& Query::readyConnection() const
{
    if (!m_connection)
        throw rtl::EDatabaseError(messages::noConnection(nameOf(*this)));
    m_connection->open();
    return *m_connection;
}

QSqlQuery Query::run(Database& connection)
{
    const DriverInfo& driver = connection.driver();
    const QString resolved = resolveSections(sqlText(), connection.driverName());
    // The driver name may have changed since the statement was set.
    m_params.assignNames(db::statementParamNames(resolved, driver.engine));
    const PlaceholderText statement = withPlaceholders(resolved, driver);

    QSqlQuery query(connection.sqlDatabase());
    // The rows are read once, from first to last, so the driver need not keep those already
    // passed.
    query.setForwardOnly(true);
    // The message shows the resolved text with its ":NAME" parameters, so bound values are not
    // written into it.
    const auto fail = [&] {
        throw rtl::EDatabaseError(messages::statementFailed(
            nameOf(*this), connection.scrubbed(query.lastError().text()), resolved));
    };
    if (!query.prepare(statement.text))
        fail();
    // addBindValue() binds by position, so the values must follow the order of statement.names,
    // not that of m_params.
    for (const QString& name : statement.names) {
        const db::Param& param = m_params.paramByName(name);
        query.addBindValue(toSqlValue(param.value(), param.dataType(), driver.dates));
    }
    if (!query.exec())
        fail();
    return query;
}

int Query::execSQL()
{
    QSqlQuery query = run(readyConnection());
    // Set only after a run that succeeded; when run() raises, rowsAffected() still gives the
    // earlier count.
    m_rowsAffected = query.numRowsAffected();
    return m_rowsAffected;
}

QString Query::updateTable() const
{
    if (!m_updateTable.isEmpty())
        return checkedIdentifier(m_updateTable);
    // The resolved text is searched, so a FROM in a section for another driver is not found.
    const QString table = tableAfterFrom(resolvedSql(), sqlEngineOf(driverName()));
    if (table.isEmpty())
        throw rtl::EDatabaseError(messages::noUpdateTable(nameOf(*this)));
    return checkedIdentifier(table);
}

int Query::applyUpdates()
{
    if (!m_cachedUpdates)
        throw rtl::EDatabaseError(messages::noCachedUpdates(nameOf(*this)));
    checkActive();
    checkBrowseMode();
    // The table and the connection are settled before the first row, so a failure here raises with
    // every row still held and the earlier applyErrors() unchanged.
    const QString table = updateTable();
    Database& connection = readyConnection();
    m_applyErrors.clear();
    // In their order: a written row leaves, and the next one takes its place.
    int position = 0;
    // With rows A, B and C where B fails: A is written and leaves, B moves to position 0, fails
    // and stays, position becomes 1, and C is written from there. The result is 1 and B is the
    // only row left.
    while (position < recordCount()) {
        moveTo(position);
        try {
            insertCurrentRow(connection, table);
            deleteRecord();
        } catch (const rtl::Exception& error) {
            m_applyErrors.append(error.message());
            ++position;
        }
    }
    if (!isEmpty())
        first();
    return static_cast<int>(m_applyErrors.size());
}

void Query::insertCurrentRow(Database& connection, const QString& table)
{
    const DateStorage dates = connection.driver().dates;
    QStringList columns;
    QStringList placeholders;
    QSqlQuery insert(connection.sqlDatabase());
    QVariantList values;
    for (const db::Field* field : fields()) {
        if (field->fieldKind() != db::FieldKind::Data || field->readOnly())
            continue;
        // Names cannot be bound as values, so each is checked before it goes into the statement
        // text.
        columns << checkedIdentifier(field->fieldName());
        // The column was appended just above, so columns.size() is already the 1-based number: the
        // first gives $1.
        placeholders << (connection.driver().placeholders == PlaceholderStyle::Numbered
                             ? u'$' + QString::number(columns.size())
                             : QStringLiteral("?"));
        values << toSqlValue(field->value(), field->dataType(), dates);
    }
    const QString statement = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                  .arg(table, columns.join(QStringLiteral(", ")),
                                       placeholders.join(QStringLiteral(", ")));
    const bool prepared = insert.prepare(statement);
    for (const QVariant& value : values)
        insert.addBindValue(value);
    // exec() is skipped after a failed prepare(), which keeps that failure as the one lastError()
    // reports.
    if (!prepared || !insert.exec()) {
        throw rtl::EDatabaseError(messages::statementFailed(
            nameOf(*this), connection.scrubbed(insert.lastError().text()), statement));
    }
}

db::DataPacket Query::fetchPacket()
{
    Database& connection = readyConnection();
    QSqlQuery query = run(connection);
    // Whether there is a result set is known only once the statement has run, so its effects
    // precede this check.
    if (!query.isSelect())
        throw rtl::EDatabaseError(messages::noResultSet(nameOf(*this)));
    ColumnTyping typing;
    typing.declared = m_columnDefs;
    for (const db::Field* field : fields()) {
        // Put before the column definitions because the first definition that matches a name wins:
        // a persistent field overrides a columnDefs() entry for the same column.
        if (field->fieldKind() == db::FieldKind::Data)
            typing.declared.prepend(field->def());
    }
    typing.mapRules = connection.mapRules();
    typing.dates = connection.driver().dates;
    try {
        return readPacket(query, typing);
    } catch (const rtl::EDatabaseError& error) {
        // The reader does not know which query it serves, so the name is added here.
        throw rtl::EDatabaseError(messages::prefixed(nameOf(*this), error.message()));
    }
}

}  // namespace direct
