// Session values to a database: which engine and where, opening it with the
// settings the server relies on, and failures that say what was wrong without
// ever showing the password.
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <unistd.h>

#include "direct/ConnectionSpec.h"
#include "reliability/PgSession.h"
#include "rtl/Exception.h"
#include "support/PgEnvironment.h"

using direct::ConnectionSpec;
using Driver = ConnectionSpec::Driver;

namespace {

// The message of the EDatabaseError that `action` raises; empty when none.
template <typename Action>
QString errorOf(Action action)
{
    try {
        action();
    } catch (const rtl::EDatabaseError& error) {
        return error.message();
    }
    return {};
}

// Runs `use` on an open connection and removes the connection afterwards.
template <typename Use>
void withConnection(const ConnectionSpec& spec, Use use)
{
    QString name;
    {
        QSqlDatabase db = spec.open(QStringLiteral("test"));
        name = db.connectionName();
        use(db);
    }
    QSqlDatabase::removeDatabase(name);
}

QString pragma(const QSqlDatabase& db, const QString& name)
{
    QSqlQuery query(db);
    query.exec(QStringLiteral("PRAGMA ") + name);
    return query.next() ? query.value(0).toString() : QString();
}

TEST(ConnectionSpecTest, ParsesTheAliasAndServerIntoEngineAndParameters)
{
    const struct {
        const char16_t* alias;
        const char16_t* server;
        const char16_t* user;
        Driver driver;
        const char16_t* database;
        const char16_t* host;
        int port;
        const char16_t* expectedUser;
    } cases[] = {
        {u"/var/lib/morvat/nomina.db", u"", u"", Driver::Sqlite, u"/var/lib/morvat/nomina.db", u"",
         0, u""},
        {u"sqlite:datos.db", u"srv", u"ana", Driver::Sqlite, u"datos.db", u"", 0, u""},
        {u"SQLITE:///tmp/a.db", u"", u"", Driver::Sqlite, u"/tmp/a.db", u"", 0, u""},
        {u"nomina.db", u"", u"", Driver::Sqlite, u"nomina.db", u"", 0, u""},
        {u"C:\\Morvat\\nomina", u"", u"", Driver::Sqlite, u"C:\\Morvat\\nomina", u"", 0, u""},
        {u"postgresql://ana:clave@db.example:6543/nomina", u"", u"", Driver::PostgreSql, u"nomina",
         u"db.example", 6543, u"ana"},
        {u"postgres://ana@db.example/nomina", u"otro:7000", u"luis", Driver::PostgreSql, u"nomina",
         u"otro", 7000, u"luis"},
        {u"postgresql://ana@db.example:6543/nomina", u"otro", u"", Driver::PostgreSql, u"nomina",
         u"otro", 6543, u"ana"},
        {u"postgresql://%C3%B1and%C3%BA@h/n%C3%B3mina", u"", u"", Driver::PostgreSql, u"nómina",
         u"h", 0, u"ñandú"},
        {u"nomina", u"db1", u"ana", Driver::PostgreSql, u"nomina", u"db1", 0, u"ana"},
        {u"nomina_2024", u"[::1]:5433", u"", Driver::PostgreSql, u"nomina_2024", u"::1", 5433, u""},
        {u"nomina", u"/run/postgresql", u"", Driver::PostgreSql, u"nomina", u"/run/postgresql", 0,
         u""},
    };
    for (const auto& c : cases) {
        const QString alias = QString::fromUtf16(c.alias);
        SCOPED_TRACE(alias.toStdString());
        const ConnectionSpec spec = ConnectionSpec::parse(alias, QString::fromUtf16(c.server),
                                                          QString::fromUtf16(c.user), {});
        EXPECT_EQ(spec.driver(), c.driver);
        EXPECT_EQ(spec.driverId(), c.driver == Driver::Sqlite ? u"SQLITE" : u"PG");
        EXPECT_EQ(spec.databaseName(), QString::fromUtf16(c.database));
        EXPECT_EQ(spec.host(), QString::fromUtf16(c.host));
        EXPECT_EQ(spec.port(), c.port);
        EXPECT_EQ(spec.userName(), QString::fromUtf16(c.expectedUser));
    }
}

TEST(ConnectionSpecTest, TakesThePasswordFromTheUriUnlessOneIsGiven)
{
    EXPECT_TRUE(ConnectionSpec::parse(QStringLiteral("postgresql://a:b@h/d")).hasPassword());
    EXPECT_FALSE(ConnectionSpec::parse(QStringLiteral("postgresql://a@h/d")).hasPassword());
    EXPECT_TRUE(
        ConnectionSpec::parse(QStringLiteral("postgresql://a@h/d"), {}, {}, QStringLiteral("x"))
            .hasPassword());
}

TEST(ConnectionSpecTest, PassesOnlyKnownUriOptions)
{
    const ConnectionSpec spec =
        ConnectionSpec::parse(QStringLiteral("postgresql://h/d?sslmode=require&connect_timeout=3"));
    const QString limits = direct::PgSessionLimits().connectOptions().join(u';');
    EXPECT_EQ(spec.connectOptions(), QStringLiteral("connect_timeout=3;sslmode=require;") + limits);
    EXPECT_EQ(ConnectionSpec::parse(QStringLiteral("nomina")).connectOptions(),
              QStringLiteral("connect_timeout=10;") + limits);
}

TEST(ConnectionSpecTest, RefusesAliasesThatNameNoDatabase)
{
    const struct {
        const char16_t* alias;
        const char16_t* server;
        const char16_t* expected;
    } cases[] = {
        {u"  ", u"", u"alias de conexión está vacío"},
        {u"sqlite:", u"", u"no indica el archivo"},
        {u"postgresql://ana:Secreto-99@h", u"", u"no indica la base de datos"},
        {u"postgresql://ana:Secreto-99@h/d?options=-csearch_path%3Dx", u"", u"Opción no admitida"},
        {u"postgresql://ana:Secreto-99@h/d?sslmode=any", u"", u"Opción no admitida"},
        {u"postgresql://ana:Secreto-99@h:99999/d", u"", u"no es un URI de PostgreSQL válido"},
        {u"nomina", u"db1:puerto", u"puerto del servidor"},
        {u"nomina", u"[::1", u"servidor de base de datos no es válido"},
    };
    for (const auto& c : cases) {
        const QString alias = QString::fromUtf16(c.alias);
        SCOPED_TRACE(alias.toStdString());
        const QString message =
            errorOf([&] { ConnectionSpec::parse(alias, QString::fromUtf16(c.server)); });
        EXPECT_TRUE(message.contains(QString::fromUtf16(c.expected))) << message.toStdString();
        EXPECT_FALSE(message.contains(u"Secreto-99")) << message.toStdString();
    }
}

TEST(ConnectionSpecTest, DescribesTheTargetWithoutThePassword)
{
    const ConnectionSpec spec =
        ConnectionSpec::parse(QStringLiteral("postgresql://ana:Secreto-99@db.example:6543/nomina"));
    const QString text = spec.describe();
    EXPECT_EQ(text,
              u"la base de datos PostgreSQL \"nomina\" en db.example:6543 con el usuario \"ana\"");
}

TEST(ConnectionSpecTest, OpensASqliteFileWithForeignKeysAndABusyTimeoutWritingNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("nomina.db"));
    const ConnectionSpec spec = ConnectionSpec::parse(QStringLiteral("sqlite:") + path);
    QString first;
    withConnection(spec, [&](const QSqlDatabase& db) {
        first = db.connectionName();
        EXPECT_TRUE(first.startsWith(u"test-"));
        EXPECT_EQ(pragma(db, QStringLiteral("foreign_keys")), u"1");
        // The schema of the suite sets the write-ahead log; open() leaves
        // any file's journal as it is.
        EXPECT_EQ(pragma(db, QStringLiteral("journal_mode")), u"delete");
        EXPECT_EQ(pragma(db, QStringLiteral("busy_timeout")), u"5000");
        withConnection(
            spec, [&](const QSqlDatabase& second) { EXPECT_NE(second.connectionName(), first); });
    });
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_FALSE(QSqlDatabase::connectionNames().contains(first));
}

