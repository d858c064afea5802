// The direct connection on real engines: opening and closing, the session
// statements run after each connect, transactions, and failures that say what
// went wrong without ever showing the password.
#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include "direct/Database.h"
#include "support/DirectBackend.h"
#include "support/Failure.h"

using direct::Database;
using morvat::testing::failureOf;

namespace {

class DatabaseTest : public morvat::testing::DirectBackendTest {
protected:
    // Rows of T as another connection sees them.
    int committedRows()
    {
        Database other;
        define(other);
        other.open();
        QSqlQuery query(other.sqlDatabase());
        EXPECT_TRUE(query.exec(QStringLiteral("SELECT COUNT(*) FROM T")));
        return query.next() ? query.value(0).toInt() : -1;
    }
};

TEST_P(DatabaseTest, OpensClosesAndReopensTheSameDatabase)
{
    Database& db = database();
    EXPECT_FALSE(db.connected());
    db.open();
    ASSERT_TRUE(db.connected());
    db.execSQL(QStringLiteral("CREATE TABLE T (X INTEGER)"));
    db.execSQL(QStringLiteral("INSERT INTO T VALUES (1)"));
    db.close();
    EXPECT_FALSE(db.connected());
    EXPECT_TRUE(
        failureOf<rtl::EDatabaseError>([&] { db.sqlDatabase(); }).contains(u"no está abierta"));

    db.setConnected(true);
    EXPECT_EQ(committedRows(), 1);
}

TEST_P(DatabaseTest, AfterConnectRunsOnEachConnectAndItsFailureLeavesItClosed)
{
    Database& db = database();
    int connects = 0;
    db.afterConnect = [&](Database& connection) {
        ++connects;
        EXPECT_TRUE(connection.connected());
        connection.execSQL(QStringLiteral("CREATE TEMP TABLE SESION (X INTEGER)"));
    };
    db.open();
    db.execSQL(QStringLiteral("INSERT INTO SESION VALUES (1)"));
    db.close();
    db.open();
    db.execSQL(QStringLiteral("INSERT INTO SESION VALUES (1)"));
    EXPECT_EQ(connects, 2);
    db.close();

    db.afterConnect = [](Database& connection) {
        connection.execSQL(QStringLiteral("SET ALGO QUE NO EXISTE"));
    };
    const QString message = failureOf<rtl::EDatabaseError>([&] { db.open(); });
    EXPECT_TRUE(message.contains(u"SET ALGO QUE NO EXISTE")) << message.toStdString();
    EXPECT_FALSE(db.connected());
}

TEST_P(DatabaseTest, TransactionsCommitOrRollBack)
{
    Database& db = database();
    db.open();
    db.execSQL(QStringLiteral("CREATE TABLE T (X INTEGER)"));

    db.startTransaction();
    EXPECT_TRUE(db.inTransaction());
    db.execSQL(QStringLiteral("INSERT INTO T VALUES (1)"));
    EXPECT_FALSE(failureOf<rtl::EDatabaseError>([&] { db.startTransaction(); }).isEmpty());
    db.rollback();
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(committedRows(), 0);

    db.startTransaction();
    db.execSQL(QStringLiteral("INSERT INTO T VALUES (2)"));
    db.commit();
    EXPECT_EQ(committedRows(), 1);

    EXPECT_TRUE(
        failureOf<rtl::EDatabaseError>([&] { db.commit(); }).contains(u"no hay una transacción"));

    db.startTransaction();
    db.execSQL(QStringLiteral("INSERT INTO T VALUES (3)"));
    db.close();
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(committedRows(), 1);
}

TEST_P(DatabaseTest, AFailingStatementNamesTheStatementAndTheServersReason)
{
    Database& db = database();
    db.setObjectName(QStringLiteral("DBGnLibre"));
    db.open();
    const QString message = failureOf<rtl::EDatabaseError>(
        [&] { db.execSQL(QStringLiteral("SELECT X FROM NO_EXISTE")); });
    EXPECT_TRUE(message.startsWith(u"DBGnLibre")) << message.toStdString();
    EXPECT_TRUE(message.contains(u"SELECT X FROM NO_EXISTE"));
    EXPECT_TRUE(message.contains(u"no_existe", Qt::CaseInsensitive));
    EXPECT_TRUE(db.connected());
}

TEST_P(DatabaseTest, ADefinitionThatCannotConnectSaysWhatWasWrong)
{
    Database& db = database();
    QString expected;
    if (isPostgreSql()) {
        db.setParam(direct::kDatabaseParam, QStringLiteral("no_hay_tal_base"));
        expected = QStringLiteral("no_hay_tal_base");
    } else {
        db.setParam(direct::kDatabaseParam, QStringLiteral("/no/hay/tal/carpeta/x.db"));
        expected = QStringLiteral("/no/hay/tal/carpeta/x.db");
    }
    const QString message = failureOf<rtl::EDatabaseError>([&] { db.open(); });
    EXPECT_TRUE(message.contains(expected)) << message.toStdString();
    EXPECT_FALSE(db.connected());

    db.setParam(direct::kDriverIdParam, QStringLiteral("MYSQL"));
    EXPECT_TRUE(failureOf<rtl::EDatabaseError>([&] { db.open(); }).contains(u"'MYSQL'"));
}

TEST_P(DatabaseTest, ARefusedLoginNeverShowsThePassword)
{
    if (!isPostgreSql())
        GTEST_SKIP() << "a SQLite file has no login";
    Database& db = database();
    const QString wrong = QStringLiteral("clave-Equivocada;'x");
    db.setParam(direct::kPasswordParam, wrong);
    const QString message = failureOf<rtl::EDatabaseError>([&] { db.open(); });
    EXPECT_TRUE(message.contains(u"contraseña")) << message.toStdString();
    EXPECT_TRUE(message.contains(db.param(direct::kUserNameParam)));
    EXPECT_FALSE(message.contains(wrong));
    EXPECT_FALSE(message.contains(password()));
    EXPECT_FALSE(db.connected());
}

TEST_P(DatabaseTest, TheDefinitionCannotChangeWhileConnected)
{
    Database& db = database();
    db.open();
    EXPECT_FALSE(failureOf<rtl::EDatabaseError>([&] {
                     db.setParam(direct::kDatabaseParam, QStringLiteral("otra"));
                 }).isEmpty());
    db.close();
    db.setParam(direct::kDriverIdParam, QStringLiteral("sqlite"));
    EXPECT_EQ(db.driverName(), u"sqlite");
    EXPECT_EQ(db.driver().kind, direct::DriverKind::SQLITE);
}

MORVAT_INSTANTIATE_BACKENDS(DatabaseTest);

// SQL Server and Oracle have no server here: their connection text is
// checked as text, and an attempt to open fails cleanly.
TEST(OdbcDatabaseTest, BuildsABracedConnectionStringAndNeverShowsThePassword)
{
    Database db;
    db.setParam(direct::kDriverIdParam, QStringLiteral("MSSQL"));
    db.setParam(direct::kServerParam, QStringLiteral("srv;TRUSTED_CONNECTION=yes"));
    db.setParam(direct::kDatabaseParam, QStringLiteral("Nomina}x"));
    db.setParam(direct::kUserNameParam, QStringLiteral("ana"));
    db.setParam(direct::kPasswordParam, QStringLiteral("s3creta;PWD=otra"));
    EXPECT_EQ(Database::odbcConnectionString(db),
              u"DRIVER={ODBC Driver 18 for SQL Server};SERVER={srv;TRUSTED_CONNECTION=yes};"
              u"DATABASE={Nomina}}x}");

    db.setParam(direct::kDriverIdParam, QStringLiteral("ORA"));
    db.setParam(direct::kOdbcDriverParam, QStringLiteral("Oracle 21"));
    EXPECT_EQ(Database::odbcConnectionString(db),
              u"DRIVER={Oracle 21};DBQ={srv;TRUSTED_CONNECTION=yes/Nomina}}x}");

    const QString message = failureOf<rtl::EDatabaseError>([&] { db.open(); });
    EXPECT_TRUE(message.startsWith(u"No se pudo abrir la base de datos ORA"))
        << message.toStdString();
    EXPECT_FALSE(message.contains(u"s3creta"));
    EXPECT_FALSE(db.connected());
}

}  // namespace
