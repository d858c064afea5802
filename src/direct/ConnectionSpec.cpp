/*
 * Turns a connection alias, plus a server, user and password given apart, into a ConnectionSpec
 * and opens databases from it. parse() chooses SQLite or PostgreSQL by the form of the alias, and
 * the values it stores feed connectOptions(), describe() and open(). open() checks an SQLite file,
 * registers a Qt connection under a fresh name and runs the driver's setup statements; a failure
 * to open or set up ends in failOpen(), which removes the connection. Refusals are thrown as
 * rtl::EDatabaseError with a message in Spanish.
 */
#include "direct/ConnectionSpec.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

#include <sys/stat.h>

#include "direct/ConnectFailure.h"
#include "rtl/Exception.h"

namespace direct {
namespace {

constexpr QStringView kSqlitePrefix = u"sqlite:";
// In milliseconds: how long SQLite retries on a locked database before it reports an error.
constexpr QStringView kSqliteBusyTimeout = u"QSQLITE_BUSY_TIMEOUT=5000";
// Without a limit libpq waits for an unreachable server as long as TCP does.
constexpr QStringView kDefaultConnectTimeout = u"10";
constexpr QStringView kSslModes[] = {u"disable", u"allow",     u"prefer",
                                     u"require", u"verify-ca", u"verify-full"};

[[noreturn]] void refuse(const QString& message)
{
    throw rtl::EDatabaseError(message);
}

bool isPostgreSqlUri(const QString& alias)
{
    return alias.startsWith(u"postgresql://", Qt::CaseInsensitive) ||
           alias.startsWith(u"postgres://", Qt::CaseInsensitive);
}

// This pattern separates a PostgreSQL database name from a file path: ventas matches, while
// ventas.db and /srv/ventas do not, because of the dot and the slash.
bool isDatabaseName(const QString& alias)
{
    static const QRegularExpression name(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$-]*$"));
    return name.match(alias).hasMatch();
}

// Accepts 1 to 65535. Zero is refused here because HostPort and the spec use 0 for "no port
// given".
int parsePort(const QString& text)
{
    bool ok = false;
    const int port = text.toInt(&ok);
    if (!ok || port < 1 || port > 65535)
        refuse(
            QStringLiteral("El puerto del servidor de base de datos no es válido: %1.").arg(text));
    return port;
}

struct HostPort {
    QString host;
    int port = 0;
};

// "host", "host:port", "[v6]:port", "[v6]" or a socket folder.
HostPort parseServer(const QString& server)
{
    // A socket folder is taken whole, so a colon in its path is not read as a port.
    if (server.startsWith(u'/'))
        return {server};
    if (server.startsWith(u'[')) {
        const qsizetype close = server.indexOf(u']');
        if (close < 0)
            refuse(QStringLiteral("El servidor de base de datos no es válido: %1.").arg(server));
        const QString rest = server.mid(close + 1);
        if (!rest.isEmpty() && !rest.startsWith(u':'))
            refuse(QStringLiteral("El servidor de base de datos no es válido: %1.").arg(server));
        // For [::1]:5433 the bracket closes at 4, the host is the 3 characters ::1 and the rest
        // gives 5433.
        return {server.mid(1, close - 1), rest.isEmpty() ? 0 : parsePort(rest.mid(1))};
    }
    const qsizetype colon = server.lastIndexOf(u':');
    // A colon that is both first and last separates a port, as in db:5433. In ::1 the two differ
    // (0 and 1), so the text is all host.
    if (colon < 0 || server.indexOf(u':') != colon)
        return {server};  // a name, or a bare IPv6 address
    return {server.left(colon), parsePort(server.mid(colon + 1))};
}

}  // namespace

// The alias picks the engine. For PostgreSQL a non-empty server, user or password replaces what
// the URI says; for SQLite the three are ignored.
ConnectionSpec ConnectionSpec::parse(const QString& alias, const QString& server,
                                     const QString& user, const QString& password)
{
    const QString trimmed = alias.trimmed();
    if (trimmed.isEmpty())
        refuse(QStringLiteral("No se indicó la base de datos: el alias de conexión está vacío."));

    ConnectionSpec spec;
    if (trimmed.startsWith(kSqlitePrefix, Qt::CaseInsensitive)) {
        QString path = trimmed.mid(kSqlitePrefix.size());
        if (path.startsWith(u"//"))
            path.remove(0, 2);
        if (path.isEmpty())
            refuse(
                QStringLiteral("El alias de conexión \"sqlite:\" no indica el archivo de la "
                               "base de datos."));
        spec.m_database = path;
        return spec;
    }
    // What is neither a URI nor a plain name is taken as the path of an SQLite file.
    if (!isPostgreSqlUri(trimmed) && !isDatabaseName(trimmed)) {
        spec.m_database = trimmed;
        return spec;
    }

    spec.m_driver = Driver::PostgreSql;
    spec.m_connectTimeout = kDefaultConnectTimeout.toString();
    if (isPostgreSqlUri(trimmed)) {
        // The alias may carry a password, so no message repeats it.
        const QUrl url(trimmed, QUrl::StrictMode);
        if (!url.isValid())
            refuse(QStringLiteral("El alias de conexión no es un URI de PostgreSQL válido."));
        // The path begins with a slash that is not part of the database name.
        spec.m_database = url.path(QUrl::FullyDecoded).mid(1);
        if (spec.m_database.isEmpty())
            refuse(QStringLiteral("El URI de PostgreSQL del alias no indica la base de datos."));
        spec.m_host = url.host(QUrl::FullyDecoded);
        spec.m_port = url.port(0);
        spec.m_user = url.userName(QUrl::FullyDecoded);
        spec.m_password = url.password(QUrl::FullyDecoded);
        const auto items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
        for (const auto& [key, value] : items) {
            // An sslmode outside the list, or a connect_timeout that is zero or no number, is not
            // accepted by its own branch. It falls through to m_limits.set() and is refused if
            // that does not take it either.
            if (key == u"sslmode" && std::find(std::begin(kSslModes), std::end(kSslModes),
                                               QStringView(value)) != std::end(kSslModes)) {
                spec.m_sslMode = value;
            } else if (key == u"connect_timeout" && value.toUInt() > 0) {
                // Rebuilt from the number, so only digits reach the options text, where a
                // semicolon would start another option.
                spec.m_connectTimeout = QString::number(value.toUInt());
            } else if (!spec.m_limits.set(key, value)) {
                // Only the key is named; the value stays out of the message.
                refuse(QStringLiteral("Opción no admitida en el URI de PostgreSQL: %1.").arg(key));
            }
        }
    } else {
        spec.m_database = trimmed;
    }
    if (!server.trimmed().isEmpty()) {
        const HostPort hostPort = parseServer(server.trimmed());
        spec.m_host = hostPort.host;
        // A server without a port keeps the URI's: db2 given over a URI with port 5433 connects to
        // db2 on 5433.
        if (hostPort.port != 0)
            spec.m_port = hostPort.port;
    }
    if (!user.isEmpty())
        spec.m_user = user;
    if (!password.isEmpty())
        spec.m_password = password;
    return spec;
}

QString ConnectionSpec::driverId() const
{
    return m_driver == Driver::Sqlite ? QStringLiteral("SQLITE") : QStringLiteral("PG");
}

QString ConnectionSpec::qtDriverName() const
{
    return m_driver == Driver::Sqlite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL");
}

// The options are joined with semicolons, as Qt expects, for example
// connect_timeout=10;sslmode=require. User and password are not among them; open() sets them
// separately.
QString ConnectionSpec::connectOptions() const
{
    if (m_driver == Driver::Sqlite)
        return kSqliteBusyTimeout.toString();
    QStringList options{QStringLiteral("connect_timeout=") + m_connectTimeout};
    if (!m_sslMode.isEmpty())
        options << QStringLiteral("sslmode=") + m_sslMode;
    options << m_limits.connectOptions();
    return options.join(u';');
}

// Lists the database file and the side files SQLite may keep next to it, whether or not they exist
// at the moment. For PostgreSQL the list is empty.
QStringList ConnectionSpec::localFiles() const
{
    if (m_driver != Driver::Sqlite)
        return {};
    QStringList names{m_database};
    const QString target = QFileInfo(m_database).canonicalFilePath();
    // The canonical path is empty for a missing file. When it differs, as with a symbolic link,
    // both names are listed with the four suffixes each, 8 entries in all.
    if (!target.isEmpty() && target != m_database)
        names << target;
    QStringList files;
    for (const QString& name : names) {
        for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"),
                                      QStringLiteral("-journal")})
            files << name + suffix;
    }
    return files;
}

