#include "support/TestDatabase.h"

#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUuid>

#include <gtest/gtest.h>

#include "direct/ConnectionSpec.h"
#include "rtl/Exception.h"
#include "support/PgEnvironment.h"

namespace morvat::testing {

namespace {

QString uniqueName(const QString& prefix)
{
    return prefix + QUuid::createUuid().toString(QUuid::Id128);
}

QUrl serverUrl()
{
    return QUrl(postgreSqlUri());
}

// The URI of one database on the server, without the password.
QString databaseUri(const QString& database)
{
    QUrl url = serverUrl();
    url.setPath(u'/' + database);
    url.setPassword(QString());
    return url.toString();
}

// The demo data, seeded once per program: a SQLite file, or a PostgreSQL
// database that the tests' databases are made from (TEMPLATE). The
// PostgreSQL one is dropped when the program ends its tests.
class DemoMaster : public ::testing::Environment {
public:
    static DemoMaster& instance()
    {
        static DemoMaster* master = [] {
            auto* made = new DemoMaster;
            ::testing::AddGlobalTestEnvironment(made);
            return made;
        }();
        return *master;
    }

    // The master's location: a file path or a database name; empty when it
    // could not be seeded.
    const QString& of(Backend backend)
    {
        return backend == Backend::Sqlite ? sqliteFile() : postgreSqlDatabase();
    }

    void TearDown() override
    {
        if (!m_pgDatabase.isEmpty())
            runOnPostgreSqlServer(
                QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_pgDatabase));
        m_pgDatabase.clear();
    }

private:
    const QString& sqliteFile()
    {
        if (m_sqliteFile.isEmpty()) {
            const QString file = m_dir.filePath(QStringLiteral("master.sqlite"));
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
            if (runOnPostgreSqlServer(QStringLiteral("CREATE DATABASE %1").arg(name)) &&
                seed(databaseUri(name), login)) {
                m_pgDatabase = name;
            }
        }
        return m_pgDatabase;
    }

    static bool seed(const QString& alias, const QStringList& environment)
    {
        QString output;
        const int status =
            runSeed({QStringLiteral("--db"), alias, QStringLiteral("--companies"),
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

bool runOnPostgreSqlServer(const QString& statement)
{
    QString name;
    bool done = false;
    try {
        QSqlDatabase admin =
            direct::ConnectionSpec::parse(postgreSqlUri()).open(QStringLiteral("test-admin"));
        name = admin.connectionName();
        QSqlQuery query(admin);
        done = query.exec(statement);
        if (!done)
            ADD_FAILURE() << statement.toStdString() << ": "
                          << query.lastError().text().toStdString();
    } catch (const rtl::EDatabaseError& error) {
        ADD_FAILURE() << "PostgreSQL: " << error.message().toStdString();
    }
    if (!name.isEmpty())
        QSqlDatabase::removeDatabase(name);
    return done;
}

int runSeed(const QStringList& arguments, const QStringList& environment, QString* output)
{
    QProcess seed;
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    for (const QString& assignment : environment)
        variables.insert(assignment.section(u'=', 0, 0), assignment.section(u'=', 1));
    seed.setProcessEnvironment(variables);
    seed.setProcessChannelMode(QProcess::MergedChannels);
    seed.start(QStringLiteral(MORVAT_SEED), arguments);
    if (!seed.waitForFinished(300000))
        return -1;
    if (output)
        *output = QString::fromUtf8(seed.readAll());
    return seed.exitStatus() == QProcess::NormalExit ? seed.exitCode() : -1;
}

TestDatabase::TestDatabase(Backend backend, Contents contents) : m_backend(backend)
{
    if (contents == Contents::Empty) {
        make({});
        return;
    }
    const QString master = DemoMaster::instance().of(backend);
    if (!master.isEmpty())
        make(master);
}

void TestDatabase::make(const QString& original)
{
    if (m_backend == Backend::Sqlite) {
        const QString file = m_dir.filePath(QStringLiteral("morvat.db"));
        if (original.isEmpty() || QFile::copy(original, file))
            m_alias = file;
        else
            ADD_FAILURE() << "cannot copy " << original.toStdString();
        return;
    }
    const QString name = uniqueName(QStringLiteral("test_"));
    const QString statement =
        original.isEmpty() ? QStringLiteral("CREATE DATABASE %1").arg(name)
                           : QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(name, original);
    if (!runOnPostgreSqlServer(statement))
        return;
    m_pgDatabase = name;
    m_alias = databaseUri(name);
    m_user = serverUrl().userName();
    m_password = serverUrl().password();
}

TestDatabase::~TestDatabase()
{
    if (!m_pgDatabase.isEmpty())
        runOnPostgreSqlServer(
            QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_pgDatabase));
}

std::unique_ptr<TestDatabase> TestDatabase::copy() const
{
    std::unique_ptr<TestDatabase> copied(new TestDatabase(m_backend));
    copied->make(m_backend == Backend::Sqlite ? m_alias : m_pgDatabase);
    return copied;
}

QSqlDatabase TestDatabase::openConnection(const QString& purpose) const
{
    return direct::ConnectionSpec::parse(m_alias, {}, {}, m_password).open(purpose);
}

void TestDatabase::closeConnection(QSqlDatabase& db)
{
    const QString name = db.connectionName();
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
}

QVariant TestDatabase::scalar(const QString& statement) const
{
    QVariant value;
    QSqlDatabase db = openConnection(QStringLiteral("test-scalar"));
    {
        QSqlQuery query(db);
        EXPECT_TRUE(query.exec(statement)) << query.lastError().text().toStdString();
        if (query.next())
            value = query.value(0);
    }
    closeConnection(db);
    return value;
}

}  // namespace morvat::testing
