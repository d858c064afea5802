/*
 * Provides a small contracts server for the package tests, with the data behind it and the client
 * data set that reads from it. RegisterContractServer puts the server in a registry under the name
 * and GUID of MNmPvacaServer, and ConnectTo sets a connection to that name with the session of a
 * test database. A request then reaches getRecords, which picks the statement by provider name and
 * has run() execute it on the session's database. The statement lines are shared by client and
 * server, so both start from the same text.
 */
#include "ContractServer.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "appserver/MNmPvaca/MNmPvacaServer.h"
#include "appserver/MNmPvaca/Seeder.h"
#include "db/Field.h"
#include "db/QbeSuffix.h"
#include "direct/ConnectionSpec.h"
#include "packages/OMorvatOPR/LvClientDataSet.h"
#include "packages/OMorvatOPR/LvQuery.h"
#include "rtl/DateTime.h"
#include "rtl/Exception.h"

namespace packagetest {

namespace {

// For SQLite the database parameter is the name taken out of the alias; the other drivers receive
// the alias whole.
void defineDatabase(direct::Database& database, const QString& alias, const QString& password)
{
    const direct::ConnectionSpec spec = direct::ConnectionSpec::parse(alias);
    database.setParam(direct::kDriverIdParam, spec.driverId());
    database.setParam(
        direct::kDatabaseParam,
        spec.driver() == direct::ConnectionSpec::Driver::Sqlite ? spec.databaseName() : alias);
    database.setParam(direct::kPasswordParam, password);
}

// Texts are plain char16_t pointers so that the table below can be constexpr; they become QString
// when a row is inserted.
struct ContractRow {
    int company;
    double employee;
    const char16_t* contract;
    const char16_t* active;
    double salary;
    int year, month, day;
};

// Four of the five rows are active, so the base statement leaves out CT-004. CT-001 exists in both
// companies, which shows whether a filter takes the company into account. The number 10%_B
// contains both LIKE wildcards, so a search for it tells literal matching from pattern matching.
constexpr ContractRow kRows[] = {
    {1, 1001, u"CT-001", u"A", 1500000, 2015, 3, 1},
    {1, 1002, u"CT-002", u"A", 2300000, 2018, 7, 16},
    {1, 1003, u"10%_B", u"A", 900000, 2020, 1, 10},
    {1, 1004, u"CT-004", u"I", 1200000, 2016, 5, 5},
    {2, 2001, u"CT-001", u"A", 3000000, 2019, 11, 30},
};

}  // namespace

// Creates NM_CONTR itself, so the target must not have that table yet.
void SeedContracts(const TestDatabase& target)
{
    OMorvatOPR::LvDatabase database;
    defineDatabase(database, target.alias(), target.password());
    database.open();
    database.execSQL(QStringLiteral(
        "CREATE TABLE NM_CONTR (COD_EMPR SMALLINT NOT NULL, COD_EMPL DOUBLE PRECISION NOT NULL, "
        "NRO_CONT VARCHAR(12) NOT NULL, IND_ACTI CHAR(1) NOT NULL, SUE_BASI DOUBLE PRECISION, "
        "FEC_INGR DOUBLE PRECISION)"));
    OMorvatOPR::LvQuery insert;
    insert.setConnection(&database);
    // There is no column list, so the values must stay in the column order of the CREATE TABLE
    // above.
    insert.setSql({QStringLiteral("INSERT INTO NM_CONTR VALUES (:E, :C, :N, :A, :S, :F)")});
    for (const ContractRow& row : kRows) {
        insert.paramByName(QStringLiteral("E"))
            .setAsSmallInt(static_cast<std::int16_t>(row.company));
        insert.paramByName(QStringLiteral("C")).setAsFloat(row.employee);
        insert.paramByName(QStringLiteral("N")).setAsString(QString::fromUtf16(row.contract));
        insert.paramByName(QStringLiteral("A")).setAsString(QString::fromUtf16(row.active));
        insert.paramByName(QStringLiteral("S")).setAsFloat(row.salary);
        // FEC_INGR is a DOUBLE PRECISION column, so the date is stored as a number and reading it
        // back as a date takes the column definition given in run().
        insert.paramByName(QStringLiteral("F"))
            .setAsDate(rtl::EncodeDate(row.year, row.month, row.day));
        insert.execSQL();
    }
}

const QStringList& ContractColumns()
{
    static const QStringList columns = {QStringLiteral("COD_EMPR"), QStringLiteral("COD_EMPL"),
                                        QStringLiteral("NRO_CONT"), QStringLiteral("IND_ACTI"),
                                        QStringLiteral("SUE_BASI"), QStringLiteral("FEC_INGR")};
    return columns;
}

// A change here reaches both the data set's SQL and the statement that the server checks command
// texts against.
QStringList ContractsStatementLines()
{
    return {QStringLiteral("SELECT "),
            QStringLiteral("  COD_EMPR, COD_EMPL, NRO_CONT, IND_ACTI,"),
            QStringLiteral("  SUE_BASI, FEC_INGR"),
            QStringLiteral("FROM "),
            QStringLiteral("  NM_CONTR"),
            QStringLiteral("WHERE "),
            QStringLiteral("  IND_ACTI = 'A'")};
}

QString ContractsStatement()
{
    return OMorvatOPR::joinSqlLines(ContractsStatementLines());
}

// Fills the database through the application server's own Seeder, with as many contracts as asked
// for, instead of the fixed rows of SeedContracts.
void SeedDemo(const TestDatabase& database, int contracts)
{
    appserver::SeedOptions options;
    options.contracts = contracts;
    QSqlDatabase db = database.openConnection(QStringLiteral("package-seed"));
    appserver::Seeder(options).run(db);
    TestDatabase::closeConnection(db);
}

// Only describes the database; no connection is opened here.
ContractServer::ContractServer(const remote::SessionValues& session)
{
    defineDatabase(m_database, session.alias, session.password);
}

ContractServer::~ContractServer() = default;

db::DataPacket ContractServer::getRecords(const QString& providerName, const db::Params& params,
                                          const QString& commandText)
{
    if (providerName == u"DtsPContratos") {
        // A client that sends no text gets the base statement, which then passes through the same
        // check as a text of its own.
        const QString statement = commandText.isEmpty() ? ContractsStatement() : commandText;
        db::checkQbeCommandText(statement, ContractsStatement(), ContractColumns());
        return run(statement, params);
    }
    if (providerName == u"DtsPTemporal")
        return run(commandText, params);
    throw rtl::EDatabaseError(QStringLiteral("Proveedor desconocido: %1").arg(providerName));
}

// Has no methods to offer, so every name ends in the exception, whatever the arguments.
rtl::Variant ContractServer::call(const QString& method, std::span<rtl::Variant>)
{
    throw rtl::EDatabaseError(
        QStringLiteral("Método desconocido del servidor de aplicaciones: %1").arg(method));
}

db::DataPacket ContractServer::run(const QString& statement, const db::Params& params)
{
    OMorvatOPR::LvQuery query;
    query.setConnection(&m_database);
    query.setSql(OMorvatOPR::splitSqlLines(statement));
    // The column holds a plain number, so the query has to be told that it is a date and time.
    query.setColumnDefs({db::FieldDef{QStringLiteral("FEC_INGR"), db::FieldType::DateTime}});
    // Walks the parameters found in the statement, not the ones given, so a given parameter that
    // the statement does not name is left unused. The type is copied along with the value, as the
    // statement's text says nothing about it.
    for (int i = 0; i < query.params().count(); ++i) {
        db::Param& param = query.params().at(i);
        const db::Param& given = params.paramByName(param.name());
        param.setDataType(given.dataType());
        param.setValue(given.value());
    }
    query.open();
    return query.dataPacket();
}

// Returns the data set configured but not opened. The field names are in lower case while the
// statement has them in upper case, so matching them must not depend on case.
OMorvatOPR::LvClientDataSet* MakeContracts(QObject* owner, db::ProviderServer* server)
{
    struct Declared {
        db::FieldDef def;
        const char16_t* label;
    };
    const Declared declared[] = {
        {{QStringLiteral("cod_empr"), db::FieldType::SmallInt}, u"Código Empresa"},
        {{QStringLiteral("cod_empl"), db::FieldType::Float}, u"Identificación"},
        {{QStringLiteral("nro_cont"), db::FieldType::FixedChar, 12}, u"Nro. Contrato"},
        {{QStringLiteral("ind_acti"), db::FieldType::FixedChar, 1}, u"Ind. Actividad"},
        {{QStringLiteral("sue_basi"), db::FieldType::Float}, u"Sueldo Básico"},
        {{QStringLiteral("fec_ingr"), db::FieldType::DateTime}, u"Fecha Inicio"},
    };
    auto* contracts = new OMorvatOPR::LvClientDataSet(owner);
    contracts->setObjectName(QStringLiteral("QryNmPvaca"));
    contracts->setProviderName(QStringLiteral("DtsPContratos"));
    contracts->setRemoteServer(server);
    contracts->setSql(ContractsStatementLines());
    for (const Declared& d : declared) {
        auto* field = new db::Field(d.def, contracts);
        field->setDisplayLabel(QString::fromUtf16(d.label));
        field->setDataSet(contracts);
    }
    auto* company = new db::Field(
        db::FieldDef{QStringLiteral("DtfNmbEmpresa"), db::FieldType::String, 10}, contracts);
    // Takes INI_EMPR from the row whose COD_EMPR equals cod_empr. The data set to look in is left
    // null here, and a caller that wants the initials has to supply it.
    company->setLookup(QStringLiteral("cod_empr"), nullptr, QStringLiteral("COD_EMPR"),
                       QStringLiteral("INI_EMPR"));
    company->setDataSet(contracts);
    return contracts;
}

// Sorting makes the result independent of the row order, and repeated numbers are kept. The data
// set is left at its end; with no rows the list is empty.
QList<double> SortedNumbers(db::DataSet& dataSet, const QString& fieldName)
{
    QList<double> values;
    for (dataSet.first(); !dataSet.eof(); dataSet.next())
        values << dataSet.fieldByName(fieldName)->asFloat();
    std::sort(values.begin(), values.end());
    return values;
}

void RegisterContractServer(remote::ServerRegistry& registry)
{
    // Each call of the factory makes a new server from the session it receives, so servers do not
    // share a database object.
    registry.add(appserver::MNmPvacaServer::kServerName.toString(),
                 appserver::MNmPvacaServer::kServerGuid.toString(),
                 [](const remote::SessionValues& session) {
                     return std::make_unique<ContractServer>(session);
                 });
}

// Only prepares the connection; opening it is up to the caller. The name must be the one used in
// RegisterContractServer.
void ConnectTo(remote::Connection& connection, const TestDatabase& database)
{
    connection.setServerName(appserver::MNmPvacaServer::kServerName.toString());
    remote::SessionValues session;
    session.alias = database.alias();
    session.user = database.user();
    session.password = database.password();
    connection.setSession(session);
}

}  // namespace packagetest