// This text goes into error messages, so it names the user but leaves the password out.
QString ConnectionSpec::describe() const
{
    if (m_driver == Driver::Sqlite)
        return QStringLiteral("la base de datos SQLite \"%1\"").arg(m_database);
    QString where = m_host.isEmpty() ? QStringLiteral("el servidor local") : m_host;
    if (m_port != 0)
        where += u':' + QString::number(m_port);
    QString text =
        QStringLiteral("la base de datos PostgreSQL \"%1\" en %2").arg(m_database, where);
    if (!m_user.isEmpty())
        text += QStringLiteral(" con el usuario \"%1\"").arg(m_user);
    return text;
}

// Ends by throwing, so open() returns nothing after it. The caller must have let go of its
// QSqlDatabase first, because Qt wants no copy in use when a connection is removed.
void ConnectionSpec::failOpen(const QString& connectionName, const QString& driverText) const
{
    QSqlDatabase::removeDatabase(connectionName);
    // The driver's text is shown as it came: it describes the failure and
    // never echoes the connection options, and a search for the password in
    // it would only mangle the words a short password happens to be in.
    // On one line: the driver breaks its text and indents what follows.
    refuse(QStringLiteral("No se pudo abrir %1: %2")
               .arg(describe(), explainedConnectFailure(driverText.simplified())));
}