TEST(ConnectionSpecTest, NamesTheFileThatCannotBeOpened)
{
    QTemporaryDir dir;
    const QString missingFolder = dir.filePath(QStringLiteral("no-existe/nomina.db"));
    const QString notADatabase = dir.filePath(QStringLiteral("notas.txt"));
    {
        QFile file(notADatabase);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
    }
    const int connections = QSqlDatabase::connectionNames().size();
    const struct {
        QString path;
        QString reason;
    } cases[] = {
        {missingFolder, QStringLiteral("no se pudo abrir ni crear el archivo")},
        {notADatabase, QStringLiteral("el archivo no es una base de datos SQLite")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const QString message = errorOf([&] { ConnectionSpec::parse(c.path).open(); });
        EXPECT_TRUE(message.startsWith(
            QStringLiteral("No se pudo abrir la base de datos SQLite \"%1\": %2 (")
                .arg(c.path, c.reason)))
            << message.toStdString();
    }
    EXPECT_FALSE(QDir(dir.filePath(QStringLiteral("no-existe"))).exists());
    QFile file(notADatabase);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray(4096, 'x'));
    EXPECT_EQ(QSqlDatabase::connectionNames().size(), connections);
}

TEST(ConnectionSpecTest, AMissingFileIsCreatedOnlyWhenAsked)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("nueva.db"));
    const ConnectionSpec spec = ConnectionSpec::parse(path);

    const QString message =
        errorOf([&] { spec.open(QStringLiteral("test"), ConnectionSpec::IfMissing::Refuse); });

    EXPECT_EQ(message,
              QStringLiteral("No existe la base de datos %1 (créela con morvat-seed).").arg(path));
    EXPECT_FALSE(QFile::exists(path));
    withConnection(spec, [](const QSqlDatabase&) {});
    EXPECT_TRUE(QFile::exists(path));
}

