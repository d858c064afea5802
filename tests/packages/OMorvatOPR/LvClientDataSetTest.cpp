/*
 * Exercises a client dataset from its statement text up to its error handling. The first tests
 * need no server: they check how text splits into lines, and how lines, command text and
 * parameters stay in step. The served tests seed a demo database, register the application server
 * in a registry and open datasets through a connection to it, comparing the answers with counts
 * read directly by SQL. The last test drives reconcile errors against scripted dialogs.
 */
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "ContractServer.h"
#include "appserver/MNmPvaca/MNmPvacaServer.h"
#include "db/Field.h"
#include "packages/OMorvatOPR/LvClientDataSet.h"
#include "packages/OMorvatOPR/LvDCOMConnection.h"
#include "rtl/DateTime.h"
#include "rtl/Exception.h"
#include "support/BackendTest.h"
#include "vcl/ScriptedDialogs.h"

namespace {

using OMorvatOPR::LvClientDataSet;
using OMorvatOPR::ReconcileAction;
using OMorvatOPR::UpdateKind;

TEST(SqlLines, SplitAtEveryKindOfLineBreakAndJoinWithCrLf)
{
    // A break ends a line rather than separating two, so "SELECT 1\r\n" is one line, a lone "\r\n"
    // is one empty line, and only empty text gives no lines. The pair \r\n counts as a single
    // break.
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
        EXPECT_EQ(OMorvatOPR::splitSqlLines(c.text), c.lines);
        // Joining ends each line with CR LF, the last one included. That keeps an empty list ("")
        // and a list of one empty line ("\r\n") distinct when they are split again.
        EXPECT_EQ(OMorvatOPR::splitSqlLines(OMorvatOPR::joinSqlLines(c.lines)), c.lines);
    }
    EXPECT_EQ(OMorvatOPR::joinSqlLines({QStringLiteral("A"), QStringLiteral("B")}),
              QStringLiteral("A\r\nB\r\n"));
}

TEST(LvClientDataSetSql, TheLinesAndTheCommandTextAreOneStatement)
{
    LvClientDataSet dataSet;
    dataSet.addSql(QStringLiteral("SELECT NOM_EMPL"));
    dataSet.addSql(QStringLiteral("FROM BI_EMPLE WHERE COD_EMPL = :PCODEMPL"));
    EXPECT_EQ(dataSet.commandText(),
              QStringLiteral("SELECT NOM_EMPL\r\nFROM BI_EMPLE WHERE COD_EMPL = :PCODEMPL\r\n"));
    // The parameter list follows the text: :PCODEMPL appears without its colon as soon as the line
    // is added, with no open needed.
    ASSERT_EQ(dataSet.params().count(), 1);
    EXPECT_EQ(dataSet.params().at(0).name(), QStringLiteral("PCODEMPL"));

    // Setting the command text replaces the lines too, splitting at a bare LF. The new text has no
    // colon name, so PCODEMPL goes with the old statement.
    dataSet.setCommandText(QStringLiteral("SELECT A\nFROM B"));
    EXPECT_EQ(dataSet.sql(), QStringList({QStringLiteral("SELECT A"), QStringLiteral("FROM B")}));
    EXPECT_EQ(dataSet.params().count(), 0);

    dataSet.clearSql();
    EXPECT_TRUE(dataSet.commandText().isEmpty());
    EXPECT_TRUE(dataSet.sql().isEmpty());
}

// The active contracts as the vacation data module states them.
const QStringList kActiveContracts = {
    QStringLiteral("SELECT "),
    QStringLiteral("  COD_EMPR, COD_EMPL, NRO_CONT, IND_ACTI, SUE_BASI, TIP_CONT, TIP_SALA,"),
    QStringLiteral("  FEC_INGR, COD_CCOS, COD_CARG, COD_TNOM, COD_GPRO, COD_CENP, FEC_RESO,"),
    QStringLiteral("  COD_ARBO, IDE_ARBO, COD_NIV1, COD_NIV2, COD_NIV3, COD_NIV4,"),
    QStringLiteral("  COD_NIV5, COD_NIV6, COD_NIV7, RMT_NIVE"),
    QStringLiteral("FROM "),
    QStringLiteral("  NM_CONTR"),
    QStringLiteral("WHERE "),
    QStringLiteral("  IND_ACTI = 'A'"),
};

