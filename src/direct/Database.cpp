/*
 * Keeps one Qt SQL connection behind a set of named parameters and turns its failures into
 * rtl::EDatabaseError. open() looks up the driver from the parameters, then hands SQLite and
 * PostgreSQL to ConnectionSpec and the rest to ODBC; either way it keeps just the name of the
 * connection registered with Qt. That name, empty while closed, decides whether parameters may
 * change and whether statements may run. A separate flag records a transaction begun here, so that
 * close() knows to roll it back. Driver text passes through scrubbed() before it goes into a
 * message.
 */
#include "direct/Database.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUuid>

#include "direct/ConnectionSpec.h"
#include "direct/Messages.h"
#include "rtl/Exception.h"

namespace direct {
namespace {

// Used for the DRIVER attribute when the definition gives no ODBCDriver; the name has to match a
// driver registered with the ODBC manager on the machine.
constexpr QStringView kMssqlOdbcDriver = u"ODBC Driver 18 for SQL Server";
constexpr QStringView kOraOdbcDriver = u"Oracle ODBC Driver";

}  // namespace

Database::Database(QObject* owner) : QObject(owner) {}

Database::~Database()
{
    close();
}

QString Database::param(QStringView key) const
{
    // setParam() keeps the keys unique without regard to case, so the first match is the only one.
    for (const auto& [name, value] : m_params) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

void Database::setParam(QStringView key, const QString& value)
{
    checkClosed();
    // A repeated key replaces the value in place and keeps its first spelling and position:
    // setting "Server" and then "SERVER" leaves one entry, named "Server", with the second value.
    for (auto& [name, stored] : m_params) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            stored = value;
            return;
        }
    }
    m_params.emplace_back(key.toString(), value);
}

void Database::clearParams()
{
    checkClosed();
    m_params.clear();
}

QStringList Database::paramNames() const
{
    QStringList names;
    for (const auto& param : m_params)
        names << param.first;
    return names;
}

const DriverInfo& Database::driver() const
{
    return driverInfo(driverName());
}

bool Database::connected() const
{
    // Tells whether open() succeeded and close() has not run since; the driver is not asked, so a
    // link the server has dropped still counts as connected.
    return !m_connectionName.isEmpty();
}

void Database::setConnected(bool connected)
{
    if (connected)
        open();
    else
        close();
}

void Database::open()
{
    if (connected())
        return;
    const DriverInfo& info = driver();
    // Assigned only once the helper has returned, so a failed open leaves the name empty and the
    // object closed.
    m_connectionName = (info.kind == DriverKind::SQLITE || info.kind == DriverKind::PG)
                           ? openSpec(info)
                           : openOdbc(info);
    try {
        if (afterConnect)
            afterConnect(*this);
    } catch (...) {
        // The handler may have begun a transaction before it failed; close() rolls that back too,
        // and the handler's own exception then goes on to the caller.
        close();
        throw;
    }
}

QString Database::openSpec(const DriverInfo& info) const
{
    QString alias = param(kDatabaseParam).trimmed();
    if (info.kind == DriverKind::SQLITE) {
        // The prefix makes ConnectionSpec take even a bare name as a file: "ventas" becomes
        // "sqlite:ventas", where "ventas" alone would be read as a PostgreSQL database.
        alias = QStringLiteral("sqlite:") + alias;
    } else if (!alias.contains(u"://")) {
        // A database name that reads like a path must still be a
        // PostgreSQL database here: the driver was chosen by DriverID.
        alias =
            QStringLiteral("postgresql:///") + QString::fromLatin1(QUrl::toPercentEncoding(alias));
    }
    try {
        const ConnectionSpec spec = ConnectionSpec::parse(
            alias, param(kServerParam), param(kUserNameParam), param(kPasswordParam));
        // The temporary handle dies here, but the connection stays registered with Qt under its
        // name, and from then on close() is what removes it.
        return spec.open(QStringLiteral("direct")).connectionName();
    } catch (const rtl::EDatabaseError& error) {
        if (objectName().isEmpty())
            throw;
        throw rtl::EDatabaseError(messages::prefixed(objectName(), error.message()));
    }
}

QString Database::openOdbc(const DriverInfo& info) const
{
    const QString qtDriver = info.qtDriver.toString();
    if (!QSqlDatabase::isDriverAvailable(qtDriver)) {
        throw rtl::EDatabaseError(messages::openFailed(
            displayName(),
            QStringLiteral("el controlador %1 de Qt no está instalado").arg(qtDriver)));
    }
    const QString name = QStringLiteral("direct-") + QUuid::createUuid().toString(QUuid::Id128);
    QString driverText;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(qtDriver, name);
        // The ODBC driver appends ";UID=" and ";PWD=" to the string as given,
        // so braces keep a ";" in either from starting an attribute.
        db.setDatabaseName(odbcConnectionString(*this));
        const QString user = param(kUserNameParam);
        const QString password = param(kPasswordParam);
        // An empty user or password stays empty instead of becoming "{}", which would be a value
        // of its own.
        db.setUserName(user.isEmpty() ? user : odbcBraced(user));
        db.setPassword(password.isEmpty() ? password : odbcBraced(password));
        if (db.open())
            return name;
        driverText = db.lastError().text();
    }
    QSqlDatabase::removeDatabase(name);
    throw rtl::EDatabaseError(messages::openFailed(displayName(), scrubbed(driverText)));
}

