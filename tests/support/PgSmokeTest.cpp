// Proves that the pg-labelled tests reach a real server: CI must never pass
// them by skipping.
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <gtest/gtest.h>

#include "support/PgEnvironment.h"

TEST(PostgreSQLSmoke, ConnectsToTheClusterAndRunsAQuery)
{
    MORVAT_REQUIRE_POSTGRESQL();
    const QUrl uri(morvat::testing::postgreSqlUri());
    {
        // The handle and the query live in this block so that both are gone before removeDatabase,
        // which expects no user of the connection to be left.
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("smoke"));
        db.setHostName(uri.host());
        // Without a port in the URI, PostgreSQL's usual 5432 is taken.
        db.setPort(uri.port(5432));
        // The path keeps its leading slash: "/postgres" gives the name "postgres".
        db.setDatabaseName(uri.path().mid(1));
        db.setUserName(uri.userName());
        db.setPassword(uri.password());
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        QSqlQuery query(db);
        ASSERT_TRUE(
            query.exec(QStringLiteral("SELECT current_setting('server_version_num')::int")));
        ASSERT_TRUE(query.next());
        EXPECT_GE(query.value(0).toInt(), 150000);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("smoke"));
}
