// morvat-seed's command line: what it writes on success, and on bad
// arguments or a database it cannot use a Spanish message, a non-zero status
// and nothing written.
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUrl>

#include <gtest/gtest.h>

#include "appserver/MNmPvaca/SeedCommand.h"
#include "support/PgEnvironment.h"
#include "support/TestDatabase.h"

namespace {

struct SeedRun {
    int status;
    QString out;
    QString err;
};

SeedRun seed(const QStringList& arguments)
{
    QString out, err;
    QTextStream outStream(&out), errStream(&err);
    const int status = appserver::runSeedCommand(arguments, outStream, errStream);
    return {status, out, err};
}

TEST(SeedCommandTest, WritesTheDemoDatabaseAndSaysWhat)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("demo.db"));
    const SeedRun run = seed({QStringLiteral("--db"), QStringLiteral("sqlite:") + path,
                              QStringLiteral("--companies=2"), QStringLiteral("--contracts"),
                              QStringLiteral("25"), QStringLiteral("--seed"), QStringLiteral("3")});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.startsWith(
        QStringLiteral("Datos de demostración escritos en la base de datos SQLite \"%1\": 2 "
                       "empresas, ")
            .arg(path)))
        << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(u" 25 contratos, "));
    EXPECT_TRUE(run.err.isEmpty());
    EXPECT_TRUE(QFile::exists(path));
}

TEST(SeedCommandTest, BadArgumentsTouchNoDatabase)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("demo.db"));
    const struct {
        QStringList arguments;
        const char16_t* expected;
    } cases[] = {
        {{QStringLiteral("--companies"), QStringLiteral("1"), QStringLiteral("--contracts"),
          QStringLiteral("1")},
         u"Falta --db"},
        {{QStringLiteral("--db"), path, QStringLiteral("--companies"), QStringLiteral("dos"),
          QStringLiteral("--contracts"), QStringLiteral("1")},
         u"El valor de --companies no es un número entero: dos"},
        {{QStringLiteral("--db"), path, QStringLiteral("--companies"), QStringLiteral("1"),
          QStringLiteral("--contracts"), QStringLiteral("-5")},
         u"El número de contratos debe estar entre 0"},
        {{QStringLiteral("--db"), path, QStringLiteral("--companies"), QStringLiteral("1"),
          QStringLiteral("--contracts"), QStringLiteral("1"), QStringLiteral("--as-of"),
          QStringLiteral("31/12/2024")},
         u"no es una fecha AAAA-MM-DD"},
        {{QStringLiteral("--db"), path, QStringLiteral("--companies"), QStringLiteral("1"),
          QStringLiteral("--contracts"), QStringLiteral("1"), QStringLiteral("--empresas"),
          QStringLiteral("1")},
         u"Opción desconocida: --empresas"},
        {{QStringLiteral("--db"), path, QStringLiteral("--companies"), QStringLiteral("1"),
          QStringLiteral("--contracts")},
         u"Falta el valor de --contracts"},
        {{QStringLiteral("--db"), QStringLiteral("postgresql://h"), QStringLiteral("--companies"),
          QStringLiteral("1"), QStringLiteral("--contracts"), QStringLiteral("1")},
         u"no indica la base de datos"},
        {{QStringLiteral("--db"), QStringLiteral("postgresql://ana:clave@localhost/morvat"),
          QStringLiteral("--companies"), QStringLiteral("1"), QStringLiteral("--contracts"),
          QStringLiteral("1")},
         u"La contraseña no se acepta"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const SeedRun run = seed(c.arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(run.err.contains(QString::fromUtf16(c.expected))) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(u"Uso: morvat-seed --db"));
        EXPECT_TRUE(run.out.isEmpty());
    }
    EXPECT_FALSE(QFile::exists(path));
}

TEST(SeedCommandTest, HelpAndVersionAnswerBeforeAnyOtherOption)
{
    const struct {
        QStringList arguments;
        QString expected;
    } cases[] = {
        {{QStringLiteral("--help")}, QStringLiteral("Estado de salida: 0 escrito")},
        {{QStringLiteral("--companies"), QStringLiteral("dos"), QStringLiteral("-h")},
         QStringLiteral("  --server SERVIDOR   Servidor PostgreSQL")},
        {{QStringLiteral("--version"), QStringLiteral("--calendar=x")},
         QStringLiteral("morvat-seed ")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const SeedRun run = seed(c.arguments);
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(run.out.contains(c.expected)) << run.out.toStdString();
        EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    }
}

TEST(SeedCommandTest, ADatabaseThatCannotBeOpenedIsNamed)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("no-existe/demo.db"));
    const SeedRun run =
        seed({QStringLiteral("--db"), path, QStringLiteral("--companies"), QStringLiteral("1"),
              QStringLiteral("--contracts"), QStringLiteral("1")});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.startsWith(
        QStringLiteral("No se pudo abrir la base de datos SQLite \"%1\"").arg(path)))
        << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty());
}

QString holidayFixture(const char* name)
{
    return QStringLiteral(MORVAT_HOLIDAY_FIXTURES "/") + QString::fromLatin1(name);
}

QStringList holidayArguments(const QString& db, const QString& file, const QString& calendars)
{
    return {QStringLiteral("--db"),       db,
            QStringLiteral("--holidays"), file,
            QStringLiteral("--company"),  QStringLiteral("1"),
            QStringLiteral("--calendar"), calendars};
}