TEST(ConnectionSpecTest, AFileWithTwoNamesIsRefusedAndASymbolicLinkAccepted)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("nomina.db"));
    const QString second = dir.filePath(QStringLiteral("copia.db"));
    const QString link = dir.filePath(QStringLiteral("enlace.db"));
    withConnection(ConnectionSpec::parse(path), [](const QSqlDatabase& db) {
        ASSERT_TRUE(QSqlQuery(db).exec(QStringLiteral("CREATE TABLE t (x INTEGER)")));
    });
    ASSERT_TRUE(QFile::link(path, link));
    withConnection(ConnectionSpec::parse(link), [](const QSqlDatabase&) {});

    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(second).constData()),
              0);
    for (const QString& name : {path, second, link}) {
        SCOPED_TRACE(name.toStdString());
        const QString message = errorOf([&] { ConnectionSpec::parse(name).open(); });
        EXPECT_TRUE(message.contains(QStringLiteral("el archivo tiene 2 nombres (enlaces duros)")))
            << message.toStdString();
    }
}

// Passwords that a search through the driver's text would find inside its
// words ("e" in "refused", "a" in "accepting"), the word the server names the
// user with, one that would read as more connection options if the driver
// were handed it unquoted, and the marker no output may ever hold.
const QString kPasswords[] = {
    QStringLiteral("x"),
    QStringLiteral("e"),
    QStringLiteral("a"),
    QStringLiteral("password"),
    QStringLiteral("morvat"),
    QStringLiteral("Clave' \\ sslmode=bogus dbname='otra"),
    QString::fromLatin1(morvat::testing::kMarkerPassword),
};

TEST(ConnectionSpecMessages, AFailedConnectionKeepsTheDriversWordsWhateverThePassword)
{
    for (const QString& password : kPasswords) {
        SCOPED_TRACE(password.toStdString());
        // Port 1 on the loopback refuses at once; no server is needed.
        const QString message = errorOf([&] {
            ConnectionSpec::parse(QStringLiteral("nomina"), QStringLiteral("127.0.0.1:1"),
                                  QStringLiteral("ana"), password)
                .open();
        });
        EXPECT_TRUE(message.contains(u"el servidor no acepta conexiones en esa dirección y puerto"))
            << message.toStdString();
        EXPECT_TRUE(message.contains(u"Connection refused")) << message.toStdString();
        EXPECT_TRUE(message.contains(u"accepting TCP/IP connections")) << message.toStdString();
        EXPECT_FALSE(message.contains(u'\n') || message.contains(u'\t')) << message.toStdString();
        EXPECT_FALSE(message.contains(u"****")) << message.toStdString();
        EXPECT_FALSE(message.contains(QLatin1String(morvat::testing::kMarkerPassword)));
        EXPECT_FALSE(message.contains(u"bogus")) << message.toStdString();
    }
}

