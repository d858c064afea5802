#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>

#include "db/ClientDataSet.h"
#include "db/DataSource.h"
#include "db/Field.h"
#include "module/DNmPvaca/CalendarIndex.h"
#include "module/DNmPvaca/ExportFilters.h"
#include "packages/OMorvatOPR/LvClientDataSet.h"
#include "rtl/DateTime.h"

namespace DNmPvaca {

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
                                  OMorvatOPR::UpdateKind kind, OMorvatOPR::ReconcileAction& action);
    void TblVacaEmplAfterClose(db::DataSet& dataSet);
    void TblVacaEmplAfterPost(db::DataSet& dataSet);

    // The last day of a vacation: from gFecInic on, over the vacation
    // calendar of the prototype group (COD_GPRO of QryEmpleado's current
    // row, found in QryNmGprot), the day on which the N-th working day
    // (TIP_DIAS "H" and IND_LABO "S") is counted, N the whole part of
    // gDiaVaca. With N below 1 lFechAu1 keeps its value. Raises
    // rtl::Exception with the calendar's messages (no group, no vacation
    // calendar, no day from gFecInic on, calendar too short); a gFecInic
    // before the calendar's first day fails as one with no day from it on,
    // the message naming the calendar's first and last day. Leaves
    // QryGnCalen filtered to the calendar from gFecInic on.
    //
    // The days are read from an index of QryGnCalen made when it opens (and
    // at every new load of its data), so a call costs a binary search and
    // the days it walks; rows changed on the client afterwards are not seen
    // until it opens again, since nothing edits the calendar here. Setting
    // the filter makes the dataset test every row, so the filter, filtering
    // and the cursor position the walk ends on are handed to QryGnCalen once
    // control returns to the event loop, or when it opens again (then on its
    // first row); until then the dataset shows what it showed before the
    // call. Only the last call's
    // restriction is applied. A first day that is no date (outside years 1
    // to 9999) raises the platform's conversion error.
    void CalDiasHab(db::DataSet& QryEmpleado, rtl::DateTime gFecInic, double gDiaVaca,
                    rtl::DateTime& lFechAu1);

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
    // The export formats of the module's report previews.
    PdfExportFilter* const frxPDFExport1;
    TextExportFilter* const frxSimpleTextExport1;

private:
    // The restriction a CalDiasHab call leaves on QryGnCalen.
    struct CalendarRestriction {
        std::int64_t calendar;
        rtl::DateTime from;
        CalendarIndex::Walk walk;
    };

    QList<OMorvatOPR::LvClientDataSet*> remoteDataSets() const;
    void indexGroups();
    void indexCalendar();
    bool locateGroup(const rtl::Variant& group);
    void restrictCalendar(const CalendarRestriction& restriction);
    void applyCalendarRestriction();

    std::map<double, int> m_groupPositions;  // COD_GPRO of QryNmGprot -> first position
    struct CachedField {
        QPointer<db::Field> field;
        QString name;  // the field's own name when last found
    };
    static db::Field* cachedField(CachedField& cache, db::DataSet& dataSet, const QString& name);

    // The fields CalDiasHab reads, found by name once.
    CachedField m_employeeGroup;
    CachedField m_groupCode;
    CachedField m_groupCalendar;
    CalendarIndex m_calendarIndex;
    bool m_calendarIndexed = false;
    std::optional<CalendarRestriction> m_pendingRestriction;
};

}  // namespace DNmPvaca
