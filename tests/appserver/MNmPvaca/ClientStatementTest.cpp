// "DtsPTemporal", the one provider that runs a client's own statement: what
// the module sends it, and that nothing else gets through.
#include <gtest/gtest.h>

#include <QSqlQuery>

#include "ServerFixture.h"

namespace {

using db::FieldType;
using morvat::testing::failureOf;
using morvat::testing::paramsOf;

const QString kTemporal = QStringLiteral("DtsPTemporal");

class ClientStatementTest : public morvat::testing::ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        if (!IsSkipped() && !HasFatalFailure())
            seed(60);
    }

    db::DataPacket records(const QString& text, const db::Params& params = {})
    {
        return server().getRecords(kTemporal, params, text);
    }

    // The candidate loading's statement for one employee and period.
    static QString causedPeriodStatement(const QString& employee)
    {
        return QStringLiteral(
                   "SELECT MAX(SEC_EMPL) AS SEC_EMPL\r\nFROM NM_VACAC\r\nWHERE COD_EMPR = 1 "
                   "AND\r\n      COD_EMPL = %1 AND\r\n      (DIA_ACUM - DIA_TOMT) >= 0 AND\r\n"
                   "      FEC_CAU1 = :PDTFEC_CAU1 AND\r\n      FEC_CAU2 = :PDTFEC_CAU2\r\n")
            .arg(employee);
    }
    static db::Params periodParams(const QVariant& from, const QVariant& to)
    {
        return paramsOf({{QStringLiteral("PDTFEC_CAU1"), FieldType::Date,
                          rtl::Variant::FromDate(from.toDouble())},
                         {QStringLiteral("PDTFEC_CAU2"), FieldType::Date,
                          rtl::Variant::FromDate(to.toDouble())}});
    }

    QString state() const
    {
        return QStringLiteral("%1 %2 %3")
            .arg(scalar(QStringLiteral("SELECT COUNT(*) FROM NM_VACAC")).toInt())
            .arg(scalar(QStringLiteral("SELECT COUNT(*) FROM NM_PROVA")).toInt())
            .arg(scalar(QStringLiteral("SELECT SUM(DIA_TOMT) FROM NM_VACAC")).toDouble());
    }
};

// One employee after another, as the candidate loading sends it: the texts
// differ in the employee's code, and each answer is that employee's.
TEST_P(ClientStatementTest, RunsTheCandidateLoadingsStatementForEachEmployee)
{
    QList<QVariantList> cases;
    {
        QSqlQuery rows(db());
        ASSERT_TRUE(rows.exec(
            QStringLiteral("SELECT COD_EMPL, FEC_CAU1, FEC_CAU2 FROM NM_VACAC WHERE COD_EMPR "
                           "= 1 AND DIA_ACUM - DIA_TOMT >= 0 ORDER BY COD_EMPL, SEC_EMPL")));
        while (rows.next() && cases.size() < 6)
            cases.append({rows.value(0), rows.value(1), rows.value(2)});
    }
    ASSERT_EQ(cases.size(), 6);
    for (const QVariantList& period : std::as_const(cases)) {
        const QString code = QString::number(period[0].toDouble(), 'f', 0);
        SCOPED_TRACE(code.toStdString());
        const int expected =
            scalar(QStringLiteral("SELECT MAX(SEC_EMPL) FROM NM_VACAC WHERE COD_EMPR = 1 AND "
                                  "COD_EMPL = %1 AND DIA_ACUM - DIA_TOMT >= 0 AND FEC_CAU1 = "
                                  "%2 AND FEC_CAU2 = %3")
                       .arg(code, period[1].toString(), period[2].toString()))
                .toInt();
        const db::DataPacket packet =
            records(causedPeriodStatement(code), periodParams(period[1], period[2]));
        ASSERT_EQ(packet.fields.size(), 1);
        EXPECT_EQ(packet.fields[0].name, QStringLiteral("SEC_EMPL"));
        EXPECT_EQ(packet.fields[0].type, FieldType::SmallInt);
        ASSERT_EQ(packet.rows.size(), 1u);
        EXPECT_GT(expected, 0);
        EXPECT_EQ(packet.rows[0][0], rtl::Variant(expected));
    }
}

