#pragma once

#include "Printers.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <span>

#include "packages/OMorvatOPR/LvClientDataSet.h"
#include "packages/OMorvatOPR/LvDatabase.h"
#include "remote/AppServer.h"
#include "remote/Connection.h"
#include "remote/ServerRegistry.h"
#include "remote/SessionValues.h"
#include "support/TestDatabase.h"

namespace packagetest {

using morvat::testing::TestDatabase;

// The columns of the contracts table a query by example may name, and the
// provider statement of the active contracts (lines joined with CR LF).
const QStringList& ContractColumns();
QStringList ContractsStatementLines();
QString ContractsStatement();

// Writes the contracts table NM_CONTR of the package's own tests, dates as
// day counts, with the rows:
//   COD_EMPR COD_EMPL NRO_CONT  IND_ACTI SUE_BASI  FEC_INGR
//   1        1001     CT-001    A        1500000   2015-03-01
//   1        1002     CT-002    A        2300000   2018-07-16
//   1        1003     10%_B     A         900000   2020-01-10
//   1        1004     CT-004    I        1200000   2016-05-05
//   2        2001     CT-001    A        3000000   2019-11-30
void SeedContracts(const TestDatabase& database);

// Writes the application server's demo database (one company, `contracts`
// contracts) with the server's own seeder.
void SeedDemo(const TestDatabase& database, int contracts);

// A small application server over a contracts database, standing in for the
// suite's server in the package's tests:
//  - provider "DtsPContratos" runs ContractsStatement(), or the client's
//    statement when it is that statement followed by a valid query-by-example
//    suffix over ContractColumns(); any other client statement is refused;
//  - provider "DtsPTemporal" runs the client's statement as given.
// It has no methods. Every statement's parameters are taken by name from
// the client's.
class ContractServer : public remote::AppServer {
public:
    explicit ContractServer(const remote::SessionValues& session);
    ~ContractServer() override;

    db::DataPacket getRecords(const QString& providerName, const db::Params& params,
                              const QString& commandText) override;
    rtl::Variant call(const QString& method, std::span<rtl::Variant> args) override;

private:
    db::DataPacket run(const QString& statement, const db::Params& params);

    OMorvatOPR::LvDatabase m_database;
};

// Registers ContractServer under the application server's identity, in its
// place.
void RegisterContractServer(remote::ServerRegistry& registry);

// Names the application server on `connection`, for a session on `database`.
void ConnectTo(remote::Connection& connection, const TestDatabase& database);

// The active contracts as the vacation data module declares them: provider
// "DtsPContratos" on `server`, the provider statement as command text, and
// persistent fields cod_empr (16-bit), cod_empl (float), nro_cont (fixed text
// 12), ind_acti (fixed text 1), sue_basi (float), fec_ingr (date-time), each
// with its Spanish label, and the lookup field DtfNmbEmpresa.
OMorvatOPR::LvClientDataSet* MakeContracts(QObject* owner, db::ProviderServer* server);

// The values of one field over every row as numbers, in ascending order
// (the statements have no ORDER BY, so servers may answer in any order).
QList<double> SortedNumbers(db::DataSet& dataSet, const QString& fieldName);

}  // namespace packagetest
