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
                       "empresas, ").arg(path)))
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
        {{QStringLiteral("--companies"), QStringLiteral("1"), QStringLiteral("--contracts"), QStringLiteral("1")},
         u"Falta la opción --db"},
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
         u"Falta el valor de la opción --contracts"},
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

TEST(SeedCommandTest, ADatabaseThatCannotBeOpenedIsNamed)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("no-existe/demo.db"));
    const SeedRun run = seed({QStringLiteral("--db"), path, QStringLiteral("--companies"),
                          QStringLiteral("1"), QStringLiteral("--contracts"), QStringLiteral("1")});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.startsWith(QStringLiteral("No se pudo abrir la base de datos SQLite \"%1\"").arg(path)))
        << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty());
}

TEST(SeedCommandPostgreSQL, LogsInAsTheUriUserWithMorvatPasswordAndShowsNoPassword)
{
    MORVAT_REQUIRE_POSTGRESQL();
    QUrl url(morvat::testing::postgreSqlUri());
    url.setPassword(QString());
    const QString wrong = QStringLiteral("Clave-Equivocada-42");
    qputenv("MORVAT_PASSWORD", wrong.toUtf8());
    const SeedRun run = seed({QStringLiteral("--db"), url.toString(), QStringLiteral("--companies"),
                          QStringLiteral("1"), QStringLiteral("--contracts"), QStringLiteral("1")});
    // The password reached the server, for the URI's user, and was used up.
    EXPECT_FALSE(qEnvironmentVariableIsSet("MORVAT_PASSWORD"));
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains(u"el usuario o la contraseña no son correctos")) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("\"%1\"").arg(url.userName()))) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains(wrong));
    EXPECT_TRUE(run.out.isEmpty());
}

}  // namespace