void Database::close()
{
    if (!connected())
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        if (m_inTransaction)
            db.rollback();
        db.close();
    }
    m_inTransaction = false;
    QSqlDatabase::removeDatabase(m_connectionName);
    m_connectionName.clear();
}

QSqlDatabase Database::sqlDatabase() const
{
    checkConnected();
    // The false keeps Qt from trying to reopen the connection as a side effect of looking it up.
    return QSqlDatabase::database(m_connectionName, false);
}

void Database::execSQL(const QString& statement)
{
    QSqlQuery query(sqlDatabase());
    if (!query.exec(statement)) {
        throw rtl::EDatabaseError(messages::statementFailed(
            displayName(), scrubbed(query.lastError().text()), statement));
    }
}

void Database::startTransaction()
{
    checkConnected();
    if (m_inTransaction)
        throw rtl::EDatabaseError(messages::transactionActive(displayName()));
    QSqlDatabase db = sqlDatabase();
    bool started = false;
    QSqlError error;
    if (driver().kind == DriverKind::SQLITE) {
        // Take the write lock at once: a process that reads a counter and
        // then writes it must not be overtaken by another writer in between.
        QSqlQuery query(db);
        started = query.exec(QStringLiteral("BEGIN IMMEDIATE"));
        error = query.lastError();
    } else {
        started = db.transaction();
        error = db.lastError();
    }
    if (!started) {
        throw rtl::EDatabaseError(messages::transactionFailed(
            displayName(), QStringLiteral("el inicio"), scrubbed(error.text())));
    }
    // Set only after the start succeeded, so a refused start leaves nothing for close() to roll
    // back.
    m_inTransaction = true;
}

void Database::commit()
{
    transactionStep(&QSqlDatabase::commit, u"la confirmación");
}

void Database::rollback()
{
    transactionStep(&QSqlDatabase::rollback, u"la reversión");
}

// Shared end of commit() and rollback(): `step` is the QSqlDatabase member to call and `what` the
// Spanish phrase that names it in the message. The flag is cleared on success and on failure
// alike, so a new transaction can be started after either.
void Database::transactionStep(bool (QSqlDatabase::*step)(), QStringView what)
{
    checkConnected();
    if (!m_inTransaction)
        throw rtl::EDatabaseError(messages::noTransaction(displayName()));
    QSqlDatabase db = sqlDatabase();
    const bool done = (db.*step)();
    if (done) {
        m_inTransaction = false;
        return;
    }
    // Read before the rollback below, which could replace the driver's last error.
    const QString reason = scrubbed(db.lastError().text());
    // A transaction whose end failed is not left half open: whatever it did
    // is undone, and the caller learns that it was not committed.
    db.rollback();
    m_inTransaction = false;
    throw rtl::EDatabaseError(messages::transactionFailed(displayName(), what.toString(), reason));
}

QString Database::displayName() const
{
    QString details = QStringLiteral("%1 '%2'").arg(driverName(), param(kDatabaseParam));
    const QString server = param(kServerParam);
    if (!server.isEmpty())
        details += QStringLiteral(" en el servidor '%1'").arg(server);
    if (objectName().isEmpty())
        return details;
    return QStringLiteral("%1 (%2)").arg(objectName(), details);
}

QString Database::scrubbed(const QString& text) const
{
    const QString password = param(kPasswordParam);
    // Every string contains the empty string, so without the first test a connection with no
    // password would lose the detail of all its errors.
    if (!password.isEmpty() && text.contains(password))
        return QStringLiteral("el servidor rechazó la operación (detalle omitido)");
    return text.simplified();
}

QString Database::odbcBraced(const QString& value)
{
    // Inside braces a lone "}" would end the value, so it is doubled: "a}b;c" becomes "{a}}b;c}".
    QString escaped = value;
    escaped.replace(u'}', QStringLiteral("}}"));
    return u'{' + escaped + u'}';
}

QString Database::odbcConnectionString(const Database& database)
{
    const DriverInfo& info = database.driver();
    QString odbcDriver = database.param(kOdbcDriverParam);
    if (odbcDriver.isEmpty()) {
        odbcDriver = (info.kind == DriverKind::ORA ? kOraOdbcDriver : kMssqlOdbcDriver).toString();
    }
    const QString server = database.param(kServerParam);
    const QString name = database.param(kDatabaseParam);
    if (info.kind == DriverKind::ORA) {
        // Oracle names the database by its service on the server.
        const QString service = name.isEmpty() ? server : server + u'/' + name;
        return QStringLiteral("DRIVER=%1;DBQ=%2").arg(odbcBraced(odbcDriver), odbcBraced(service));
    }
    // One arg() call with all the values fills the places in a single pass, so a "%2" inside a
    // value is left as it is.
    return QStringLiteral("DRIVER=%1;SERVER=%2;DATABASE=%3")
        .arg(odbcBraced(odbcDriver), odbcBraced(server), odbcBraced(name));
}

void Database::checkClosed() const
{
    if (connected())
        throw rtl::EDatabaseError(messages::connectionChangeWhileOpen(displayName()));
}

void Database::checkConnected() const
{
    if (!connected())
        throw rtl::EDatabaseError(messages::notConnected(displayName()));
}

}  // namespace direct
