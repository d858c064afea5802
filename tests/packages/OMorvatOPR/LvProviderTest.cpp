/*
 * Checks a provider that answers a client dataset from a query in the same process, with no
 * application server or connection between them. The fixture chains client, provider, query and
 * SQLite database; opening the client sends its parameters down that chain and brings rows back.
 * The tests cover whose parameters and statement are used, the state the query is left in, and the
 * requests that are refused.
 */
#include <gtest/gtest.h>

#include "ContractServer.h"
#include "db/Field.h"
#include "packages/OMorvatOPR/LvClientDataSet.h"
#include "packages/OMorvatOPR/LvDatabase.h"
#include "packages/OMorvatOPR/LvProvider.h"
#include "packages/OMorvatOPR/LvQuery.h"
#include "rtl/Exception.h"
#include "support/Failure.h"

namespace {

using OMorvatOPR::LvClientDataSet;

// A client dataset served by a provider made at run time over a direct query.
class LvProviderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        packagetest::SeedContracts(m_contracts);
        m_database.setParam(direct::kDriverIdParam, QStringLiteral("SQLITE"));
        m_database.setParam(direct::kDatabaseParam, m_contracts.alias());
        m_query.setConnection(&m_database);
        m_query.setSql({QStringLiteral("SELECT COD_EMPL FROM NM_CONTR"),
                        QStringLiteral("WHERE COD_EMPR = :EMPRESA")});
        m_provider.setObjectName(QStringLiteral("PrvContratos"));
        m_provider.setDataSet(&m_query);
        m_client.setObjectName(QStringLiteral("CdsContratos"));
        // Deliberately in another case than the provider's object name: the match ignores case, or
        // no test here could open the client.
        m_client.setProviderName(QStringLiteral("prvcontratos"));
        m_client.setRemoteServer(&m_provider);
        // The client has no statement from which to derive parameters, so the one the provider's
        // query expects is created by hand.
        m_client.params().createParam(db::FieldType::SmallInt, QStringLiteral("EMPRESA"));
        m_client.params().paramByName(QStringLiteral("EMPRESA")).setAsSmallInt(1);
    }

    // Declared first and so destroyed last, after the database connection, the query and the
    // client that depend on it.
    morvat::testing::TestDatabase m_contracts{morvat::testing::Backend::Sqlite,
                                              morvat::testing::TestDatabase::Contents::Empty};
    OMorvatOPR::LvDatabase m_database;
    OMorvatOPR::LvQuery m_query;
    OMorvatOPR::LvProvider m_provider;
    LvClientDataSet m_client;
};

TEST_F(LvProviderTest, AnswersTheRowsOfItsDatasetForTheParametersGivenByName)
{
    m_client.open();
    EXPECT_EQ(packagetest::SortedNumbers(m_client, QStringLiteral("COD_EMPL")),
              QList<double>({1001, 1002, 1003, 1004}));
    EXPECT_FALSE(m_query.active()) << "a dataset the provider opened is closed again";

    m_client.close();
    m_client.params().paramByName(QStringLiteral("EMPRESA")).setAsSmallInt(2);
    // Now the query is open before the request. The client must still get the rows of company 2,
    // and the provider must leave open what it did not open itself.
    m_query.open();
    m_client.open();
    EXPECT_EQ(packagetest::SortedNumbers(m_client, QStringLiteral("COD_EMPL")),
              QList<double>({2001}));
    EXPECT_TRUE(m_query.active());
}

TEST_F(LvProviderTest, TakesAClientStatementOnlyWhenAllowed)
{
    // This statement names no parameter, so setting it also drops EMPRESA from the client's list.
    m_client.setSql({QStringLiteral("SELECT COUNT(*) AS N FROM NM_CONTR")});
    EXPECT_EQ(morvat::testing::failureOf<rtl::EDatabaseError>([&] { m_client.open(); }),
              QStringLiteral("El proveedor PrvContratos no acepta sentencias del cliente"));
    // The refused statement has not replaced the query's own two lines.
    EXPECT_EQ(m_query.sql().size(), 2);

    m_provider.setAllowCommandText(true);
    m_client.open();
    // The count spans both companies, 4 + 1 = 5 rows, which shows that the client's statement ran
    // and not the query's filtered one.
    EXPECT_EQ(m_client.fieldByName(QStringLiteral("N"))->asInteger(), 5);
}

TEST_F(LvProviderTest, RefusesAnotherProviderNameAndUnknownParameters)
{
    m_client.setProviderName(QStringLiteral("DtsPNmPvaca"));
    EXPECT_EQ(morvat::testing::failureOf<rtl::EDatabaseError>([&] { m_client.open(); }),
              QStringLiteral("Proveedor desconocido: DtsPNmPvaca"));

    // The right name is restored so that only the extra parameter can cause the next failure. The
    // query knows EMPRESA but not CONTRATO, and the provider reports the unknown name instead of
    // ignoring it.
    m_client.setProviderName(m_provider.objectName());
    m_client.params().createParam(db::FieldType::String, QStringLiteral("CONTRATO"));
    EXPECT_EQ(morvat::testing::failureOf<rtl::EDatabaseError>([&] { m_client.open(); }),
              QStringLiteral("Parámetro 'CONTRATO' no encontrado"));
    EXPECT_FALSE(m_client.active());
}

}  // namespace
