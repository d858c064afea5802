#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "ContractServer.h"
#include "db/Field.h"
#include "packages/OMorvatOPR/LvClientDataSet.h"
#include "packages/OMorvatOPR/LvDCOMConnection.h"
#include "rtl/DateTime.h"
#include "rtl/Exception.h"
#include "support/PgEnvironment.h"
#include "vcl/ScriptedDialogs.h"

namespace {

using OMorvatOPR::LvClientDataSet;
using OMorvatOPR::ReconcileAction;
using OMorvatOPR::UpdateKind;

TEST(SqlLines, SplitAtEveryKindOfLineBreakAndJoinWithCrLf)
{
    struct Case {
        QString text;
        QStringList lines;
    };
    const Case cases[] = {
        {QString(), {}},
        {QStringLiteral("SELECT 1"), {QStringLiteral("SELECT 1")}},
        {QStringLiteral("SELECT 1\r\n"), {QStringLiteral("SELECT 1")}},
        {QStringLiteral("A\nB\rC\r\nD"),
         {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")}},
        {QStringLiteral("A\r\n\r\nB\r\n"), {QStringLiteral("A"), QString(), QStringLiteral("B")}},
        {QStringLiteral("\r\n"), {QString()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(OMorvatOPR::SplitSqlLines(c.text), c.lines);
        EXPECT_EQ(OMorvatOPR::SplitSqlLines(OMorvatOPR::JoinSqlLines(c.lines)), c.lines);
    }
    EXPECT_EQ(OMorvatOPR::JoinSqlLines({QStringLiteral("A"), QStringLiteral("B")}),
              QStringLiteral("A\r\nB\r\n"));
}

TEST(LvClientDataSetSql, TheLinesAndTheCommandTextAreOneStatement)
{
    LvClientDataSet dataSet;
    dataSet.addSql(QStringLiteral("SELECT NOM_EMPL"));
    dataSet.addSql(QStringLiteral("FROM BI_EMPLE WHERE COD_EMPL = :PCODEMPL"));
    EXPECT_EQ(dataSet.commandText(),
              QStringLiteral("SELECT NOM_EMPL\r\nFROM BI_EMPLE WHERE COD_EMPL = :PCODEMPL\r\n"));
    ASSERT_EQ(dataSet.params().count(), 1);
    EXPECT_EQ(dataSet.params().at(0).name(), QStringLiteral("PCODEMPL"));

    dataSet.setCommandText(QStringLiteral("SELECT A\nFROM B"));
    EXPECT_EQ(dataSet.sql(), QStringList({QStringLiteral("SELECT A"), QStringLiteral("FROM B")}));
    EXPECT_EQ(dataSet.params().count(), 0);

    dataSet.clearSql();
    EXPECT_TRUE(dataSet.commandText().isEmpty());
    EXPECT_TRUE(dataSet.sql().isEmpty());
}

// A served dataset on each engine, through the connection's in-process server.
class ServedDataSetTest : public ::testing::TestWithParam<direct::DriverKind> {
protected:
    void SetUp() override
    {
        if (GetParam() == direct::DriverKind::PG)
            MORVAT_REQUIRE_POSTGRESQL();
        m_database = std::make_unique<packagetest::ContractDatabase>(GetParam());
        packagetest::RegisterContractServer(m_registry);
        m_connection = std::make_unique<OMorvatOPR::LvDCOMConnection>(nullptr, &m_registry);
        m_connection->setServerName(packagetest::kServerName);
        remote::SessionValues session;
        session.alias = m_database->alias();
        m_connection->setSession(session);
    }

    LvClientDataSet& temporal()
    {
        m_temporal.setObjectName(QStringLiteral("QryTemporal"));
        m_temporal.setProviderName(QStringLiteral("DtsPTemporal"));
        m_temporal.setRemoteServer(m_connection.get());
        return m_temporal;
    }

    remote::ServerRegistry m_registry;
    std::unique_ptr<packagetest::ContractDatabase> m_database;
    std::unique_ptr<OMorvatOPR::LvDCOMConnection> m_connection;
    LvClientDataSet m_temporal;
};

TEST_P(ServedDataSetTest, OpensThroughTheConnectionsInProcessServer)
{
    std::unique_ptr<LvClientDataSet> contracts(
        packagetest::MakeContracts(nullptr, m_connection.get()));
    int opened = 0;
    contracts->afterOpen = [&](db::DataSet&) { ++opened; };
    EXPECT_FALSE(m_connection->connected());

    contracts->open();
    EXPECT_TRUE(m_connection->connected());
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(packagetest::SortedNumbers(*contracts, QStringLiteral("cod_empl")),
              QList<double>({1001, 1002, 1003, 2001}));
    ASSERT_TRUE(contracts->locate(QStringLiteral("cod_empl"), rtl::Variant(1002.0)));
    EXPECT_EQ(contracts->fieldByName(QStringLiteral("fec_ingr"))->asDateTime(),
              rtl::EncodeDate(2018, 7, 16));
    EXPECT_EQ(contracts->fieldByName(QStringLiteral("nro_cont"))->asString(),
              QStringLiteral("CT-002"));

    std::array<rtl::Variant, 1> count{};
    EXPECT_EQ(m_connection->call(QStringLiteral("ContarContratos"), count), rtl::Variant(0));
    EXPECT_EQ(count[0].toInteger(), 5);
}

TEST_P(ServedDataSetTest, ReplacingTheStatementDropsTheResultAndOffersItsParametersByName)
{
    LvClientDataSet& query = temporal();
    const auto statement = [](int company) {
        return QStringList{QStringLiteral("SELECT MAX(COD_EMPL) AS COD_EMPL"),
                           QStringLiteral("FROM NM_CONTR"),
                           QStringLiteral("WHERE COD_EMPR = %1 AND").arg(company),
                           QStringLiteral("      FEC_INGR >= :PDTFEC_DESD AND"),
                           QStringLiteral("      FEC_INGR <= :PDTFEC_HAST")};
    };
    const auto run = [&](int company, rtl::DateTime from) {
        query.clearSql();
        for (const QString& line : statement(company))
            query.addSql(line);
        EXPECT_FALSE(query.active());
        EXPECT_EQ(query.params().count(), 2);
        query.params().paramByName(QStringLiteral("PDTFEC_DESD")).setAsDate(from);
        query.params()
            .paramByName(QStringLiteral("PDTFEC_HAST"))
            .setAsDate(rtl::EncodeDate(2030, 1, 1));
        query.open();
        return query.fieldByName(QStringLiteral("COD_EMPL"))->asFloat();
    };
    EXPECT_EQ(run(1, rtl::EncodeDate(2016, 1, 1)), 1004);
    // Opened again without closing, as the candidate loading does.
    EXPECT_EQ(run(2, rtl::EncodeDate(2016, 1, 1)), 2001);
    EXPECT_EQ(run(1, rtl::EncodeDate(2019, 1, 1)), 1003);

    // The same lines once more still run anew; parameters that keep their
    // names keep their values.
    query.params()
        .paramByName(QStringLiteral("PDTFEC_HAST"))
        .setAsDate(rtl::EncodeDate(2019, 12, 31));
    query.setSql(statement(1));
    EXPECT_FALSE(query.active());
    EXPECT_EQ(query.params().paramByName(QStringLiteral("PDTFEC_DESD")).asDateTime(),
              rtl::EncodeDate(2019, 1, 1));
    query.open();
    EXPECT_TRUE(query.fieldByName(QStringLiteral("COD_EMPL"))->isNull());
}

TEST_P(ServedDataSetTest, TheServerRefusesAStatementThatIsNotTheProvidersOwn)
{
    std::unique_ptr<LvClientDataSet> contracts(
        packagetest::MakeContracts(nullptr, m_connection.get()));
    contracts->addSql(QStringLiteral("  OR (1 = 1)"));
    try {
        contracts->open();
        ADD_FAILURE() << "opened";
    } catch (const rtl::EDatabaseError& error) {
        EXPECT_TRUE(error.message().startsWith(u"Condición de consulta no válida")) << error.what();
    }
    EXPECT_FALSE(contracts->active());
}

TEST_P(ServedDataSetTest, ADatasetWhoseConnectionIsGoneRefusesToOpen)
{
    LvClientDataSet& query = temporal();
    query.setSql({QStringLiteral("SELECT COUNT(*) AS N FROM NM_CONTR")});
    m_connection.reset();
    EXPECT_EQ(query.remoteServer(), nullptr);
    EXPECT_THROW(query.open(), rtl::EDatabaseError);
    EXPECT_FALSE(query.active());
}

PACKAGE_INSTANTIATE_BACKENDS(ServedDataSetTest);

TEST(LvClientDataSetReconcile, TheStandardHandlingShowsTheRefusalAndAbortsKeepingTheChanges)
{
    vcl::ScriptedDialogs dialogs;
    vcl::ScopedDialogs scoped(dialogs);
    LvClientDataSet dataSet;
    dataSet.setObjectName(QStringLiteral("QryNmPvaca"));
    const rtl::EDatabaseError refusal(QStringLiteral("Violación de la llave primaria"));

    EXPECT_EQ(dataSet.reconcileError(refusal, UpdateKind::Insert), ReconcileAction::Skip);
    EXPECT_TRUE(dialogs.calls().isEmpty());

    dataSet.onReconcileError = [&](db::DataSet& sender, const rtl::Exception& error,
                                   UpdateKind kind, ReconcileAction& action) {
        dataSet.TersanReconcileError(sender, error, kind, action);
    };
    EXPECT_EQ(dataSet.reconcileError(refusal, UpdateKind::Insert), ReconcileAction::Abort);
    ASSERT_EQ(dialogs.calls().size(), 1);
    EXPECT_EQ(dialogs.calls().at(0).kind, vcl::DialogKind::Error);
    EXPECT_EQ(dialogs.calls().at(0).text,
              QStringLiteral("El servidor rechazó la inserción de un registro de QryNmPvaca:\n"
                             "Violación de la llave primaria"));
}

}  // namespace
