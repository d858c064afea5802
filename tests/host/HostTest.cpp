// morvat-host run as a user runs it, offscreen: the screenshot of a seeded
// database on each engine, and how it turns bad input away.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include "support/PgEnvironment.h"
#include "support/TestDatabase.h"

namespace {

using morvat::testing::Backend;
using morvat::testing::TestDatabase;

struct HostRun {
    int status = -1;
    QString output;  // stdout and stderr
};

// Runs morvat-host with `arguments` and the environment changes given
// ("NAME=value" sets, "NAME" alone removes).
HostRun runHost(const QStringList& arguments, const QStringList& environment = {})
{
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    variables.remove(QStringLiteral("MORVAT_PASSWORD"));
    for (const QString& change : environment) {
        if (change.contains(u'='))
            variables.insert(change.section(u'=', 0, 0), change.section(u'=', 1));
        else
            variables.remove(change);
    }
    QProcess host;
    host.setProcessEnvironment(variables);
    host.setProcessChannelMode(QProcess::MergedChannels);
    host.start(QStringLiteral(MORVAT_HOST), arguments);
    host.closeWriteChannel();
    HostRun run;
    if (host.waitForFinished(120000) && host.exitStatus() == QProcess::NormalExit)
        run.status = host.exitCode();
    run.output = QString::fromUtf8(host.readAll());
    return run;
}

// Colours in a sample of the image: a blank or failed rendering has one.
int colourCount(const QImage& image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 7) {
        for (int x = 0; x < image.width(); x += 7)
            colours.insert(image.pixel(x, y));
    }
    return static_cast<int>(colours.size());
}

class HostScreenshotTest : public ::testing::TestWithParam<Backend> {};

TEST_P(HostScreenshotTest, LoadsTheModuleDrawsItsWindowAndLeaves)
{
    if (GetParam() == Backend::PostgreSql)
        MORVAT_REQUIRE_POSTGRESQL();
    TestDatabase database(GetParam(), TestDatabase::Contents::Demo);
    ASSERT_TRUE(database.valid());
    QTemporaryDir dir;
    const QString shot = dir.filePath(QStringLiteral("host.png"));

    // No --user and none of the variables a login shell sets: the user is
    // the URI's on PostgreSQL and the account's on SQLite.
    QStringList arguments{QStringLiteral("--db"),         database.alias(),
                          QStringLiteral("--company"),    QStringLiteral("2"),
                          QStringLiteral("--screenshot"), shot};
    const HostRun run =
        runHost(arguments,
                {QStringLiteral("MORVAT_PASSWORD=") + database.password(),
                 QStringLiteral("DISPLAY"), QStringLiteral("QT_QPA_PLATFORM"),
                 QStringLiteral("USER"), QStringLiteral("LOGNAME"), QStringLiteral("MORVAT_USER")});
    ASSERT_EQ(run.status, 0) << run.output.toStdString();
    if (!database.password().isEmpty()) {
        EXPECT_FALSE(run.output.contains(database.password()));
    }

    const QImage image(shot);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(814, 454));
    EXPECT_GT(colourCount(image), 4);
}

MORVAT_INSTANTIATE_BACKENDS(HostScreenshotTest);

