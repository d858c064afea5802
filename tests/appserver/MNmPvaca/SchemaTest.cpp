// The schema on both engines: creation, versions and migrations, and the
// column types and checks that must mean the same on SQLite and PostgreSQL.
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <gtest/gtest.h>

#include "SqlBackendTest.h"
#include "appserver/MNmPvaca/Schema.h"
#include "appserver/MNmPvaca/Sql.h"
#include "appserver/MNmPvaca/Tables.h"
#include "rtl/Exception.h"

using appserver::Dialect;
using appserver::Schema;

namespace {

class SchemaTest : public morvat::testing::SqlBackendTest {
protected:
    bool run(const QString& statement) const
    {
        QSqlQuery query(db());
        return query.exec(statement);
    }
    int count(const QString& table) const
    {
        QSqlQuery query(db());
        query.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table));
        return query.next() ? query.value(0).toInt() : -1;
    }
    QString ensureError(const Schema& schema) const
    {
        try {
            schema.ensure(db());
        } catch (const rtl::EDatabaseError& error) {
            return error.message();
        }
        return {};
    }
};

TEST_P(SchemaTest, CreatesEveryTableWithItsColumnsAtTheCurrentVersion)
{
    EXPECT_EQ(Schema::installedVersion(db()), 0);
    Schema().ensure(db());
    EXPECT_EQ(Schema::installedVersion(db()), Schema::kCurrentVersion);
    for (const appserver::TableDef& table : appserver::tables()) {
        QStringList columns;
        for (const appserver::ColumnDef& column : table.columns)
            columns << column.name.toString();
        const QString select = QStringLiteral("SELECT %1 FROM %2 WHERE 1 = 0")
                                   .arg(columns.join(u", "), table.name.toString());
        QSqlQuery query(db());
        EXPECT_TRUE(query.exec(select)) << query.lastError().text().toStdString();
    }
}

TEST_P(SchemaTest, EnsuringAnUpToDateDatabaseKeepsItsRows)
{
    Schema().ensure(db());
    ASSERT_TRUE(
        run(QStringLiteral("INSERT INTO GN_PAISE (COD_PAIS, NOM_PAIS) VALUES (57, 'Colombia')")));
    Schema().ensure(db());
    EXPECT_EQ(count(QStringLiteral("GN_PAISE")), 1);
}

TEST_P(SchemaTest, RefusesANewerVersionAndLeavesItAlone)
{
    Schema().ensure(db());
    const int newer = Schema::kCurrentVersion + 1;
    ASSERT_TRUE(run(QStringLiteral("UPDATE GN_ESQUE SET NUM_VERS = %1").arg(newer)));
    const QString message = ensureError(Schema());
    EXPECT_TRUE(message.contains(QStringLiteral("versión %1 del esquema").arg(newer)))
        << message.toStdString();
    EXPECT_TRUE(
        message.contains(QStringLiteral("hasta la versión %1").arg(Schema::kCurrentVersion)));
    EXPECT_EQ(Schema::installedVersion(db()), newer);
}

TEST_P(SchemaTest, RefusesSuiteTablesThatCarryNoVersion)
{
    ASSERT_TRUE(run(QStringLiteral("CREATE TABLE NM_CONTR (COD_EMPR INTEGER)")));
    EXPECT_FALSE(ensureError(Schema()).isEmpty());
    EXPECT_FALSE(appserver::tableExists(db(), u"GN_ESQUE"));
}

