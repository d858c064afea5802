/*
 * Gives each test a database of its own without seeding each time. A seed is written once into a
 * master, itself a TestDatabase made empty, and make() then copies that master: as a file for
 * SQLite, through CREATE DATABASE with a template for PostgreSQL. An alias is set only when make()
 * succeeds, and valid() rests on that. Statements for the PostgreSQL server go through one
 * short-lived administrative connection. Masters live until gtest tears down its environments, and
 * the tests' copies until their own destructors.
 */
#include "support/TestDatabase.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUuid>

#include <map>

#include <gtest/gtest.h>

#include "direct/ConnectionSpec.h"
#include "rtl/Exception.h"
#include "support/PgEnvironment.h"
#include "support/SeedRunner.h"

namespace morvat::testing {

namespace {

// Id128 writes 32 hexadecimal digits without braces or hyphens, so the name can stand unquoted in
// SQL. "test_" and the digits make 37 characters, within PostgreSQL's limit of 63.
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

// The databases that seeds write, each once per program and engine, that
// the tests' databases are copied from. They are dropped when the program
// ends its tests.
class Masters : public ::testing::Environment {
public:
    static Masters& instance()
    {
        static Masters* masters = [] {
            // gtest takes ownership of a registered environment and deletes it, so it must come
            // from new and is not deleted here.
            auto* made = new Masters;
            ::testing::AddGlobalTestEnvironment(made);
            return made;
        }();
        return *masters;
    }

    // The master of `seed` on `backend`, written now when it is not yet;
    // nullptr when it could not be.
    const TestDatabase* of(const Seed& seed, Backend backend)
    {
        // A program may point MORVAT_PG_URI at a server of its own midway
        // (the reliability tests' cluster): a master serves its server only.
        const QUrl server = serverUrl();
        // The seed "demo" has the key "demo/sqlite" on SQLite and, for a server at localhost:5433,
        // "demo/pg/localhost:5433". Two seeds with one name would share a master.
        const QString key =
            seed.name + (backend == Backend::Sqlite
                             ? QStringLiteral("/sqlite")
                             : QStringLiteral("/pg/%1:%2").arg(server.host()).arg(server.port()));
        auto found = m_masters.find(key);
        if (found != m_masters.end())
            return found->second.get();
        // Asks for Empty, which never comes back to Masters, so making a master cannot recurse.
        auto master = std::make_unique<TestDatabase>(backend, TestDatabase::Contents::Empty);
        if (!master->valid())
            return nullptr;
        seed.fill(*master);
        // fill() reports errors only as gtest failures. A failure in the current test, even an
        // earlier one, discards this master: its destructor drops it, and the next test that needs
        // the seed writes it again.
        if (::testing::Test::HasFailure())
            return nullptr;
        return m_masters.emplace(key, std::move(master)).first->second.get();
    }

    // Destroying the masters drops their databases, while gtest can still record a failure to do
    // so.
    void TearDown() override { m_masters.clear(); }

private:
    std::map<QString, std::unique_ptr<TestDatabase>> m_masters;
};

}  // namespace

const Seed& demoSeed()
{
    static const Seed seed{
        QStringLiteral("demo"), [](const TestDatabase& database) {
            // The alias carries no password, so the seed program gets it through PGPASSWORD, which
            // PostgreSQL's client library reads. For SQLite the value is empty.
            QString output;
            const QStringList login{QStringLiteral("PGPASSWORD=") + database.password()};
            const int status =
                runSeed({QStringLiteral("--db"), database.alias(), QStringLiteral("--companies"),
                         QStringLiteral("3"), QStringLiteral("--contracts"), QStringLiteral("30")},
                        login, &output);
            EXPECT_EQ(status, 0) << output.toStdString();
        }};
    return seed;
}

bool runOnPostgreSqlServer(const QString& statement)
{
    // Kept outside the try block so that the connection is removed after `admin` and `query` are
    // gone. It stays empty when opening raised, and then there is nothing to remove.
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

TestDatabase::TestDatabase(Backend backend, Contents contents) : TestDatabase(backend)
{
    if (contents == Contents::Demo) {
        copyOf(demoSeed());
        return;
    }
    make({});
}

TestDatabase::TestDatabase(Backend backend, const Seed& seed) : TestDatabase(backend)
{
    copyOf(seed);
}

void TestDatabase::copyOf(const Seed& seed)
{
    // Without a master nothing is made and valid() stays false.
    if (const TestDatabase* master = Masters::instance().of(seed, m_backend))
        make(master->location());
}

void TestDatabase::make(const QString& original)
{
    if (m_backend == Backend::Sqlite) {
        // For an empty database only the path is set here; no file is created yet.
        const QString file = m_dir.filePath(QStringLiteral("morvat.db"));
        if (original.isEmpty() || QFile::copy(original, file))
            m_alias = file;
        else
            ADD_FAILURE() << "cannot copy " << original.toStdString();
        return;
    }
    // PostgreSQL refuses to copy a template while other sessions are connected to it, so
    // connections to the original must be closed before this, also when copy() is used.
    const QString name = uniqueName(QStringLiteral("test_"));
    const QString statement =
        original.isEmpty() ? QStringLiteral("CREATE DATABASE %1").arg(name)
                           : QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(name, original);
    if (!runOnPostgreSqlServer(statement))
        return;
    // Set only after CREATE DATABASE worked, so the destructor drops nothing that was not made.
    m_pgDatabase = name;
    m_alias = databaseUri(name);
    m_user = serverUrl().userName();
    m_password = serverUrl().password();
}

TestDatabase::~TestDatabase()
{
    // FORCE ends sessions still connected, which would otherwise make the DROP fail. A SQLite file
    // needs no step here: it goes with m_dir.
    if (!m_pgDatabase.isEmpty())
        runOnPostgreSqlServer(
            QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_pgDatabase));
}

std::unique_ptr<TestDatabase> TestDatabase::copy() const
{
    std::unique_ptr<TestDatabase> copied(new TestDatabase(m_backend));
    // m_backend is the bare engine, so for a NetworkSqlite original the constructor above saw
    // Sqlite and set this flag to false; it has to be carried over.
    copied->m_throughNetwork = m_throughNetwork;
    copied->make(location());
    return copied;
}

QSqlDatabase TestDatabase::openConnection(const QString& purpose) const
{
    return direct::ConnectionSpec::parse(m_alias, {}, {}, m_password).open(purpose);
}

void TestDatabase::closeConnection(QSqlDatabase& db)
{
    // The order matters: the name is lost once `db` is reset, and removeDatabase expects that no
    // handle to the connection is left. Copies held elsewhere must be gone too.
    const QString name = db.connectionName();
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
}

QVariant TestDatabase::scalar(const QString& statement) const
{
    QVariant value;
    // The query lives in the inner block so that it is destroyed before its connection is closed.
    // A statement that fails is reported and leaves the value invalid.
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

FreshConnection::FreshConnection(const TestDatabase& database)
{
    try {
        // Only the name is kept; the connection itself stays open in Qt's registry, where db()
        // finds it again.
        m_name = database.openConnection(QStringLiteral("fresh")).connectionName();
    } catch (const rtl::Exception& error) {
        ADD_FAILURE() << "cannot open " << database.alias().toStdString() << ": "
                      << error.message().toStdString();
    }
}

FreshConnection::~FreshConnection()
{
    if (m_name.isEmpty())
        return;
    // The false argument keeps Qt from reopening a connection that is about to be closed.
    QSqlDatabase connection = QSqlDatabase::database(m_name, false);
    TestDatabase::closeConnection(connection);
}

}  // namespace morvat::testing