// Client datasets served by the application server, in process, over its
// demo database on each engine.
class ServedDataSetTest : public morvat::testing::BackendTest {
protected:
    // The registry must know the server before a dataset opens, since the connection looks there
    // for the server to create. Members are destroyed in reverse order, so m_temporal goes before
    // the connection it uses, and the connection before the registry.
    void prepare() override
    {
        packagetest::SeedDemo(testDatabase(), 40);
        appserver::MNmPvacaServer::registerIn(m_registry);
        m_connection = std::make_unique<OMorvatOPR::LvDCOMConnection>(nullptr, &m_registry);
        packagetest::ConnectTo(*m_connection, testDatabase());
        m_temporal.setObjectName(QStringLiteral("QryTemporal"));
        m_temporal.setProviderName(QStringLiteral("DtsPTemporal"));
        m_temporal.setRemoteServer(m_connection.get());
    }

    // QryNmPvaca with a few of its persistent fields.
    std::unique_ptr<LvClientDataSet> activeContracts()
    {
        auto contracts = std::make_unique<LvClientDataSet>();
        contracts->setObjectName(QStringLiteral("QryNmPvaca"));
        contracts->setProviderName(QStringLiteral("DtsPNmPvaca"));
        contracts->setRemoteServer(m_connection.get());
        contracts->setSql(kActiveContracts);
        // Four persistent fields stand for the 24 columns of the statement. Their lower-case names
        // must still find the upper-case columns.
        const db::FieldDef defs[] = {{QStringLiteral("cod_empr"), db::FieldType::SmallInt},
                                     {QStringLiteral("cod_empl"), db::FieldType::Float},
                                     {QStringLiteral("nro_cont"), db::FieldType::FixedChar, 12},
                                     {QStringLiteral("fec_ingr"), db::FieldType::DateTime}};
        for (const db::FieldDef& def : defs)
            (new db::Field(def, contracts.get()))->setDataSet(contracts.get());
        return contracts;
    }

    // How many contracts of company 1 began in [from, to], counted in SQL.
    int hiredBetween(const QString& companyCondition, rtl::DateTime from, rtl::DateTime to) const
    {
        // The condition is pasted in as SQL, so it need not name a company: one test passes
        // IND_ACTI = 'A'. Each chained arg call fills the lowest marker left, so the condition
        // must contain no marker such as %2 itself. Dates go in as plain day counts.
        return testDatabase()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM NM_CONTR WHERE %1 AND FEC_INGR >= %2 "
                                   "AND FEC_INGR <= %3")
                        .arg(companyCondition)
                        .arg(from)
                        .arg(to))
            .toInt();
    }

    remote::ServerRegistry m_registry;
    std::unique_ptr<OMorvatOPR::LvDCOMConnection> m_connection;
    LvClientDataSet m_temporal;
};