TEST_P(ClientStatementTest, RunsTheLibrarysPoliticalDivisionStatements)
{
    const db::DataPacket countries = records(QStringLiteral("select * from gn_paise"));
    QStringList fields;
    for (const db::FieldDef& field : countries.fields)
        fields << field.name + u':' + db::fieldTypeName(field.type);
    EXPECT_EQ(
        fields.join(u' '),
        QStringLiteral("COD_PAIS:smallint NOM_PAIS:string ABR_PAIS:string IND_PAIS:integer "
                       "COD_MONE:smallint ACT_USUA:string ACT_HORA:datetime ACT_ESTA:fixedchar"));
    EXPECT_EQ(static_cast<int>(countries.rows.size()),
              scalar(QStringLiteral("SELECT COUNT(*) FROM GN_PAISE")).toInt());

    const db::DataPacket departments = records(
        QStringLiteral("select  cod_pais,cod_dpto,nom_mpio from gn_divip where  cod_mpio =  0"));
    ASSERT_EQ(departments.fields.size(), 3);
    EXPECT_EQ(departments.fields[2].name, QStringLiteral("NOM_MPIO"));
    EXPECT_EQ(static_cast<int>(departments.rows.size()),
              scalar(QStringLiteral("SELECT COUNT(*) FROM GN_DIVIP WHERE COD_MPIO = 0")).toInt());
}

TEST_P(ClientStatementTest, RefusesAnythingButOneReadOnlySelect)
{
    const QString prefix = QStringLiteral(
        "La sentencia del proveedor DtsPTemporal debe ser una sola consulta "
        "SELECT de sólo lectura: ");
    struct Case {
        QString text;
        QString message;
    } cases[] = {
        {QStringLiteral("DELETE FROM NM_VACAC"),
         prefix + QStringLiteral("empieza con DELETE y no con SELECT.")},
        {QStringLiteral("SELECT 1 AS UNO; UPDATE NM_VACAC SET DIA_TOMT = 0"),
         prefix + QStringLiteral("contiene más de una sentencia.")},
        {QStringLiteral("WITH D AS (DELETE FROM NM_PROVA RETURNING *) SELECT COUNT(*) FROM D"),
         prefix + QStringLiteral("contiene DELETE.")},
        {QStringLiteral("SELECT * FROM NM_VACAC FOR UPDATE"),
         prefix + QStringLiteral("bloquea filas (FOR UPDATE).")},
        {QStringLiteral("SELECT * INTO COPIA FROM NM_VACAC"),
         prefix + QStringLiteral("contiene INTO.")},
        {QStringLiteral("  "),
         QStringLiteral("El proveedor DtsPTemporal necesita la sentencia del cliente.")},
        {QStringLiteral("SELECT * FROM NM_VACAC WHERE FEC_CAU1 = :PDTFEC_CAU1"),
         QStringLiteral("Falta el parámetro PDTFEC_CAU1 del proveedor DtsPTemporal.")},
    };
    const QString before = state();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(failureOf([&] { records(c.text); }), c.message);
        EXPECT_EQ(state(), before);
    }
}

// The engine's read-only mode is the real guard: a statement that passes the
// text check and still writes is stopped by the database.
TEST_P(ClientStatementTest, TheDatabaseRefusesWritesThatLookLikeASelect)
{
    if (dialect() == appserver::Dialect::Sqlite)
        GTEST_SKIP() << "SQLite has no built-in SELECT that writes";
    exec(QStringLiteral("CREATE SEQUENCE CONTADOR"));
    const QString message =
        failureOf([&] { records(QStringLiteral("SELECT nextval('contador') AS N")); });
    EXPECT_TRUE(message.contains(QStringLiteral("read-only transaction"))) << message.toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT is_called FROM CONTADOR")).toBool(), false);
    // The connection is usable again afterwards.
    EXPECT_EQ(records(QStringLiteral("SELECT COUNT(*) AS N FROM GN_PAISE")).rows.size(), 1u);
}

// A session that could turn its read-only default off would let the next
// statement write: a statement that may change the session never runs
// outside a transaction that is rolled back.
TEST_P(ClientStatementTest, NoStatementCanLeaveTheSessionWritable)
{
    if (dialect() == appserver::Dialect::Sqlite)
        GTEST_SKIP() << "SQLite's read-only connection has no session settings";
    exec(QStringLiteral("CREATE SEQUENCE CONTADOR"));
    records(
        QStringLiteral("SELECT set_config('default_transaction_read_only', 'off', false) AS V"));
    records(QStringLiteral("SELECT COUNT(*) AS N FROM GN_PAISE"));
    const QString message =
        failureOf([&] { records(QStringLiteral("SELECT nextval('contador') AS N")); });
    EXPECT_TRUE(message.contains(QStringLiteral("read-only transaction"))) << message.toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT is_called FROM CONTADOR")).toBool(), false);
}

