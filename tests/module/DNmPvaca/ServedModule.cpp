/*
 * Puts the vacation data module on top of a real application server that runs in the test's own
 * process, and fills that server's database with rows. Control goes from the module through the
 * connection to the server class found in the registry. The row helpers bypass the module and
 * write over the server's own database connection, so a dataset sees the new rows only when it is
 * opened afterwards.
 */
#include "ServedModule.h"

#include <QSqlError>
#include <QSqlQuery>

#include "appserver/MNmPvaca/MNmPvacaServer.h"
#include "db/Params.h"
#include "module/DNmPvaca/TDtmNmPvaca.h"
#include "packages/OMorvatOPR/LvClientDataSet.h"

using DNmPvaca::TDtmNmPvaca;

using namespace Qt::Literals::StringLiterals;

namespace dnmpvacatest {

namespace {

// Ends the VALUES list and closes its parenthesis, so each INSERT using it must leave the list
// open and name ACT_USUA, ACT_HORA and ACT_ESTA last, in that order.
const QString kAudit = u", 'SEED', 45000, 'A')"_s;

}  // namespace

void ServedModuleTest::prepare()
{
    // Registered before the connection opens, because the connection finds its server by name in
    // this registry.
    appserver::MNmPvacaServer::registerIn(m_registry);
    m_connection = std::make_unique<OMorvatOPR::LvDCOMConnection>(nullptr, &m_registry);
    m_connection->setServerName(appserver::MNmPvacaServer::kServerName.toString());
    // The server is to work on the test's own database, so the session must be set before open().
    remote::SessionValues session;
    session.alias = testDatabase().alias();
    session.user = testDatabase().user();
    session.password = testDatabase().password();
    m_connection->setSession(session);
    m_connection->open();
    m_module = std::make_unique<TDtmNmPvaca>(nullptr);
    m_module->setRemoteServer(m_connection.get());
}

void ServedModuleTest::TearDown()
{
    // The module holds a plain pointer to the connection and therefore goes first.
    m_module.reset();
    m_connection.reset();
}

QSqlDatabase ServedModuleTest::serverDatabase()
{
    // Casting to a reference throws std::bad_cast if the connection serves another class.
    return dynamic_cast<appserver::MNmPvacaServer&>(m_connection->appServer()).database();
}

void ServedModuleTest::exec(const QString& statement, const QVariantList& values)
{
    QSqlQuery query(serverDatabase());
    ASSERT_TRUE(query.prepare(statement)) << query.lastError().text().toStdString();
    // Values bind by position, in the order of the question marks; an empty QVariant writes NULL.
    for (const QVariant& value : values)
        query.addBindValue(value);
    ASSERT_TRUE(query.exec()) << statement.toStdString() << ": "
                              << query.lastError().text().toStdString();
}

void ServedModuleTest::company(int code, const QString& initials)
{
    exec(
        u"INSERT INTO GN_EMPRE (COD_EMPR, INI_EMPR, NOM_EMPR, NIT_EMPR, ACT_USUA, ACT_HORA, "
        u"ACT_ESTA) VALUES (?, ?, ?, ?"_s +
            kAudit,
        {code, initials, u"Empresa "_s + initials, 900000000.0 + code});
}

void ServedModuleTest::group(int company, int code, const QVariant& calendar)
{
    exec(
        u"INSERT INTO NM_GPROT (COD_EMPR, COD_GPRO, NOM_GPRO, CAL_VACA, ACT_USUA, ACT_HORA, "
        u"ACT_ESTA) VALUES (?, ?, ?, ?"_s +
            kAudit,
        {company, code, u"Grupo %1"_s.arg(code), calendar});
}

void ServedModuleTest::day(int company, int calendar, double date, const QString& kind,
                           const QString& worked)
{
    exec(
        u"INSERT INTO GN_CALEN (COD_EMPR, COD_TIPC, FEC_CALE, TIP_DIAS, IND_LABO, ACT_USUA, "
        u"ACT_HORA, ACT_ESTA) VALUES (?, ?, ?, ?, ?"_s +
            kAudit,
        {company, calendar, date, kind, worked});
}

void ServedModuleTest::contract(int company, double employee, const QString& number,
                                const QVariant& group)
{
    // IND_ACTI is fixed at 'A', the value the QryNmPvaca statement selects by.
    exec(
        u"INSERT INTO NM_CONTR (COD_EMPR, COD_EMPL, NRO_CONT, IND_ACTI, COD_GPRO, ACT_USUA, "
        u"ACT_HORA, ACT_ESTA) VALUES (?, ?, ?, 'A', ?"_s +
            kAudit,
        {company, employee, number, group});
}

void ServedModuleTest::open(OMorvatOPR::LvClientDataSet& dataSet,
                            std::initializer_list<std::pair<QString, rtl::Variant>> params)
{
    // Closed first so that a dataset already open is read again with the new values.
    dataSet.close();
    for (const auto& [name, value] : params)
        dataSet.params().paramByName(name).setValue(value);
    dataSet.open();
}

}  // namespace dnmpvacatest