void ConnectionSpec::checkSqliteFile(IfMissing ifMissing) const
{
    struct stat file {};
    // stat() follows symbolic links, so the link count checked below is that of the file itself,
    // and a symbolic link does not raise it.
    if (::stat(QFile::encodeName(m_database).constData(), &file) != 0) {
        if (ifMissing == IfMissing::Refuse) {
            refuse(QStringLiteral("No existe la base de datos %1 (créela con morvat-seed).")
                       .arg(m_database));
        }
        return;
    }
    // Folders normally have more than one link, hence the test for a regular file. SQLite names
    // its journal after the path it opened, so two hard links to one file would mean two separate
    // journals.
    if (S_ISREG(file.st_mode) && file.st_nlink > 1) {
        refuse(QStringLiteral("No se abre %1: el archivo tiene %2 nombres (enlaces duros) y dos "
                              "sesiones que lo abrieran por nombres distintos no verían sus "
                              "bloqueos y lo dañarían; use un solo nombre o un enlace simbólico.")
                   .arg(describe())
                   .arg(file.st_nlink));
    }
}

void ConnectionSpec::requireExistingFile() const
{
    if (m_driver == Driver::Sqlite)
        checkSqliteFile(IfMissing::Refuse);
}

QSqlDatabase ConnectionSpec::open(const QString& purpose, IfMissing ifMissing) const
{
    if (m_driver == Driver::Sqlite)
        checkSqliteFile(ifMissing);
    // Qt replaces a connection when its name is used again, so the UUID keeps two opens for the
    // same purpose apart.
    const QString name = purpose + u'-' + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Declared outside the block so that the message outlives the db handle, which must be
    // destroyed before failOpen() removes the connection.
    QString driverText;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(qtDriverName(), name);
        if (!db.isValid()) {
            driverText = QStringLiteral("el controlador %1 no está instalado").arg(qtDriverName());
        } else {
            db.setDatabaseName(m_database);
            db.setHostName(m_host);
            // With no port set, the driver's default applies.
            if (m_port != 0)
                db.setPort(m_port);
            db.setUserName(m_user);
            db.setPassword(m_password);
            db.setConnectOptions(connectOptions());
            if (db.open()) {
                // A setup error is caught here so that it gets the same closing, removal and
                // message as a failed open.
                try {
                    if (m_driver == Driver::Sqlite)
                        configureSqlite(db);
                    else
                        configurePostgreSql(db);
                    // On success the connection stays registered under its name; nothing here
                    // removes it later.
                    return db;
                } catch (const rtl::EDatabaseError& error) {
                    driverText = error.message();
                }
            } else {
                driverText = db.lastError().text();
            }
            db.close();
        }
    }
    failOpen(name, driverText);
}

// SQLite keeps both settings per connection, so they are applied at each open and not once per
// file.
void ConnectionSpec::configureSqlite(const QSqlDatabase& db) const
{
    // The first statement reads the file: a file that is no database fails
    // here. None of them writes to it.
    const QString statements[] = {
        QStringLiteral("SELECT count(*) FROM sqlite_master"),
        QStringLiteral("PRAGMA synchronous = NORMAL"),
        QStringLiteral("PRAGMA foreign_keys = ON"),
    };
    for (const QString& statement : statements) {
        QSqlQuery query(db);
        if (!query.exec(statement))
            throw rtl::EDatabaseError(query.lastError().text());
    }
}

void ConnectionSpec::configurePostgreSql(const QSqlDatabase& db) const
{
    // Stops the server from sending messages below warning level, such as notices, for this
    // session.
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SET client_min_messages TO warning")))
        throw rtl::EDatabaseError(query.lastError().text());
    m_limits.recordOn(db);
}

}  // namespace direct
