/*
 * Gives a test a database of its own on SQLite or PostgreSQL and drops the PostgreSQL one
 * afterwards. The first demo request on an engine runs an external seeding program to make a
 * master; later requests copy that master, as a file on SQLite and as a template on PostgreSQL.
 * Statements that create or drop databases go through a short-lived connection to the server's own
 * database. If a step fails, the alias stays empty, which is how a caller sees that there is no
 * usable database.
 */
#include "packages/OMvGnProceOP/SeededDatabase.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUuid>

#include <gtest/gtest.h>

#include "support/PgEnvironment.h"

namespace morvat::testing {

namespace {

QString uniqueName(const QString& prefix)
{
    // Id128 gives 32 hex digits without braces or hyphens, so after a prefix such as test_ the
    // name works as an unquoted SQL identifier.
    return prefix + QUuid::createUuid().toString(QUuid::Id128);
}

// The server of MORVAT_PG_URI, as URI parts.
QUrl serverUrl()
{
    return QUrl(postgreSqlUri());
}

QUrl databaseUrl(const QString& database)
{
    QUrl url = serverUrl();
    url.setPath(u'/' + database);
    // The password is kept out of the URI and travels apart from it: in PGPASSWORD for the seed
    // program, in password() for a test.
    url.setPassword(QString());
    return url;
}

// Runs one statement on the server's own database.
bool onServer(const QString& statement)
{
    const QUrl url = serverUrl();
    const QString name = uniqueName(QStringLiteral("seeded-admin-"));
    bool done = false;
    {
        // The inner block destroys the query and the connection object before removeDatabase(),
        // which Qt needs to release the connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(url.host());
        db.setPort(url.port(5432));
        db.setUserName(url.userName());
        db.setPassword(url.password());
        // The path is "/name"; mid(1) drops the slash.
        db.setDatabaseName(url.path().mid(1));
        if (db.open()) {
            QSqlQuery query(db);
            done = query.exec(statement);
            if (!done)
                ADD_FAILURE() << statement.toStdString() << ": "
                              << query.lastError().text().toStdString();
        } else {
            ADD_FAILURE() << "PostgreSQL: " << db.lastError().text().toStdString();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return done;
}

// The demo data, seeded once per program: a SQLite file, or a PostgreSQL
// database that the tests' databases are made from (TEMPLATE). The
// PostgreSQL one is dropped when the program ends its tests.
class Master : public ::testing::Environment {
public:
    static Master& instance()
    {
        static Master* master = [] {
            // googletest takes ownership of a registered environment and deletes it, so it is made
            // with new and not deleted here.
            auto* made = new Master;
            ::testing::AddGlobalTestEnvironment(made);
            return made;
        }();
        return *master;
    }

    const QString& sqliteFile()
    {
        if (m_sqliteFile.isEmpty()) {
            const QString file = m_dir.filePath(QStringLiteral("master.sqlite"));
            // The name is kept only after a successful seed, so a failed attempt is tried again at
            // the next request.
            if (seed(file, {}))
                m_sqliteFile = file;
        }
        return m_sqliteFile;
    }

    const QString& postgreSqlDatabase()
    {
        if (m_pgDatabase.isEmpty()) {
            const QString name = uniqueName(QStringLiteral("seeded_"));
            const QStringList login{QStringLiteral("PGPASSWORD=") + serverUrl().password()};
            if (onServer(QStringLiteral("CREATE DATABASE %1").arg(name)) &&
                seed(databaseUrl(name).toString(), login)) {
                m_pgDatabase = name;
            }
        }
        return m_pgDatabase;
    }

    void TearDown() override
    {
        if (!m_pgDatabase.isEmpty())
            onServer(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_pgDatabase));
        // Cleared so that a later request makes a new master instead of naming a dropped one.
        m_pgDatabase.clear();
    }

private:
    static bool seed(const QString& alias, const QStringList& environment)
    {
        QString output;
        const int status =
            RunSeed({QStringLiteral("--db"), alias, QStringLiteral("--companies"),
                     QStringLiteral("3"), QStringLiteral("--contracts"), QStringLiteral("30")},
                    environment, &output);
        EXPECT_EQ(status, 0) << output.toStdString();
        return status == 0;
    }

    QTemporaryDir m_dir;
    QString m_sqliteFile;
    QString m_pgDatabase;
};

}  // namespace

int RunSeed(const QStringList& arguments, const QStringList& environment, QString* output)
{
    QProcess seed;
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    // Splits at the first '=' only: "A=b=c" sets A to "b=c".
    for (const QString& assignment : environment)
        variables.insert(assignment.section(u'=', 0, 0), assignment.section(u'=', 1));
    seed.setProcessEnvironment(variables);
    seed.setProcessChannelMode(QProcess::MergedChannels);
    seed.start(QStringLiteral(MORVAT_SEED), arguments);
    // Waits up to five minutes. False also covers a program that could not be started; output is
    // then left as it was.
    if (!seed.waitForFinished(300000))
        return -1;
    if (output)
        *output = QString::fromUtf8(seed.readAll());
    return seed.exitStatus() == QProcess::NormalExit ? seed.exitCode() : -1;
}

SeededDatabase::SeededDatabase(Engine engine, Contents contents)
{
    const bool demo = contents == Contents::Demo;
    if (engine == Engine::Sqlite) {
        const QString file = m_dir.filePath(QStringLiteral("demo.sqlite"));
        // Nothing is created here; only the path of the future file is handed out.
        if (!demo) {
            m_alias = file;
            return;
        }
        const QString master = Master::instance().sqliteFile();
        if (!master.isEmpty() && QFile::copy(master, file))
            m_alias = file;
        return;
    }
    const QString master = demo ? Master::instance().postgreSqlDatabase() : QString();
    const QString name = uniqueName(QStringLiteral("test_"));
    const QString statement = demo ? QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(name, master)
                                   : QStringLiteral("CREATE DATABASE %1").arg(name);
    // The master is checked first, so no statement with an empty template name is sent.
    if ((demo && master.isEmpty()) || !onServer(statement))
        return;
    // Set only once the database exists, since the destructor drops whatever is named here.
    m_database = name;
    m_alias = databaseUrl(name).toString();
    m_password = serverUrl().password();
    m_user = serverUrl().userName();
}

SeededDatabase::~SeededDatabase()
{
    // FORCE ends connections that are still open, which would otherwise make the drop fail.
    if (!m_database.isEmpty())
        onServer(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_database));
}

}  // namespace morvat::testing
