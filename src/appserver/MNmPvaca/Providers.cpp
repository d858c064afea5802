/*
 * Answers named requests for rows over Qt SQL. A request is looked up in the catalogue and goes to
 * a kept prepared statement of the server's own or, for an entry without a statement, to the
 * client's text. Client text is checked first, then runs on a separate read-only connection or,
 * where that does not serve, in a read-only transaction on the server's connection. Parameter
 * values are converted to their database form and bound, and result columns are typed by name from
 * the table catalogue. The last client statement is tied to the read-only connection, so it has to
 * be released before that connection closes.
 */
#include "appserver/MNmPvaca/Providers.h"

#include <QHash>
#include <QSqlError>

#include "appserver/MNmPvaca/BoundStatement.h"
#include "appserver/MNmPvaca/ProviderCatalogue.h"
#include "appserver/MNmPvaca/ReadOnlySelect.h"
#include "appserver/MNmPvaca/Tables.h"
#include "db/QbeSuffix.h"
#include "db/StatementParams.h"
#include "direct/PgSessionLimits.h"
#include "direct/ResponseDeadline.h"
#include "direct/ResultPacket.h"
#include "direct/SqlValue.h"
#include "rtl/Exception.h"

namespace appserver {
namespace {

// Every column name of the catalogue with its client type. A name that two
// tables type differently is left out and typed from the driver instead.
QList<db::FieldDef> catalogueColumns()
{
    // Conflicting names are collected on the side and dropped at the end, so a third table that
    // agrees with the first cannot bring a name back. Where the types agree the larger size wins:
    // 10 and 30 give 30.
    QHash<QString, db::FieldDef> byName;
    QSet<QString> conflicting;
    for (const TableDef& table : tables()) {
        for (const ColumnDef& column : table.columns) {
            const QString name = column.name.toString();
            const db::FieldType type = fieldTypeOf(column.kind);
            auto found = byName.find(name);
            if (found == byName.end())
                byName.insert(name, db::FieldDef{name, type, column.size});
            else if (found->type != type)
                conflicting.insert(name);
            else
                found->size = std::max(found->size, column.size);
        }
    }
    QList<db::FieldDef> defs;
    for (const db::FieldDef& def : std::as_const(byName)) {
        if (!conflicting.contains(def.name))
            defs.append(def);
    }
    return defs;
}

// Built on the first call and shared from then on; the reference stays valid until the program
// ends.
const direct::ColumnTyping& columnTyping()
{
    static const direct::ColumnTyping typing = [] {
        direct::ColumnTyping catalogue{
            catalogueColumns(), {}, direct::DateStorage::DayCount, {}, true};
        direct::indexDeclared(catalogue);
        return catalogue;
    }();
    return typing;
}

// For statements that run once; the kept ones read through a reader of their own.
db::DataPacket packetOf(QSqlQuery& query)
{
    return direct::readPacket(query, columnTyping());
}

// Adds the parameter and provider names to a conversion failure, which by itself would not tell
// the client which value was wrong.
QVariant boundValue(const db::Param& param, db::FieldType type, QStringView provider)
{
    try {
        return direct::toSqlValue(param.value(), type, direct::DateStorage::DayCount);
    } catch (const rtl::Exception& error) {
        throw rtl::EDatabaseError(
            QStringLiteral("El parámetro %1 del proveedor %2 no es válido: %3")
                .arg(param.name(), provider, error.message()));
    }
}

// The value of one declared parameter of a provider's own statement.
QVariant declaredValue(const ProviderDef& provider, const ProviderParam& declared,
                       const db::Params& params)
{
    const QString name = declared.name.toString();
    const db::Param* param = params.findParam(name);
    if (!param || param->isNull()) {
        // Absent and unassigned count the same here: both bind a null of the declared type.
        if (declared.optional)
            return direct::toSqlValue(rtl::Variant::Null(), declared.type,
                                      direct::DateStorage::DayCount);
        throw rtl::EDatabaseError(
            (param ? QStringLiteral("El parámetro %1 del proveedor %2 no tiene valor.")
                   : QStringLiteral("Falta el parámetro %1 del proveedor %2."))
                .arg(name, provider.name));
    }
    return boundValue(*param, declared.type, provider.name);
}

// "SELECT  A", line break, "FROM T" equals "select a from t". Case inside quoted texts is ignored
// too, which has no effect on the result: after a match the server's own text runs, not the
// client's.
bool sameStatement(const QString& a, const QString& b)
{
    return a.simplified().compare(b.simplified(), Qt::CaseInsensitive) == 0;
}

// Keeps a PostgreSQL read-only transaction open for the life of the object
// and always ends it with a rollback: nothing the statement did can stay.
class ReadOnlyTransaction {
public:
    explicit ReadOnlyTransaction(const QSqlDatabase& db) : m_db(db)
    {
        execute(m_db, QStringLiteral("BEGIN READ ONLY"));
        // A constructor that throws gets no destructor call, so the transaction already begun has
        // to be ended here.
        try {
            // The text check reads quotes the standard way; so must the server.
            execute(m_db, QStringLiteral("SET LOCAL standard_conforming_strings = on"));
            // In milliseconds, so one minute. SET LOCAL lasts until the transaction ends, which
            // leaves the server connection's own settings as they were.
            execute(m_db, QStringLiteral("SET LOCAL statement_timeout = 60000"));
        } catch (...) {
            rollback();
            throw;
        }
    }
    ~ReadOnlyTransaction() { rollback(); }
    // A copy would send a second ROLLBACK on the same connection.
    ReadOnlyTransaction(const ReadOnlyTransaction&) = delete;
    ReadOnlyTransaction& operator=(const ReadOnlyTransaction&) = delete;

private:
    void rollback() { QSqlQuery(m_db).exec(QStringLiteral("ROLLBACK")); }