TEST(SeedCommandTest, ImportsHolidaysAndSaysHowManyDaysChanged)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("demo.db"));
    ASSERT_EQ(seed({QStringLiteral("--db"), path, QStringLiteral("--companies=1"),
                    QStringLiteral("--contracts=1")})
                  .status,
              0);
    const QString file = holidayFixture("festivos.ics");
    const SeedRun first = seed(holidayArguments(path, file, QStringLiteral("1")));
    EXPECT_EQ(first.status, 0) << first.err.toStdString();
    EXPECT_TRUE(first.err.isEmpty());
    EXPECT_TRUE(first.out.startsWith(
        QStringLiteral("Festivos de %1 en los calendarios 1 de la empresa 1: ").arg(file)))
        << first.out.toStdString();
    // Every day of the file is a holiday now: a second import changes none.
    const SeedRun again = seed(holidayArguments(path, file, QStringLiteral("1,1")));
    EXPECT_EQ(again.out, QStringLiteral("Festivos de %1 en los calendarios 1 de la empresa 1: 0 "
                                        "días marcados como festivos, 13 ya lo eran.\n")
                             .arg(file));
}

TEST(SeedCommandTest, HolidayImportsThatCannotBeDoneChangeNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("demo.db"));
    const QString missing = dir.filePath(QStringLiteral("otra.db"));
    ASSERT_EQ(seed({QStringLiteral("--db"), path, QStringLiteral("--companies=1"),
                    QStringLiteral("--contracts=1")})
                  .status,
              0);
    const QString file = holidayFixture("festivos.ics");
    const struct {
        QStringList arguments;
        int status;
        QString expected;
    } cases[] = {
        {holidayArguments(path, file, QStringLiteral("1,uno")), 2,
         QStringLiteral("El valor de --calendar no es un número entero: uno.")},
        {holidayArguments(path, file, QStringLiteral("0")), 2,
         QStringLiteral("El valor de --calendar debe ser mayor que 0: 0.")},
        {holidayArguments(path, file, QStringLiteral("1")) << QStringLiteral("--contracts=4"), 2,
         QStringLiteral("La opción --contracts no se usa con --holidays.")},
        {{QStringLiteral("--db"), path, QStringLiteral("--holidays"), file},
         2,
         QStringLiteral("Falta la opción --company.")},
        {{QStringLiteral("--db"), path, QStringLiteral("--companies=1"),
          QStringLiteral("--contracts=1"), QStringLiteral("--calendar=1")},
         2,
         QStringLiteral("La opción --calendar solo se usa con --holidays.")},
        {holidayArguments(path, holidayFixture("malformado.ics"), QStringLiteral("1")), 1,
         QStringLiteral("El archivo %1 tiene 1 línea(s) que no son iCalendar válido. No se "
                        "cambió nada.")
             .arg(holidayFixture("malformado.ics"))},
        {holidayArguments(path, file, QStringLiteral("1,2")), 1,
         QStringLiteral("La empresa 1 no tiene el calendario 2. No se cambió nada.")},
        {holidayArguments(missing, file, QStringLiteral("1")), 1,
         QStringLiteral("No existe la base de datos %1 (créela con morvat-seed). No se cambió "
                        "nada.")
             .arg(missing)},
    };
    QFile database(path);
    ASSERT_TRUE(database.open(QIODevice::ReadOnly));
    const QByteArray before = database.readAll();
    database.close();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const SeedRun run = seed(c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_TRUE(run.err.startsWith(c.expected)) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
        ASSERT_TRUE(database.open(QIODevice::ReadOnly));
        EXPECT_EQ(database.readAll(), before);
        database.close();
    }
    EXPECT_FALSE(QFile::exists(missing));
}

TEST(SeedCommandPostgreSQL, LogsInAsTheUriUserWithMorvatPasswordAndShowsNoPassword)
{
    MORVAT_REQUIRE_POSTGRESQL();
    QUrl url(morvat::testing::postgreSqlUri());
    url.setPassword(QString());
    const QString wrong = QStringLiteral("Clave-Equivocada-42");
    qputenv("MORVAT_PASSWORD", wrong.toUtf8());
    const SeedRun run =
        seed({QStringLiteral("--db"), url.toString(), QStringLiteral("--companies"),
              QStringLiteral("1"), QStringLiteral("--contracts"), QStringLiteral("1")});
    // The password reached the server, for the URI's user, and was used up.
    EXPECT_FALSE(qEnvironmentVariableIsSet("MORVAT_PASSWORD"));
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains(u"el usuario o la contraseña no son correctos"))
        << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("\"%1\"").arg(url.userName())))
        << run.err.toStdString();
    EXPECT_FALSE(run.err.contains(wrong));
    EXPECT_TRUE(run.out.isEmpty());
}

TEST(SeedCommandPostgreSQL, WritesIntoADatabaseNamedOnTheServerOfServer)
{
    MORVAT_REQUIRE_POSTGRESQL();
    using morvat::testing::TestDatabase;
    const TestDatabase target(morvat::testing::Backend::PostgreSql, TestDatabase::Contents::Empty);
    ASSERT_TRUE(target.valid());
    const QUrl uri(target.alias());
    qputenv("MORVAT_PASSWORD", target.password().toUtf8());
    const SeedRun run =
        seed({QStringLiteral("--db"), uri.path().mid(1), QStringLiteral("--server"),
              QStringLiteral("%1:%2").arg(uri.host()).arg(uri.port()), QStringLiteral("--user"),
              target.user(), QStringLiteral("--companies"), QStringLiteral("2"),
              QStringLiteral("--contracts"), QStringLiteral("4")});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(target.scalar(QStringLiteral("SELECT COUNT(*) FROM GN_EMPRE")).toInt(), 2);
}

}  // namespace