// The server may end the session a client's statement runs on: that
// statement fails, and the next ones run on the server's own connection,
// without the login's password, which a network server clears once the
// clerk is logged in.
TEST_P(ClientStatementTest, AfterTheServerEndedTheReadOnlySessionStatementsGoOn)
{
    if (dialect() == appserver::Dialect::Sqlite)
        GTEST_SKIP() << "SQLite has no server to end a session";
    QSqlDatabase::database(server().database().connectionName(), false).setPassword(QString());
    const QString count = QStringLiteral("SELECT COUNT(*) AS N FROM GN_PAISE");
    const db::DataPacket before = records(count);
    // The read-only session is the database's latest, opened with the server.
    exec(
        QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = "
                       "current_database() AND pid <> pg_backend_pid() ORDER BY backend_start "
                       "DESC LIMIT 1"));
    EXPECT_FALSE(failureOf([&] { records(count); }).isEmpty());
    for (int repeat = 0; repeat < 2; ++repeat) {
        const db::DataPacket after = records(count);
        ASSERT_EQ(after.rows.size(), 1u);
        EXPECT_EQ(after.rows[0][0], before.rows[0][0]);
    }
    exec(QStringLiteral("CREATE SEQUENCE CONTADOR"));
    const QString message =
        failureOf([&] { records(QStringLiteral("SELECT nextval('contador') AS N")); });
    EXPECT_TRUE(message.contains(QStringLiteral("read-only transaction"))) << message.toStdString();
    EXPECT_EQ(scalar(QStringLiteral("SELECT is_called FROM CONTADOR")).toBool(), false);
}

// A statement the database refuses is the client's fault, not the
// session's: the read-only session stays for the statements after it.
TEST_P(ClientStatementTest, AStatementTheDatabaseRefusesKeepsTheReadOnlySession)
{
    const QString count = QStringLiteral("SELECT COUNT(*) AS N FROM GN_PAISE");
    const QString sessions =
        QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database()");
    const bool postgreSql = dialect() == appserver::Dialect::PostgreSql;
    records(count);
    const int before = postgreSql ? scalar(sessions).toInt() : 0;
    EXPECT_FALSE(failureOf([&] {
                     records(QStringLiteral("SELECT NO_SUCH_COLUMN FROM GN_PAISE"));
                 }).isEmpty());
    EXPECT_EQ(records(count).rows.size(), 1u);
    if (postgreSql) {
        EXPECT_EQ(scalar(sessions).toInt(), before);
    }
}

// The candidate loading sends one statement per period, for one employee
// after another: on PostgreSQL each costs a single request to the server,
// the statement prepared once for the whole session.
TEST_P(ClientStatementTest, EachPeriodOfTheLoadingIsOneRequest)
{
    if (dialect() == appserver::Dialect::Sqlite)
        GTEST_SKIP() << "SQLite has no server to send requests to";
    const Relayed relayed = relayedServer();
    ASSERT_TRUE(relayed.server);
    const morvat::testing::RequestCounter& counter = *relayed.counter;

    QList<QVariantList> periods;
    QSqlQuery rows(db());
    ASSERT_TRUE(rows.exec(QStringLiteral(
        "SELECT COD_EMPL, FEC_CAU1, FEC_CAU2 FROM NM_VACAC WHERE COD_EMPR = 1 ORDER BY 1, 2")));
    while (rows.next())
        periods.append({rows.value(0), rows.value(1), rows.value(2)});
    ASSERT_GE(periods.size(), 20);
    const auto send = [&](const QVariantList& period) {
        relayed.server->getRecords(
            kTemporal, periodParams(period[1], period[2]),
            causedPeriodStatement(QString::number(period[0].toDouble(), 'f', 0)));
    };
    // The first one also opens the session's read-only connection.
    send(periods.front());
    const int before = counter.requests();
    for (const QVariantList& period : std::as_const(periods))
        send(period);
    EXPECT_EQ(counter.requests() - before, periods.size());
}

MORVAT_INSTANTIATE_BACKENDS(ClientStatementTest);

}  // namespace
