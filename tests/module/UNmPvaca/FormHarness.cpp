/*
 * Stands up a session on a test database and plays the clerk on the vacation form. The constructor
 * fills the process-wide session globals and creates the two data modules; open() then creates the
 * form in the same application object. From there the methods act through the form's own widgets
 * or read the datasets behind it. Whatever goes through the form needs open() first, because the
 * form pointer is null until then. The SQL helpers at the end report a failed statement as a test
 * failure.
 */
#include "FormHarness.h"

#include <QComboBox>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <cmath>

#include "appserver/MNmPvaca/MNmPvacaServer.h"
#include "db/ClientDataSet.h"
#include "db/Field.h"
#include "db/TableModel.h"
#include "module/DNmPvaca/TDtmNmPvaca.h"
#include "module/UGnLibre/TDtmGnLibre.h"
#include "module/UNmPvaca/TFrmNmPvaca.h"
#include "packages/OMorvatOPR/TMvDBQbe.h"
#include "packages/OMvGnProceOP/HostGlobals.h"
#include "remote/Connection.h"
#include "remote/ServerRegistry.h"
#include "vcl/BitButton.h"
#include "vcl/DBGrid.h"

using DNmPvaca::TDtmNmPvaca;
using UGnLibre::TDtmGnLibre;
using UNmPvaca::TFrmNmPvaca;

namespace morvat::testing {

FormHarness::FormHarness(const TestDatabase& database, const QString& company)
    : m_database(database),
      m_server(database.throughNetwork() ? std::make_unique<TestServer>(database) : nullptr)
{
    // The registry belongs to the process, so a later harness finds the server name there and must
    // not add it again.
    if (!remote::ServerRegistry::global().contains(
            appserver::MNmPvacaServer::kServerName.toString()))
        appserver::MNmPvacaServer::registerIn(remote::ServerRegistry::global());
    using namespace OMvGnProceOP;
    const Clerk clerk = clerkOf(database);
    // The form connects while it is created, so these globals have to be set before open(). A test
    // may still replace some of them in between, to name another server for instance.
    gStProtocolo =
        (m_server ? remote::Connection::kNetworkProtocol : remote::Connection::kLocalProtocol)
            .toString();
    gStAliasCnx = database.alias();
    gStParSrv = m_server ? m_server->address() : QString();
    gStParUsu = clerk.user;
    gStParPas = clerk.password;
    gStParEmp = company;
    gStServerGUID = appserver::MNmPvacaServer::kServerGuid.toString();
    gStServerName = appserver::MNmPvacaServer::kServerName.toString();
    m_library = m_application.create<TDtmGnLibre>();
    m_vacation = m_application.create<TDtmNmPvaca>();
}

FormHarness::~FormHarness()
{
    // The name stays empty when sql() was not used. Qt complains about removing a connection still
    // in use, so a test must drop its handles before the harness goes.
    if (!m_sqlConnection.isEmpty())
        QSqlDatabase::removeDatabase(m_sqlConnection);
}

TFrmNmPvaca& FormHarness::open()
{
    m_form = OMvGnProceOP::TFrmFormaProcesos::Create<TFrmNmPvaca>(m_application);
    return *m_form;
}

void FormHarness::pinClock(rtl::DateTime now)
{
    m_library->setClock([now] { return now; });
}

void FormHarness::selectCompany(int code)
{
    QComboBox& selector = *m_form->cmbEmpresa;
    const int index = selector.findData(code);
    ASSERT_GE(index, 0) << "no company " << code;
    selector.setCurrentIndex(index);
    // Qt emits activated() only for a choice made by the user, not for setCurrentIndex(), so the
    // signal is sent by hand.
    emit selector.activated(index);
}

void FormHarness::queryByExample(const QList<db::QbeCondition>& conditions)
{
    // Queued before the click, since the dialog takes its answer while the click is being handled.
    m_dialogs.queueConditions(conditions);
    m_form->MvDBQbe1->click();
}

db::QbeCondition FormHarness::equals(const QString& field, const QString& value)
{
    db::QbeCondition condition;
    condition.field = field;
    condition.op = db::QbeOperator::Equal;
    condition.value = rtl::Variant(value);
    return condition;
}

int FormHarness::column(const QString& field) const
{
    const db::TableModel& model = m_form->DBGTblVacaEmpl->tableModel();
    for (int i = 0; i < model.columnCount(); ++i) {
        if (model.fieldAt(i) && model.fieldAt(i)->fieldName() == field)
            return i;
    }
    ADD_FAILURE() << "the grid shows no " << field.toStdString();
    return -1;
}

bool FormHarness::type(int row, const QString& field, const QString& text)
{
    db::TableModel& model = m_form->DBGTblVacaEmpl->tableModel();
    const int at = column(field);
    // A missing column has already failed the test in column(); the check only keeps -1 away from
    // the model.
    return at >= 0 && model.setData(model.index(row, at), text);
}

void FormHarness::mark(int row, const QString& choice)
{
    ASSERT_TRUE(type(row, QStringLiteral("PRO_CESA"), choice)) << "row " << row;
}

void FormHarness::accept()
{
    m_form->BitBtnAcepta->click();
}

QList<QStringList> FormHarness::rows(const QStringList& fields) const
{
    QList<QStringList> result;
    db::ClientDataSet& table = *m_vacation->TblVacaEmpl;
    if (!table.active())
        return result;
    for (int position = 0; position < table.recordCount(); ++position) {
        QStringList texts;
        for (const QString& name : fields)
            texts << table.fieldByName(name)->asStringAt(position);
        result << texts;
    }
    return result;
}

QStringList FormHarness::logged() const
{
    QStringList messages;
    db::ClientDataSet& list = m_library->CdsRptErrores();
    // A log that is not open gives an empty list, not an error.
    for (int i = 0; list.active() && i < list.recordCount(); ++i)
        messages << list.fieldByName(QStringLiteral("TXT_ERRO"))->asStringAt(i);
    return messages;
}

QSqlDatabase FormHarness::sql()
{
    // Opens on the first call and reuses the connection by name. Keeping a QSqlDatabase here would
    // hold it in use when the destructor removes it.
    if (m_sqlConnection.isEmpty())
        m_sqlConnection =
            m_database.openConnection(QStringLiteral("form-harness")).connectionName();
    return QSqlDatabase::database(m_sqlConnection);
}

namespace {

QSqlQuery run(const QSqlDatabase& db, const QString& statement, const QVariantList& values)
{
    QSqlQuery query(db);
    // The query goes back unexecuted, so Scalar() finds no row and returns an invalid QVariant.
    if (!query.prepare(statement)) {
        ADD_FAILURE() << statement.toStdString() << ": " << query.lastError().text().toStdString();
        return query;
    }
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec())
        ADD_FAILURE() << statement.toStdString() << ": " << query.lastError().text().toStdString();
    return query;
}

}  // namespace

void Exec(const QSqlDatabase& db, const QString& statement, const QVariantList& values)
{
    run(db, statement, values);
}

QVariant Scalar(const QSqlDatabase& db, const QString& statement, const QVariantList& values)
{
    QSqlQuery query = run(db, statement, values);
    return query.next() ? query.value(0) : QVariant();
}

}  // namespace morvat::testing