    QSqlDatabase m_db;
};

}  // namespace

// The dialect is read from the member, not from the moved-from argument, so m_db has to stay
// declared before m_dialect.
Providers::Providers(QSqlDatabase db) : m_db(std::move(db)), m_dialect(dialectOf(m_db))
{
    // The session logs in now, while the connection still holds the login's
    // password: a network server clears it once the clerk is logged in, and
    // nothing here keeps a copy to log in again with.
    if (m_dialect == Dialect::PostgreSql)
        openReadOnlyConnection();
}

Providers::~Providers()
{
    // Its query runs on the read-only connection, which goes next.
    m_lastClient.reset();
    closeReadOnlyConnection();
}

db::DataPacket Providers::getRecords(const QString& providerName, const db::Params& params,
                                     const QString& commandText)
{
    const ProviderDef* provider = findProvider(providerName);
    if (!provider)
        throw rtl::EDatabaseError(QStringLiteral("Proveedor desconocido: %1").arg(providerName));
    // The route depends on the entry having no lines, not on its name.
    if (provider->lines.empty())
        return runClientStatement(params, commandText);
    return runOwnStatement(*provider, params, commandText);
}

db::DataPacket Providers::runOwnStatement(const ProviderDef& provider, const db::Params& params,
                                          const QString& commandText)
{
    // Keyed by the address of the catalogue entry, so entries must stay where they are while this
    // object lives.
    auto found = m_ownStatements.find(&provider);
    if (found == m_ownStatements.end()) {
        const QString text = statementText(provider);
        // The statement is prepared before the entry is stored, so a failure to prepare leaves
        // nothing behind and the next request tries again.
        found = m_ownStatements
                    .emplace(&provider, OwnStatement{text,
                                                     prepareStatement(m_db, text),
                                                     {},
                                                     direct::PacketReader(columnTyping())})
                    .first;
    }
    OwnStatement& statement = found->second;
    // Blank text asks for the statement as it stands, and text equal to the last accepted one
    // skips the comparison.
    if (commandText != statement.clientText && !commandText.trimmed().isEmpty()) {
        if (!sameStatement(commandText, statement.text)) {
            if (provider.qbeColumns.empty()) {
                throw rtl::EDatabaseError(
                    QStringLiteral("El proveedor %1 no admite sentencias del cliente.")
                        .arg(provider.name));
            }
            // The kept statement and its clientText stay untouched, so the next plain request
            // still finds them ready.
            return runWithConditions(provider, statement.text, params, commandText);
        }
        statement.clientText = commandText;
    }
    // Every declared value is converted before anything executes, so a missing or invalid
    // parameter fails without running the statement.
    QHash<QString, QVariant> values;
    for (const ProviderParam& declared : provider.params)
        values.insert(declared.name.toString(), declaredValue(provider, declared, params));
    runPrepared(statement.prepared, [&values](const QString& name) { return values.value(name); });
    db::DataPacket packet = statement.reader.read(statement.prepared.query);
    // Gives up the result but keeps the query prepared for the next request.
    statement.prepared.query.finish();
    return packet;
}

db::DataPacket Providers::runWithConditions(const ProviderDef& provider, const QString& statement,
                                            const db::Params& params, const QString& commandText)
{
    QStringList columns;
    for (QStringView column : provider.qbeColumns)
        columns << column.toString();
    // The client's text itself is executed below, on the server's connection, so this check has to
    // come first.
    db::checkQbeCommandText(commandText, statement, columns);
    QSqlQuery query = runBound(m_db, commandText, [&](const QString& name) {
        // A declared parameter keeps the catalogue's type and its optional rule. Any other name,
        // such as QBE1, is a condition and takes the type the client gave it.
        for (const ProviderParam& declared : provider.params) {
            if (declared.name.compare(name, Qt::CaseInsensitive) == 0)
                return declaredValue(provider, declared, params);
        }
        const db::Param* condition = params.findParam(name);
        if (!condition) {
            throw rtl::EDatabaseError(
                QStringLiteral("Falta el parámetro %1 del proveedor %2.").arg(name, provider.name));
        }
        return boundValue(*condition, condition->dataType(), provider.name);
    });
    return packetOf(query);
}

db::DataPacket Providers::runClientStatement(const db::Params& params, const QString& commandText)
{
    if (commandText.trimmed().isEmpty()) {
        throw rtl::EDatabaseError(
            QStringLiteral("El proveedor %1 necesita la sentencia del cliente.")
                .arg(kClientStatementProvider));
    }
    // Two degrees of reuse. The same text again reuses everything. If the last text compared a
    // column with 5 and this one compares it with 6, the texts differ but are equal once the
    // numbers are taken out: the prepared statement is reused with new numbers.
    const bool sentAgain = m_lastClient && m_lastClient->sent == commandText;
    ComparedNumbers numbers =
        sentAgain ? m_lastClient->numbers : parameteriseComparedNumbers(commandText, m_dialect);
    const bool repeated = sentAgain || (m_lastClient && m_lastClient->numbers.text == numbers.text);
    // A text that differs from the checked one only in compared numbers
    // reads the same way, so the checks hold for it too.
    if (!repeated) {
        // On PostgreSQL a call outside the plain list, say TO_CHAR(...), goes to the transaction
        // and leaves the kept statement as it is. SQLite has no such detour.
        checkReadOnlySelect(commandText, m_dialect, kClientStatementProvider);
        if (m_dialect == Dialect::PostgreSql && !isPlainSelect(commandText, m_dialect))
            return runInReadOnlyTransaction(params, commandText);
    }
    const std::optional<QSqlDatabase> connection = readOnlyConnection();
    if (!connection)
        return runInReadOnlyTransaction(params, commandText);
    // Reading m_lastClient is valid here because repeated can hold only when it is set. Texts that
    // differ in compared numbers use the same parameter names.
    const QStringList names =
        repeated ? m_lastClient->params : db::statementParamNames(commandText, m_dialect);
    // Keeps a pointer to the local numbers, which therefore must outlive it. Being outside the try
    // block, a missing parameter raises its error without dropping the kept statement.
    const ValueOf valueOf = clientValues(params, names, &numbers);
    try {
        // Ends with the try block, so it is gone before the handler probes the connection.
        const direct::ResponseDeadline deadline(*connection);
        if (!repeated) {
            // The old statement goes first: if preparing the new one fails, no stale statement is
            // left to match a later text.
            m_lastClient.reset();
            PreparedStatement prepared = prepareStatement(*connection, numbers.text);
            // Copies numbers instead of moving it, since valueOf still reads the local one.
            m_lastClient = ClientStatement{commandText, numbers, names, std::move(prepared),
                                           direct::PacketReader(columnTyping())};
        } else if (!sentAgain) {
            m_lastClient->sent = commandText;
            m_lastClient->numbers = numbers;
        }
        PreparedStatement& statement = m_lastClient->prepared;
        runPrepared(statement, valueOf);
        db::DataPacket packet = m_lastClient->reader.read(statement.query);
        statement.query.finish();
        return packet;
    } catch (...) {
        // Must come before the connection may be closed, because the kept query still refers to
        // it.
        m_lastClient.reset();
        // What failed may be the connection itself (a PostgreSQL session
        // ended by the server): let it go rather than fail on it for the
        // rest of the session.
        if (!answers(*connection))
            closeReadOnlyConnection();
        throw;
    }
}

db::DataPacket Providers::runInReadOnlyTransaction(const db::Params& params,
                                                   const QString& commandText)
{
    // Passes no numbers because the text runs as sent, with its numbers in place. A missing
    // parameter is reported before the transaction begins.
    const auto valueOf =
        clientValues(params, db::statementParamNames(commandText, m_dialect), nullptr);
    // Declared first so it is freed after the rollback: PostgreSQL frees no
    // statement inside a transaction a failed statement has aborted.
    QSqlQuery query;
    const ReadOnlyTransaction readOnly(m_db);
    // Prepared inside the transaction, so its settings already apply.
    query = prepareBound(m_db, commandText, valueOf);
    execute(query);
    // The rows are read into the packet before the locals are destroyed, hence before the
    // rollback.
    return packetOf(query);
}

ValueOf Providers::clientValues(const db::Params& params, const QStringList& names,
                                const ComparedNumbers* numbers)
{
    // Checking presence up front is what lets the function below dereference findParam without a
    // test. That function refers to params, which must outlive it.
    for (const QString& name : names) {
        if (!params.findParam(name)) {
            throw rtl::EDatabaseError(QStringLiteral("Falta el parámetro %1 del proveedor %2.")
                                          .arg(name, kClientStatementProvider));
        }
    }
    return [&params, numbers](const QString& name) {
        // Numbers taken out of the text come first: their names stand for no parameter of the
        // client.
        if (numbers) {
            if (std::optional<QVariant> number = numbers->valueOf(name))
                return *std::move(number);
        }
        const db::Param& param = *params.findParam(name);
        return boundValue(param, param.dataType(), kClientStatementProvider);
    };
}

std::optional<QSqlDatabase> Providers::readOnlyConnection()
{
    // The false keeps Qt from reopening a closed connection on its own.
    if (!m_readOnlyName.isEmpty())
        return QSqlDatabase::database(m_readOnlyName, false);
    // A lost session cannot log in again, as its password was blanked after opening. SQLite needs
    // none and simply opens the file anew.
    if (m_dialect == Dialect::PostgreSql)
        return std::nullopt;
    return openReadOnlyConnection();
}

QSqlDatabase Providers::openReadOnlyConnection()
{
    const QString name = m_db.connectionName() + QStringLiteral("/lectura");
    QSqlDatabase db =
        m_dialect == Dialect::Sqlite ? readOnlySqlite(name) : readOnlyPostgreSql(name);
    if (!db.open()) {
        // Read now, since the handle has to be dropped before removeDatabase, which expects no
        // handle in use.
        const QString reason = db.lastError().text();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        throw rtl::EDatabaseError(
            QStringLiteral("No se pudo abrir la conexión de sólo lectura del proveedor %1: %2")
                .arg(kClientStatementProvider, reason));
    }
    // Set before the session is configured, so that closeReadOnlyConnection can find the
    // connection if a setting fails.
    m_readOnlyName = name;
    try {
        if (m_dialect == Dialect::Sqlite) {
            // Refuses writes even where the file's own permissions would allow them.
            execute(db, QStringLiteral("PRAGMA query_only = ON"));
        } else {
            // Every transaction of the session is read-only, each statement's
            // own implicit one included; the text check reads quotes the
            // standard way, and so must the server.
            execute(db, QStringLiteral("SET default_transaction_read_only = on; "
                                       "SET standard_conforming_strings = on; "
                                       "SET statement_timeout = 60000; "
                                       "SET client_min_messages TO warning"));
            direct::PgSessionLimits::copyRecord(m_db, db);
            // The open session goes on without it; only a new login would need it.
            db.setPassword(QString());
        }
    } catch (...) {
        // Drops the local handle so that the connection can be removed from Qt's list.
        db = QSqlDatabase();
        closeReadOnlyConnection();
        throw;
    }
    return db;
}

QSqlDatabase Providers::readOnlySqlite(const QString& name) const
{
    const QString file = m_db.databaseName();
    // Such a SQLite database is private to its connection; a second one would open an empty
    // database of its own.
    if (file.isEmpty() || file == u":memory:") {
        throw rtl::EDatabaseError(
            QStringLiteral("El proveedor %1 necesita que la base de datos SQLite sea un archivo.")
                .arg(kClientStatementProvider));
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(file);
    // Waits up to five seconds for a lock held by another connection before failing.
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
    return db;
}

QSqlDatabase Providers::readOnlyPostgreSql(const QString& name) const
{
    // The same login, server and session limits as the server's connection.
    return QSqlDatabase::cloneDatabase(m_db, name);
}

// Tells a failed statement from a lost connection: after a mere SQL error this still succeeds, and
// the connection is kept.
bool Providers::answers(const QSqlDatabase& connection)
{
    return QSqlQuery(connection).exec(QStringLiteral("SELECT 1"));
}

void Providers::closeReadOnlyConnection()
{
    if (m_readOnlyName.isEmpty())
        return;
    // The handle is a temporary that ends with this line, so none is left when the connection is
    // removed.
    QSqlDatabase::database(m_readOnlyName, false).close();
    QSqlDatabase::removeDatabase(m_readOnlyName);
    // The empty name marks the connection as gone, which makes a second call do nothing.
    m_readOnlyName.clear();
}

}  // namespace appserver