// --- PostgreSQL -------------------------------------------------------------

TEST(ConnectionSpecPostgreSQL, OpensTheUriAndHonoursExplicitOverrides)
{
    MORVAT_REQUIRE_POSTGRESQL();
    const QString uri = morvat::testing::postgreSqlUri();
    withConnection(ConnectionSpec::parse(uri), [](const QSqlDatabase& db) {
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(QStringLiteral("SELECT current_user")));
        ASSERT_TRUE(query.next());
    });
    // The database name with server, user and password given apart.
    const QUrl url(uri);
    const ConnectionSpec spec = ConnectionSpec::parse(
        url.path().mid(1), QStringLiteral("%1:%2").arg(url.host()).arg(url.port()), url.userName(),
        url.password());
    withConnection(spec, [](const QSqlDatabase& db) { EXPECT_TRUE(db.isOpen()); });
}

TEST(ConnectionSpecPostgreSQL, AFailedLoginNamesWhatWasWrongButNotThePassword)
{
    MORVAT_REQUIRE_POSTGRESQL();
    const QUrl url(morvat::testing::postgreSqlUri());
    const QString server = QStringLiteral("%1:%2").arg(url.host()).arg(url.port());
    const QString wrong = QStringLiteral("Clave-Equivocada-77");
    const struct {
        const char* what;
        QString database;
        QString user;
        QString password;
        QString expected;
        QString reason;
    } cases[] = {
        {"wrong password", url.path().mid(1), url.userName(), wrong, url.userName(),
         QStringLiteral("el usuario o la contraseña no son correctos")},
        {"unknown user", url.path().mid(1), QStringLiteral("nadie"), wrong, QStringLiteral("nadie"),
         QStringLiteral("el usuario o la contraseña no son correctos")},
        {"unknown database", QStringLiteral("no_existe"), url.userName(), url.password(),
         QStringLiteral("no_existe"), QStringLiteral("no existen en el servidor")},
    };
    const int connections = QSqlDatabase::connectionNames().size();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString message =
            errorOf([&] { ConnectionSpec::parse(c.database, server, c.user, c.password).open(); });
        EXPECT_TRUE(message.startsWith(u"No se pudo abrir la base de datos PostgreSQL"))
            << message.toStdString();
        EXPECT_TRUE(message.contains(c.expected)) << message.toStdString();
        EXPECT_TRUE(message.contains(c.reason)) << message.toStdString();
        EXPECT_FALSE(message.contains(wrong)) << message.toStdString();
        EXPECT_FALSE(message.contains(url.password())) << message.toStdString();
    }
    EXPECT_EQ(QSqlDatabase::connectionNames().size(), connections);
}

TEST(ConnectionSpecPostgreSQL, AWrongPasswordLeavesTheServersAnswerWhole)
{
    MORVAT_REQUIRE_POSTGRESQL();
    QUrl url(morvat::testing::postgreSqlUri());
    const QString user = url.userName();
    url.setPassword(QString());
    for (const QString& password : kPasswords) {
        SCOPED_TRACE(password.toStdString());
        const QString message =
            errorOf([&] { ConnectionSpec::parse(url.toString(), {}, {}, password).open(); });
        EXPECT_TRUE(message.contains(
            QStringLiteral("password authentication failed for user \"%1\"").arg(user)))
            << message.toStdString();
        EXPECT_FALSE(message.contains(u"****")) << message.toStdString();
        EXPECT_FALSE(message.contains(QLatin1String(morvat::testing::kMarkerPassword)));
    }
}

TEST(ConnectionSpecPostgreSQL, AServerThatDoesNotAnswerIsReported)
{
    MORVAT_REQUIRE_POSTGRESQL();
    // Port 1 on the loopback refuses at once.
    const QString message = errorOf([] {
        ConnectionSpec::parse(QStringLiteral("postgresql://ana:Secreto-99@127.0.0.1:1/nomina"))
            .open();
    });
    EXPECT_TRUE(message.startsWith(
        u"No se pudo abrir la base de datos PostgreSQL \"nomina\" en 127.0.0.1:1 con el usuario "
        u"\"ana\": el servidor no acepta conexiones en esa dirección y puerto ("))
        << message.toStdString();
    EXPECT_FALSE(message.contains(u"Secreto-99"));
}

}  // namespace