TEST_P(SchemaTest, AWorkSessionLeavesADatabaseWithoutTheSchemaAsItWas)
{
    auto tables = [&] {
        QSqlQuery query(db());
        query.exec(dialect() == Dialect::Sqlite
                       ? QStringLiteral("SELECT name FROM sqlite_master ORDER BY name")
                       : QStringLiteral("SELECT table_name FROM information_schema.tables WHERE "
                                        "table_schema = current_schema() ORDER BY 1"));
        QStringList names;
        while (query.next())
            names << query.value(0).toString();
        return names;
    };
    auto bytes = [&] {
        QFile file(db().databaseName());
        return dialect() == Dialect::Sqlite && file.open(QIODevice::ReadOnly) ? file.readAll()
                                                                              : QByteArray();
    };
    // Empty first, then holding another program's table.
    for (const bool foreign : {false, true}) {
        SCOPED_TRACE(foreign ? "another program's database" : "an empty database");
        if (foreign) {
            ASSERT_TRUE(run(QStringLiteral("CREATE TABLE clientes (id INTEGER PRIMARY KEY)")));
            ASSERT_TRUE(run(QStringLiteral("INSERT INTO clientes VALUES (1)")));
        }
        const QStringList before = tables();
        const QByteArray file = bytes();

        QString message;
        try {
            Schema().upgrade(db());
        } catch (const rtl::EDatabaseError& error) {
            message = error.message();
        }

        EXPECT_TRUE(message.contains(QStringLiteral("no tiene el esquema de Morvat")))
            << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("morvat-seed")));
        EXPECT_EQ(tables(), before);
        EXPECT_EQ(bytes(), file);
    }
}

TEST_P(SchemaTest, AWorkSessionOpensADatabaseTheSeedMade)
{
    Schema().ensure(db());
    Schema().upgrade(db());
    EXPECT_EQ(Schema::installedVersion(db()), Schema::kCurrentVersion);
    if (dialect() == Dialect::Sqlite) {
        QSqlQuery query(db());
        ASSERT_TRUE(query.exec(QStringLiteral("PRAGMA journal_mode")) && query.next());
        EXPECT_EQ(query.value(0).toString(), u"wal");
    }
}

void addObservation(const QSqlDatabase& db, Dialect)
{
    appserver::execute(db, QStringLiteral("ALTER TABLE NM_PROVA ADD COLUMN OBS_VACA TEXT"));
}

void addObservationThenFail(const QSqlDatabase& db, Dialect dialect)
{
    addObservation(db, dialect);
    appserver::execute(db, QStringLiteral("ALTER TABLE NO_TABLE ADD COLUMN X TEXT"));
}

TEST_P(SchemaTest, MigratesAnOlderDatabaseStepByStep)
{
    Schema().ensure(db());
    const Schema::Migration steps[] = {{1, addObservation}};
    Schema(2, steps).ensure(db());
    EXPECT_EQ(Schema::installedVersion(db()), 2);
    EXPECT_TRUE(run(QStringLiteral("SELECT OBS_VACA FROM NM_PROVA")));
}

TEST_P(SchemaTest, AFailedStepLeavesTheDatabaseAsItWas)
{
    const Schema::Migration steps[] = {{1, addObservationThenFail}};
    EXPECT_FALSE(ensureError(Schema(2, steps)).isEmpty());
    EXPECT_EQ(Schema::installedVersion(db()), 0);
    EXPECT_FALSE(appserver::tableExists(db(), u"NM_PROVA"));

    Schema().ensure(db());
    EXPECT_FALSE(ensureError(Schema(2, steps)).isEmpty());
    EXPECT_EQ(Schema::installedVersion(db()), 1);
    EXPECT_FALSE(run(QStringLiteral("SELECT OBS_VACA FROM NM_PROVA")));
}

TEST_P(SchemaTest, AMissingStepIsRefused)
{
    Schema().ensure(db());
    EXPECT_TRUE(ensureError(Schema(2, {})).contains(u"desde la versión 1"));
    EXPECT_EQ(Schema::installedVersion(db()), 1);
}

