#include "Backend.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUuid>

#include "support/PgEnvironment.h"

namespace morvat::testing {
namespace {

QString uniqueName()
{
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
    ASSERT_TRUE(m_db.isOpen()) << m_db.lastError().text().toStdString();
    if (!m_schema.isEmpty()) {
        QSqlQuery query(m_db);
        ASSERT_TRUE(query.exec(QStringLiteral("CREATE SCHEMA %1").arg(m_schema)))
            << query.lastError().text().toStdString();
        ASSERT_TRUE(query.exec(QStringLiteral("SET search_path TO %1").arg(m_schema)));
    }
}

void BackendTest::TearDown()
{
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
    const QString name = uniqueName();
    if (dialect() == appserver::Dialect::Sqlite) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(alias());
        db.open();
        QSqlQuery(db).exec(QStringLiteral("PRAGMA foreign_keys = ON"));
        return db;
    }
    const QUrl uri(postgreSqlUri());
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    db.setHostName(uri.host());
    db.setPort(uri.port(5432));
    db.setDatabaseName(uri.path().mid(1));
    db.setUserName(uri.userName());
    db.setPassword(uri.password());
    if (db.open()) {
        QSqlQuery query(db);
        query.exec(QStringLiteral("SET client_min_messages TO warning"));
        if (!m_schema.isEmpty())
            query.exec(QStringLiteral("SET search_path TO %1").arg(m_schema));
    }
    return db;
}

void BackendTest::closeConnection(QSqlDatabase& db)
{
    const QString name = db.connectionName();
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
}

}  // namespace morvat::testing
