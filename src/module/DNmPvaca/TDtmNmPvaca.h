#pragma once

#include <QObject>
#include <QString>

#include <functional>

#include "db/ClientDataSet.h"
#include "db/DataSource.h"
#include "packages/OMorvatOPR/LvClientDataSet.h"

// The vacation data module: owned by the host's application object, created
// by the load after the general library's data module and before the
// vacation form; its objectName is "DtmNmPvaca".
//
// It holds every dataset of vacation scheduling, as children named like the
// members below: the remote client datasets (none open; each has its
// provider, its statement when the client owns it, its typed parameters and
// its persistent fields) and the work table TblVacaEmpl, open and empty with
// its 15 fields once the module exists. The remote server and the company
// dataset of the lookup field are the form's; the form gives them after it
// is created (setRemoteServer, setCompanyDataSet).
//
// The form also gives the two hooks the handlers call: cargueRegistros runs
// after QryNmPvaca opens; setCounterCaption receives the text of the row
// counter after the work table closes or posts a row. A hook not given is
// not called. No handler runs while the module is being destroyed.
class TDtmNmPvaca : public QObject {
    Q_OBJECT

public:
    explicit TDtmNmPvaca(QObject* owner);
    ~TDtmNmPvaca() override;

    std::function<void()> cargueRegistros;
    std::function<void(const QString&)> setCounterCaption;

    // Not owned; every remote dataset of the module is served by `server`.
    void setRemoteServer(db::ProviderServer* server);
    // Not owned; the dataset whose INI_EMPR DtfNmbEmpresa shows.
    void setCompanyDataSet(db::DataSet* companies);

    void QryNmPvacaAfterOpen(db::DataSet& dataSet);
    void QryNmPvacaReconcileError(db::DataSet& dataSet, const rtl::Exception& error,
                                  OMorvatOPR::UpdateKind kind,
                                  OMorvatOPR::ReconcileAction& action);
    void TblVacaEmplAfterClose(db::DataSet& dataSet);
    void TblVacaEmplAfterPost(db::DataSet& dataSet);

    // Declaration order. All are children of the module.
    OMorvatOPR::LvClientDataSet* const QryNmPvaca;
    db::DataSource* const DtsTblVacaEmpl;
    OMorvatOPR::LvClientDataSet* const QryNmAplva;
    OMorvatOPR::LvClientDataSet* const QryVacApla;
    OMorvatOPR::LvClientDataSet* const QryBiEmple;
    OMorvatOPR::LvClientDataSet* const QryNmVacac;
    OMorvatOPR::LvClientDataSet* const QryFecCau2;
    OMorvatOPR::LvClientDataSet* const QryMaxSec;
    db::ClientDataSet* const TblVacaEmpl;
    OMorvatOPR::LvClientDataSet* const QryTemporal;
    OMorvatOPR::LvClientDataSet* const QryGnEmpre;
    OMorvatOPR::LvClientDataSet* const QryEmpleado;
    OMorvatOPR::LvClientDataSet* const QryNmContr;
    OMorvatOPR::LvClientDataSet* const QryNmGprot;
    OMorvatOPR::LvClientDataSet* const QryGnCalen;
    OMorvatOPR::LvClientDataSet* const QryNmParco;

private:
    QList<OMorvatOPR::LvClientDataSet*> remoteDataSets() const;
};
