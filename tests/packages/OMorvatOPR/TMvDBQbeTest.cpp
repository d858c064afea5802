/*
 * Drives a query-by-example button from click to result on each database engine. A click runs the
 * form's handler, asks for conditions through scripted dialogs, appends one AND term per condition
 * to the dataset's base statement, binds the values as QBE1, QBE2 and so on, and opens the
 * dataset. The tests compare the command text, the bound parameters and the rows with the five
 * seeded contracts, and check that a cancelled or invalid answer leaves the dataset as it was.
 */
#include <gtest/gtest.h>

#include <memory>

#include "ContractServer.h"
#include "db/Field.h"
#include "packages/OMorvatOPR/LvDCOMConnection.h"
#include "packages/OMorvatOPR/TMvDBQbe.h"
#include "rtl/DateTime.h"
#include "support/BackendTest.h"
#include "vcl/ScriptedDialogs.h"

namespace {

using db::QbeCondition;
using db::QbeOperator;
using OMorvatOPR::LvClientDataSet;

// The second value matters only to Between; other operators leave it empty.
QbeCondition condition(const char16_t* field, QbeOperator op, rtl::Variant value,
                       rtl::Variant value2 = {})
{
    return {QString::fromUtf16(field), op, std::move(value), std::move(value2)};
}

// The query-by-example button over the active contracts, served on each
// engine, with scripted dialogs and a form handler that notes when it ran.
class TMvDBQbeTest : public morvat::testing::BackendTest {
protected:
    void prepare() override
    {
        packagetest::SeedContracts(testDatabase());
        packagetest::RegisterContractServer(m_registry);
        packagetest::ConnectTo(m_connection, testDatabase());
        // No owner is given, so the unique_ptr alone deletes the dataset.
        m_contracts.reset(packagetest::MakeContracts(nullptr, &m_connection));
        m_contracts->afterOpen = [this](db::DataSet&) { ++m_opened; };
        m_button.setObjectName(QStringLiteral("MvDBQbe1"));
        m_button.SetDataset(m_contracts.get());
        m_button.onClick = [this](QObject& sender) {
            EXPECT_EQ(&sender, &m_button);
            // Records how many dialogs had been shown when the handler ran; a 0 on the first click
            // means it came before the query dialog.
            m_dialogsSeenByHandler << static_cast<int>(m_dialogs.calls().size());
        };
    }

    // Clicks with `conditions` queued as the user's answer.
    void query(const QList<QbeCondition>& conditions)
    {
        // The answer has to be queued first, because the click shows the dialog and consumes the
        // answer before it returns.
        m_dialogs.queueConditions(conditions);
        m_button.click();
    }

    QList<double> employees()
    {
        return packagetest::SortedNumbers(*m_contracts, QStringLiteral("cod_empl"));
    }