TEST_P(ServedDataSetTest, OpensThroughTheConnectionsInProcessServer)
{
    const std::unique_ptr<LvClientDataSet> contracts = activeContracts();
    int opened = 0;
    contracts->afterOpen = [&](db::DataSet&) { ++opened; };
    // Pointing the dataset at the connection does not connect it; the first open does.
    EXPECT_FALSE(m_connection->connected());

    contracts->open();
    EXPECT_TRUE(m_connection->connected());
    EXPECT_EQ(opened, 1);
    const int active =
        testDatabase()
            .scalar(QStringLiteral("SELECT COUNT(*) FROM NM_CONTR WHERE IND_ACTI = 'A'"))
            .toInt();
    // With no active contract the count check below would prove little, and there would be no
    // current row to read.
    ASSERT_GT(active, 0);
    EXPECT_EQ(contracts->recordCount(), active);
    // The persistent fields decide the field list; the statement's other columns add none.
    EXPECT_EQ(contracts->fieldCount(), 4);
    const db::Field* hired = contracts->fieldByName(QStringLiteral("fec_ingr"));
    EXPECT_EQ(hired->value().type(), rtl::VarType::Date);
    // The statement has no ORDER BY, so the first row may be any contract and is looked up again
    // by its key. The float code is written with format 'f' and no decimals, because an exponent
    // form could appear for a large code.
    const QString firstRow =
        QStringLiteral("COD_EMPR = %1 AND COD_EMPL = %2 AND NRO_CONT = '%3'")
            .arg(contracts->fieldByName(QStringLiteral("cod_empr"))->asInteger())
            .arg(contracts->fieldByName(QStringLiteral("cod_empl"))->asFloat(), 0, 'f', 0)
            .arg(contracts->fieldByName(QStringLiteral("nro_cont"))->asString());
    EXPECT_EQ(hired->asDateTime(),
              testDatabase()
                  .scalar(QStringLiteral("SELECT FEC_INGR FROM NM_CONTR WHERE ") + firstRow)
                  .toDouble());

    // The method takes no arguments, but call wants a span, which an empty array supplies.
    std::array<rtl::Variant, 0> none{};
    const rtl::Variant now = m_connection->call(QStringLiteral("BuscarFechaServidor"), none);
    EXPECT_EQ(now.type(), rtl::VarType::Date);
    // Date values count days, so the tolerance is one whole day.
    EXPECT_NEAR(now.toDouble(), rtl::Now(), 1.0);
}

TEST_P(ServedDataSetTest, ReplacingTheStatementDropsTheResultAndOffersItsParametersByName)
{
    LvClientDataSet& query = m_temporal;
    const auto statement = [](const QString& condition) {
        return QStringList{QStringLiteral("SELECT COUNT(*) AS N"), QStringLiteral("FROM NM_CONTR"),
                           QStringLiteral("WHERE %1 AND").arg(condition),
                           QStringLiteral("      FEC_INGR >= :PDTFEC_DESD AND"),
                           QStringLiteral("      FEC_INGR <= :PDTFEC_HAST")};
    };
    const rtl::DateTime until = rtl::EncodeDate(2030, 12, 31);
    // From the second call on, the dataset is still open when its lines are cleared. The inactive
    // check therefore shows that changing the statement closes it, and the following open has to
    // fetch again.
    const auto run = [&](const QString& condition, rtl::DateTime from) {
        query.clearSql();
        for (const QString& line : statement(condition))
            query.addSql(line);
        EXPECT_FALSE(query.active());
        EXPECT_EQ(query.params().count(), 2);
        query.params().paramByName(QStringLiteral("PDTFEC_DESD")).setAsDate(from);
        query.params().paramByName(QStringLiteral("PDTFEC_HAST")).setAsDate(until);
        query.open();
        return query.fieldByName(QStringLiteral("N"))->asInteger();
    };
    const QString company = QStringLiteral("COD_EMPR = 1");
    const QString active = QStringLiteral("IND_ACTI = 'A'");
    const rtl::DateTime early = rtl::EncodeDate(2000, 1, 1);
    const rtl::DateTime late = rtl::EncodeDate(2021, 1, 1);
    // The first count must differ from the other two; otherwise a stale result or an ignored
    // parameter could give the expected number by chance.
    ASSERT_NE(hiredBetween(company, early, until), hiredBetween(company, late, until));
    ASSERT_NE(hiredBetween(company, early, until), hiredBetween(active, early, until));

    EXPECT_EQ(run(company, early), hiredBetween(company, early, until));
    // Opened again without closing, as the candidate loading does.
    EXPECT_EQ(run(active, early), hiredBetween(active, early, until));
    EXPECT_EQ(run(company, late), hiredBetween(company, late, until));

    // The same lines once more still run anew; parameters that keep their
    // names keep their values.
    query.params().paramByName(QStringLiteral("PDTFEC_DESD")).setAsDate(early);
    // The lower bound was moved from 2021 back to 2000 just before these lines are set again. The
    // final count matches only if that value survives the replacement and the result of the
    // previous run is not reused.
    query.setSql(statement(company));
    EXPECT_FALSE(query.active());
    EXPECT_EQ(query.params().paramByName(QStringLiteral("PDTFEC_HAST")).asDateTime(), until);
    query.open();
    EXPECT_EQ(query.fieldByName(QStringLiteral("N"))->asInteger(),
              hiredBetween(company, early, until));
}

