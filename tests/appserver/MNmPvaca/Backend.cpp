/*
 * Gives each test a private database: a temporary SQLite file or a uniquely named PostgreSQL
 * schema. SetUp chooses the schema name before the first openConnection, which sets the search
 * path to it; TearDown drops the schema and then removes the connection.
 */
#include "Backend.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include "direct/ConnectionSpec.h"
#include "support/PgEnvironment.h"

namespace morvat::testing {
namespace {

QString uniqueName()
{
    // Id128 writes 32 hexadecimal digits without braces or hyphens, so the schema name needs no
    // quoting in SQL.
    return QUuid::createUuid().toString(QUuid::Id128);
}

}  // namespace

void BackendTest::SetUp()
{
    if (dialect() == appserver::Dialect::PostgreSql) {
        MORVAT_REQUIRE_POSTGRESQL();
        m_schema = QStringLiteral("t_") + uniqueName();
    }
    ASSERT_TRUE(m_dir.isValid());
    m_db = openConnection();
    if (!m_schema.isEmpty()) {
        QSqlQuery query(m_db);
        // The connection's search path already names it.
        ASSERT_TRUE(query.exec(QStringLiteral("CREATE SCHEMA %1").arg(m_schema)))
            << query.lastError().text().toStdString();
    }
}

void BackendTest::TearDown()
{
    // TearDown also runs when SetUp skipped or failed before opening the connection.
    if (!m_db.isValid())
        return;
    if (!m_schema.isEmpty() && m_db.isOpen()) {
        QSqlQuery query(m_db);
        query.exec(QStringLiteral("DROP SCHEMA %1 CASCADE").arg(m_schema));
    }
    closeConnection(m_db);
}

QString BackendTest::alias() const
{
    return dialect() == appserver::Dialect::Sqlite ? m_dir.filePath(QStringLiteral("morvat.db"))
                                                   : postgreSqlUri();
}

QSqlDatabase BackendTest::openConnection() const
{
    QSqlDatabase db = direct::ConnectionSpec::parse(alias()).open(QStringLiteral("test"));
    if (!m_schema.isEmpty())
        appserver::execute(db, QStringLiteral("SET search_path TO %1").arg(m_schema));
    return db;
}

void BackendTest::closeConnection(QSqlDatabase& db)
{
    const QString name = db.connectionName();
    db.close();
    // Qt wants no handle left on a connection when it is removed; the name is read beforehand
    // because this reset loses it.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
}

}  // namespace morvat::testing
