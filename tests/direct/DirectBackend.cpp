#include "DirectBackend.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUuid>

#include "direct/ConnectionSpec.h"
#include "rtl/Exception.h"
#include "support/PgEnvironment.h"

namespace morvat::testing {
namespace {

// Runs one statement on the server's own database, outside any test database.
void runAsAdmin(const QString& statement)
{
    const direct::ConnectionSpec spec = direct::ConnectionSpec::parse(postgreSqlUri());
    QString name;
    {
        QSqlDatabase admin = spec.open(QStringLiteral("direct-test-admin"));
        name = admin.connectionName();
        QSqlQuery query(admin);
        if (!query.exec(statement))
            ADD_FAILURE() << query.lastError().text().toStdString();
    }
    QSqlDatabase::removeDatabase(name);
}

}  // namespace

void DirectBackendTest::SetUp()
{
    if (isPostgreSql()) {
        MORVAT_REQUIRE_POSTGRESQL();
        m_pgDatabase = QStringLiteral("direct_") + QUuid::createUuid().toString(QUuid::Id128);
        runAsAdmin(QStringLiteral("CREATE DATABASE %1").arg(m_pgDatabase));
    }
    ASSERT_TRUE(m_dir.isValid());
    m_database = std::make_unique<direct::Database>();
    define(*m_database);
    if (!HasFatalFailure())
        prepare();
}

void DirectBackendTest::openAndRun(const QString& postgreSql, const QString& sqlite)
{
    m_database->open();
    m_database->execSQL(isPostgreSql() ? postgreSql : sqlite);
}

void DirectBackendTest::TearDown()
{
    m_database.reset();
    if (!m_pgDatabase.isEmpty())
        runAsAdmin(QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(m_pgDatabase));
}

void DirectBackendTest::define(direct::Database& db) const
{
    if (!isPostgreSql()) {
        db.setParam(direct::kDriverIdParam, QStringLiteral("SQLITE"));
        db.setParam(direct::kDatabaseParam, m_dir.filePath(QStringLiteral("direct.db")));
        return;
    }
    const QUrl uri(postgreSqlUri());
    db.setParam(direct::kDriverIdParam, QStringLiteral("PG"));
    db.setParam(direct::kServerParam, QStringLiteral("%1:%2").arg(uri.host()).arg(uri.port(5432)));
    db.setParam(direct::kDatabaseParam, m_pgDatabase);
    db.setParam(direct::kUserNameParam, uri.userName());
    db.setParam(direct::kPasswordParam, uri.password());
}

QString DirectBackendTest::password() const
{
    return isPostgreSql() ? QUrl(postgreSqlUri()).password() : QString();
}

}  // namespace morvat::testing