    // Order matters here: the scope object needs the dialogs, the connection needs the registry,
    // and the dataset needs the connection. Each is destroyed before what it relies on.
    vcl::ScriptedDialogs m_dialogs;
    vcl::ScopedDialogs m_scoped{m_dialogs};
    remote::ServerRegistry m_registry;
    OMorvatOPR::LvDCOMConnection m_connection{nullptr, &m_registry};
    std::unique_ptr<LvClientDataSet> m_contracts;
    OMorvatOPR::TMvDBQbe m_button;
    QList<int> m_dialogsSeenByHandler;
    int m_opened = 0;
};

TEST_P(TMvDBQbeTest, TheFormHandlerRunsFirstThenTheConditionsOpenTheDataset)
{
    query({condition(u"cod_empl", QbeOperator::Equal, rtl::Variant(1002.0))});

    EXPECT_EQ(m_dialogsSeenByHandler, QList<int>({0}));
    ASSERT_EQ(m_dialogs.calls().size(), 1);
    EXPECT_EQ(m_dialogs.calls().at(0).kind, vcl::DialogKind::QueryByExample);
    // The dialog offers the persistent data fields in their order; the lookup field DtfNmbEmpresa
    // is left out, as it has no column to compare.
    EXPECT_EQ(m_dialogs.calls().at(0).text,
              QStringLiteral("cod_empr, cod_empl, nro_cont, ind_acti, sue_basi, fec_ingr"));
    ASSERT_TRUE(m_contracts->active());
    EXPECT_EQ(m_opened, 1);
    EXPECT_EQ(m_contracts->commandText(),
              packagetest::ContractsStatement() + QStringLiteral("  AND (COD_EMPL = :QBE1)\r\n"));
    const db::Param& param = m_contracts->params().paramByName(QStringLiteral("QBE1"));
    // The type comes from the cod_empl field, not from the column in the database.
    EXPECT_EQ(param.dataType(), db::FieldType::Float);
    EXPECT_EQ(param.value(), rtl::Variant(1002.0));
    EXPECT_EQ(employees(), QList<double>({1002}));
}

TEST_P(TMvDBQbeTest, EachConditionBecomesATermWithBoundValuesOfTheFieldsType)
{
    // The base condition IND_ACTI = 'A' stays in force, so 1004 never appears although its date
    // and number fit the first and third cases. In the second case the typed 0%_ becomes %0!%!_%:
    // the outer % signs match any text, while ! makes the inner % and _ literal, so only 10%_B
    // matches.
    struct Case {
        const char* name;
        QList<QbeCondition> conditions;
        QString suffix;
        rtl::Variant firstValue;  // as bound to QBE1
        db::FieldType firstType;
        QList<double> employees;
    };
    const rtl::Variant from = rtl::Variant::FromDate(rtl::EncodeDate(2015, 1, 1));
    const rtl::Variant to = rtl::Variant::FromDate(rtl::EncodeDate(2018, 12, 31));
    const Case cases[] = {
        {"between dates",
         {condition(u"fec_ingr", QbeOperator::Between, from, to)},
         QStringLiteral("  AND (FEC_INGR BETWEEN :QBE1 AND :QBE2)\r\n"),
         from,
         db::FieldType::DateTime,
         {1001, 1002}},
        {"contains, wildcards taken literally",
         {condition(u"nro_cont", QbeOperator::Contains, rtl::Variant(QStringLiteral("0%_")))},
         QStringLiteral("  AND (NRO_CONT LIKE :QBE1 ESCAPE '!')\r\n"),
         rtl::Variant(QStringLiteral("%0!%!_%")),
         db::FieldType::String,
         {1003}},
        {"begins with",
         {condition(u"nro_cont", QbeOperator::BeginsWith, rtl::Variant(QStringLiteral("CT")))},
         QStringLiteral("  AND (NRO_CONT LIKE :QBE1 ESCAPE '!')\r\n"),
         rtl::Variant(QStringLiteral("CT%")),
         db::FieldType::String,
         {1001, 1002, 2001}},
        {"a typed text converted to the field's number, two terms",
         {condition(u"cod_empr", QbeOperator::Equal, rtl::Variant(QStringLiteral("1"))),
          condition(u"sue_basi", QbeOperator::Greater, rtl::Variant(1000000.0))},
         QStringLiteral("  AND (COD_EMPR = :QBE1)\r\n  AND (SUE_BASI > :QBE2)\r\n"),
         rtl::Variant(static_cast<short>(1)),
         db::FieldType::SmallInt,
         {1001, 1002}},
        {"not equal",
         {condition(u"cod_empr", QbeOperator::NotEqual, rtl::Variant(1))},
         QStringLiteral("  AND (COD_EMPR <> :QBE1)\r\n"),
         rtl::Variant(static_cast<short>(1)),
         db::FieldType::SmallInt,
         {2001}},
        {"an integer converted to the field's float",
         {condition(u"sue_basi", QbeOperator::LessOrEqual, rtl::Variant(1500000))},
         QStringLiteral("  AND (SUE_BASI <= :QBE1)\r\n"),
         rtl::Variant(1500000.0),
         db::FieldType::Float,
         {1001, 1003}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one dataset, so each also shows that the terms and parameters of the
        // case before are gone.
        query(c.conditions);
        EXPECT_EQ(m_contracts->commandText(), packagetest::ContractsStatement() + c.suffix);
        const db::Param& first = m_contracts->params().paramByName(QStringLiteral("QBE1"));
        EXPECT_EQ(first.dataType(), c.firstType);
        EXPECT_EQ(first.value(), c.firstValue);
        // Checked apart from the value, so that an integer 1 is not accepted where the field calls
        // for a 16-bit one.
        EXPECT_EQ(first.value().type(), c.firstValue.type());
        EXPECT_EQ(employees(), c.employees);
    }
}

TEST_P(TMvDBQbeTest, ASecondQueryReplacesTheConditionsAndNoneGivesTheBaseStatement)
{
    query({condition(u"cod_empl", QbeOperator::Equal, rtl::Variant(1001.0))});
    // Numbering starts again at QBE1. Had the first condition stayed, employee 1001 within company
    // 2 would match no row.
    query({condition(u"cod_empr", QbeOperator::Equal, rtl::Variant(2))});
    EXPECT_EQ(m_contracts->commandText(),
              packagetest::ContractsStatement() + QStringLiteral("  AND (COD_EMPR = :QBE1)\r\n"));
    EXPECT_EQ(m_contracts->params().count(), 1);
    EXPECT_EQ(employees(), QList<double>({2001}));

    // Confirming with no conditions is not a cancel: the dataset opens again on the bare
    // statement, which makes the third opening.
    query({});
    EXPECT_EQ(m_contracts->commandText(), packagetest::ContractsStatement());
    EXPECT_TRUE(m_contracts->params().isEmpty());
    EXPECT_EQ(employees(), QList<double>({1001, 1002, 1003, 2001}));
    EXPECT_EQ(m_opened, 3);
}

TEST_P(TMvDBQbeTest, CancellingOpensNothing)
{
    m_dialogs.queueQueryCancel();
    m_button.click();
    // The form's handler has already run by the time the user cancels, so it counts cancelled
    // clicks too.
    EXPECT_EQ(m_dialogsSeenByHandler.size(), 1);
    EXPECT_FALSE(m_contracts->active());

    query({condition(u"cod_empl", QbeOperator::Equal, rtl::Variant(1003.0))});
    const QString text = m_contracts->commandText();
    m_dialogs.queueQueryCancel();
    m_button.click();
    EXPECT_EQ(m_dialogsSeenByHandler.size(), 3);
    // Of the three clicks only the middle one opened the dataset; the last cancel left its rows,
    // text and open state alone.
    EXPECT_EQ(m_opened, 1);
    EXPECT_EQ(m_contracts->commandText(), text);
    EXPECT_EQ(employees(), QList<double>({1003}));
}

TEST_P(TMvDBQbeTest, AValueThatDoesNotConvertIsShownAndChangesNothing)
{
    query({condition(u"cod_empl", QbeOperator::Equal, rtl::Variant(QStringLiteral("abc")))});
    // The first call is the query dialog and the second reports the failed conversion of "abc" to
    // a float. The error ends there and does not leave click.
    ASSERT_EQ(m_dialogs.calls().size(), 2);
    EXPECT_EQ(m_dialogs.calls().at(1).kind, vcl::DialogKind::Exception);
    EXPECT_FALSE(m_contracts->active());
    EXPECT_EQ(m_contracts->commandText(), packagetest::ContractsStatement());
}

TEST_P(TMvDBQbeTest, TheTermsStartOnALineOfTheirOwn)
{
    // An open dataset offers the fields its statement gave it.
    LvClientDataSet temporal;
    // This provider runs the client's statement as given; the contracts provider would refuse a
    // text other than its own.
    temporal.setProviderName(QStringLiteral("DtsPTemporal"));
    temporal.setRemoteServer(&m_connection);
    // The text ends in an SQL comment with no line break. A term added on the same line would
    // become part of that comment, and the query would return all active contracts instead of one.
    temporal.setCommandText(
        QStringLiteral("SELECT COD_EMPL FROM NM_CONTR WHERE IND_ACTI = 'A' -- activos"));
    // With no persistent fields, the dataset has fields to offer only once it is open.
    temporal.open();
    m_button.SetDataset(&temporal);
    // PostgreSQL names the column in lower case.
    ASSERT_EQ(m_button.queryFields().size(), 1);
    // The name is taken from the button because its case depends on the engine; the generated term
    // has it in upper case either way.
    m_dialogs.queueConditions({{m_button.queryFields().at(0).name, QbeOperator::Equal,
                                rtl::Variant(1002.0), rtl::Variant()}});
    m_button.click();
    EXPECT_EQ(temporal.commandText(),
              QStringLiteral("SELECT COD_EMPL FROM NM_CONTR WHERE IND_ACTI = 'A' -- activos\r\n"
                             "  AND (COD_EMPL = :QBE1)\r\n"));
    EXPECT_EQ(packagetest::SortedNumbers(temporal, QStringLiteral("COD_EMPL")),
              QList<double>({1002}));
}

MORVAT_INSTANTIATE_BACKENDS(TMvDBQbeTest);

}  // namespace