TEST(HostBadInput, IsTurnedAwayWithOneClearMessageAndNothingWritten)
{
    TestDatabase database(Backend::Sqlite, TestDatabase::Contents::Demo);
    ASSERT_TRUE(database.valid());
    QTemporaryDir dir;
    const QString shot = dir.filePath(QStringLiteral("never.png"));
    const QString missing = dir.filePath(QStringLiteral("missing.sqlite"));
    const QString notADatabase = dir.filePath(QStringLiteral("notes.sqlite"));
    {
        QFile notes(notADatabase);
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
        notes.write(QByteArrayLiteral("esto no es una base de datos\n"));
    }
    const QByteArray notesBefore = [&] {
        QFile notes(notADatabase);
        return notes.open(QIODevice::ReadOnly) ? notes.readAll() : QByteArray();
    }();

    const struct {
        const char* what;
        QStringList arguments;
        QStringList environment;
        int status;
        const char* message;
    } cases[] = {
        {"no database given", {QStringLiteral("--screenshot"), shot}, {}, 2, "Falta --db"},
        {"a missing SQLite file",
         {QStringLiteral("--db"), missing, QStringLiteral("--screenshot"), shot},
         {},
         1,
         "No existe la base de datos"},
        {"a file that is no database",
         {QStringLiteral("--db"), notADatabase, QStringLiteral("--user"), QStringLiteral("clerk"),
          QStringLiteral("--screenshot"), shot},
         {},
         1,
         "notes.sqlite"},
        {"a password on the command line",
         {QStringLiteral("--db"), QStringLiteral("postgresql://ana:clave@localhost/morvat"),
          QStringLiteral("--screenshot"), shot},
         {},
         2,
         "La contraseña no se acepta"},
        {"a user code too long",
         {QStringLiteral("--db"), database.alias(), QStringLiteral("--user"),
          QStringLiteral("demasiadolargo"), QStringLiteral("--screenshot"), shot},
         {},
         1,
         "se admiten a lo sumo 8"},
        {"no display and no screenshot",
         {QStringLiteral("--db"), database.alias()},
         {QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY"),
          QStringLiteral("QT_QPA_PLATFORM")},
         2,
         "--screenshot"},
        {"a company the database does not hold",
         {QStringLiteral("--db"), database.alias(), QStringLiteral("--company"),
          QStringLiteral("9"), QStringLiteral("--screenshot"), shot},
         {},
         1,
         "No existe la empresa 9 en la base de datos."},
        {"a company code that is no number",
         {QStringLiteral("--db"), database.alias(), QStringLiteral("--company"),
          QStringLiteral("abc"), QStringLiteral("--screenshot"), shot},
         {},
         2,
         "--company 'abc' no es un código de empresa válido"},
        {"an unknown option",
         {QStringLiteral("--db"), database.alias(), QStringLiteral("--nada")},
         {},
         2,
         "nada"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const HostRun run = runHost(c.arguments, c.environment);
        EXPECT_EQ(run.status, c.status) << run.output.toStdString();
        EXPECT_TRUE(run.output.contains(QString::fromUtf8(c.message))) << run.output.toStdString();
        EXPECT_FALSE(QFile::exists(shot));
    }
    EXPECT_FALSE(QFile::exists(missing));
    QFile notes(notADatabase);
    ASSERT_TRUE(notes.open(QIODevice::ReadOnly));
    EXPECT_EQ(notes.readAll(), notesBefore);
}

TEST(HostOutputs, AScreenshotOverTheDatabaseIsRefusedBeforeTheLoad)
{
    TestDatabase database(Backend::Sqlite, TestDatabase::Contents::Demo);
    ASSERT_TRUE(database.valid());
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("ventana.png"));
    ASSERT_TRUE(QFile::link(database.alias(), link));
    auto contents = [&] {
        QFile file(database.alias());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray before = contents();
    const bool logBefore = QFile::exists(database.alias() + QStringLiteral("-wal"));

    for (const QString& shot :
         {database.alias(), link, database.alias() + QStringLiteral("-wal")}) {
        SCOPED_TRACE(shot.toStdString());
        const HostRun run =
            runHost({QStringLiteral("--db"), database.alias(), QStringLiteral("--user"),
                     QStringLiteral("clerk"), QStringLiteral("--screenshot"), shot});
        EXPECT_EQ(run.status, 2) << run.output.toStdString();
        EXPECT_TRUE(run.output.contains(
            QStringLiteral("--screenshot %1 es un archivo de la base de datos").arg(shot)))
            << run.output.toStdString();
    }
    EXPECT_EQ(contents(), before);
    EXPECT_EQ(QFile::exists(database.alias() + QStringLiteral("-wal")), logBefore);
}

TEST(HostHelp, NamesWhereTheUserAndThePasswordComeFrom)
{
    const HostRun run = runHost({QStringLiteral("--help")});
    EXPECT_EQ(run.status, 0);
    for (const char* named : {"--user", "MORVAT_USER", "MORVAT_PASSWORD_FILE"})
        EXPECT_TRUE(run.output.contains(QLatin1String(named))) << named;
}

}  // namespace