TEST_P(ServedDataSetTest, TheServerRefusesAStatementThatIsNotTheProvidersOwn)
{
    const std::unique_ptr<LvClientDataSet> contracts = activeContracts();
    // The provider's own statement opens in the first served test, so this added line alone causes
    // the refusal. Joined to the WHERE clause, it would let inactive contracts through.
    contracts->addSql(QStringLiteral("  OR (1 = 1)"));
    EXPECT_THROW(contracts->open(), rtl::EDatabaseError);
    EXPECT_FALSE(contracts->active());
}

TEST_P(ServedDataSetTest, ADatasetWhoseConnectionIsGoneRefusesToOpen)
{
    m_temporal.setSql({QStringLiteral("SELECT COUNT(*) AS N FROM NM_CONTR")});
    // Destroying the connection clears the dataset's reference to it, so the dataset reports no
    // server and open throws instead of following a dangling pointer.
    m_connection.reset();
    EXPECT_EQ(m_temporal.remoteServer(), nullptr);
    EXPECT_THROW(m_temporal.open(), rtl::EDatabaseError);
    EXPECT_FALSE(m_temporal.active());
}

MORVAT_INSTANTIATE_BACKENDS(ServedDataSetTest);

TEST(LvClientDataSetReconcile, TheStandardHandlingShowsTheRefusalAndAbortsKeepingTheChanges)
{
    vcl::ScriptedDialogs dialogs;
    // The scripted dialogs stand in only while this scope object lives, so it must exist before
    // any error is reconciled.
    vcl::ScopedDialogs scoped(dialogs);
    LvClientDataSet dataSet;
    dataSet.setObjectName(QStringLiteral("QryNmPvaca"));
    const rtl::EDatabaseError refusal(QStringLiteral("Violación de la llave primaria"));

    // Without a handler the answer is Skip and the user sees nothing.
    EXPECT_EQ(dataSet.reconcileError(refusal, UpdateKind::Insert), ReconcileAction::Skip);
    EXPECT_TRUE(dialogs.calls().isEmpty());

    // The standard handling is not attached by default; it takes effect once a handler forwards to
    // it and lets it set the action.
    dataSet.onReconcileError = [&](db::DataSet& sender, const rtl::Exception& error,
                                   UpdateKind kind, ReconcileAction& action) {
        dataSet.TersanReconcileError(sender, error, kind, action);
    };
    EXPECT_EQ(dataSet.reconcileError(refusal, UpdateKind::Insert), ReconcileAction::Abort);
    ASSERT_EQ(dialogs.calls().size(), 1);
    EXPECT_EQ(dialogs.calls().at(0).kind, vcl::DialogKind::Error);
    // The message combines the kind of update (Insert gives "inserción"), the dataset's object
    // name and, on a second line, the server's own error text.
    EXPECT_EQ(dialogs.calls().at(0).text,
              QStringLiteral("El servidor rechazó la inserción de un registro de QryNmPvaca:\n"
                             "Violación de la llave primaria"));
}

}  // namespace