TEST_P(SchemaTest, DatesAreDayCountsThatCompareAsDays)
{
    Schema().ensure(db());
    ASSERT_TRUE(
        run(QStringLiteral("INSERT INTO GN_EMPRE (COD_EMPR, INI_EMPR, NOM_EMPR, NIT_EMPR) "
                           "VALUES (1, 'E1', 'Empresa', 900)")));
    // 45658 is 1 January 2025.
    for (int day = 45656; day <= 45660; ++day) {
        ASSERT_TRUE(run(QStringLiteral("INSERT INTO GN_CALEN (COD_EMPR, COD_TIPC, FEC_CALE, "
                                       "TIP_DIAS, IND_LABO) VALUES (1, 1, %1, 'H', 'S')")
                            .arg(day)));
    }
    QSqlQuery query = appserver::prepare(
        db(), QStringLiteral("SELECT FEC_CALE FROM GN_CALEN WHERE FEC_CALE >= :from AND "
                             "FEC_CALE < :to ORDER BY FEC_CALE"));
    query.bindValue(QStringLiteral(":from"), 45657.5);  // noon of the 31st: that day is out
    query.bindValue(QStringLiteral(":to"), 45660.0);
    appserver::execute(query);
    QList<double> days;
    while (query.next()) {
        EXPECT_EQ(query.value(0).typeId(), QMetaType::Double);
        days << query.value(0).toDouble();
    }
    EXPECT_EQ(days, (QList<double>{45658.0, 45659.0}));
}

TEST_P(SchemaTest, TypesAndSizesAreEnforcedAlikeOnBothEngines)
{
    Schema().ensure(db());
    ASSERT_TRUE(
        run(QStringLiteral("INSERT INTO GN_EMPRE (COD_EMPR, INI_EMPR, NOM_EMPR, NIT_EMPR) "
                           "VALUES (1, 'E1', 'Empresa', 900)")));
    const QString contract =
        QStringLiteral("INSERT INTO NM_CONTR (COD_EMPR, COD_EMPL, NRO_CONT, IND_ACTI) VALUES (%1)");
    const QString day = QStringLiteral(
        "INSERT INTO GN_CALEN (COD_EMPR, COD_TIPC, FEC_CALE, TIP_DIAS, IND_LABO) VALUES (%1)");
    const struct {
        QString statement;
        bool accepted;
    } cases[] = {
        {contract.arg(u"1, 10, '123456789012', 'A'"), true},
        {contract.arg(u"1, 11, '1234567890123', 'A'"), false},  // 13 characters
        {contract.arg(u"1, 12, 'ÑÑÑÑÑÑÑÑÑÑÑÑ', 'A'"), true},    // 12 characters, 24 bytes
        {contract.arg(u"1, 13, 'C-13', 'AB'"), false},          // fixed text 1
        {contract.arg(u"1, 14, NULL, 'A'"), false},             // required
        {contract.arg(u"2, 15, 'C-15', 'A'"), false},           // no such company
        {contract.arg(u"40000, 16, 'C-16', 'A'"), false},       // beyond 16 bits
        {contract.arg(u"'uno', 17, 'C-17', 'A'"), false},       // text in a number
        {day.arg(u"1, 1, 45658, 'H', 'S'"), true},
        {day.arg(u"1, 1, 45659.25, 'H', 'S'"), false},  // a calendar day is whole
        {day.arg(u"1, 1, 45658, 'F', 'N'"), false},     // one row per day
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement.toStdString());
        EXPECT_EQ(run(c.statement), c.accepted);
    }
}

TEST_P(SchemaTest, TheErrorLogNumbersItsRows)
{
    Schema().ensure(db());
    const QString insert = QStringLiteral(
        "INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_LOGP, COD_USUA, "
        "COD_PROG, FEC_PROC, RMT_THRD, TXT_ERRO) VALUES ('ANA', 45658.5, 'A', 1, 7, 'ANA', "
        "'MNmPvaca', 45658, 0, 'mensaje')");
    ASSERT_TRUE(run(insert));
    ASSERT_TRUE(run(insert));
    QSqlQuery query(db());
    ASSERT_TRUE(query.exec(QStringLiteral("SELECT RMT_ERRO FROM GN_DLOGE ORDER BY RMT_ERRO")));
    ASSERT_TRUE(query.next());
    const int first = query.value(0).toInt();
    ASSERT_TRUE(query.next());
    EXPECT_GT(query.value(0).toInt(), first);
}

MORVAT_INSTANTIATE_BACKENDS(SchemaTest);

}  // namespace
