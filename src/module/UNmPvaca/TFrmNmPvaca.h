#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <optional>

#include "module/UNmPvaca/UserPreferences.h"
#include "module/UNmPvaca/VacationCalendar.h"
#include "packages/OMvGnProceOP/TFrmFormaProcesos.h"
#include "report/Document.h"
#include "rtl/DateTime.h"

class QGroupBox;
class QPoint;
class QTabWidget;
class QWidget;
namespace UGnLibre {
class TDtmGnLibre;
}  // namespace UGnLibre
namespace DNmPvaca {
class TDtmNmPvaca;
}  // namespace DNmPvaca

namespace OMorvatOPR {
class TMvFecha;
class TMvNavegador;
}  // namespace OMorvatOPR

namespace vcl {
class BitButton;
class DBGrid;
class Gauge;
class Label;
}  // namespace vcl

namespace UNmPvaca {

class GridActions;

// The vacation form: the module's one window, derived from the base process
// form. Its objectName is "FrmNmPvaca"; the load creates it through
// OMvGnProceOP::TFrmFormaProcesos::Create after both data modules, which it finds
// by name in the application object ("DtmGnLibre", "DtmNmPvaca").
//
// Components are public, named as the suite names them and owned by the
// form; its own controls lie in the base form's scroll box. Layout at 96 dpi
// (client area 814 x 454):
//   Label1          16, 5            "Número de registros: 0"
//   PgeProceso      12, 25, 776, 243 anchored left, top, right
//     tsGrid        "Empleados a procesar" (the active page)
//       DBGTblVacaEmpl  0, 3, 768, 183 over DtsTblVacaEmpl, 13 columns
//       MvNTblVacaEmpl  531, 186, 234, 25 anchored top, right
//     TbsProgreso   "Estadísticas del proceso"
//       grp1        22, 18, 723, 94 with Label5, LblNomEmpl, Label16,
//                   LblEllapsed, LblItemActual, LblDesProc, GgePorProc
//       LblSubProc  22, 137          "..."
//       btnActualizar 292, 118, 94, 29 "Actualizar", centred on resize
//   MvFecIndi, MvFecPago  invisible date pickers on FEC_INDI, FEC_PAGO
//   BitBtnErrores   212, 9, 90, 28 in the command panel, "&Errores", disabled
//
// Everything runs on the user-interface thread. The loading and the run let
// pending events be processed once before their loops and not again until
// they end; inside the loops only the statistics panel repaints (at most four
// times a second, from the monitor's local register row they keep current).
class TFrmNmPvaca : public OMvGnProceOP::TFrmFormaProcesos {
    Q_OBJECT

public:
    static constexpr QStringView kNombProg = u"MNmPvaca";
    static constexpr QStringView kTituloRpt = u"Reporte de Errores de MNmPvaca";

    explicit TFrmNmPvaca(QWidget* parent = nullptr);
    ~TFrmNmPvaca() override;

    // ---- Handlers (TFrmNmPvaca.cpp) ----------------------------------------

    // 1. the query-by-example button queries QryNmPvaca of the vacation data
    //    module; the data module's datasets are served by DCOMCnction, its
    //    lookup reads CdsGnEmpre and its handlers reach this form;
    // 2. gStNombProg becomes "MNmPvaca";
    // 3. the base form's creation runs;
    // 4. the general library data module gets the user code, the program
    //    code, the report title "Reporte de Errores de MNmPvaca" and an empty
    //    report definition;
    // 5. gBoActualiza is false.
    // Raises rtl::Exception when a data module is missing and what the base
    // form's creation raises; steps after a failure do not run.
    void FormCreate(QObject* Sender) override;
    // The base form's change (the Tag holds the new company), then the
    // statistics tab is hidden and QryGnEmpre, QryNmGprot, QryNmParco and
    // QryGnCalen are re-queried for the company, in that order, each skipped
    // when already open for it. Raises what a re-query raises; the ones after
    // it are then not re-queried. The work table stays as it is.
    void cmbEmpresaChange(QObject* Sender) override;
    // Empties the work table when it is open, then closes it.
    void MvDBQbe1Click(QObject* Sender) override;
    // On FEC_INDI or FEC_PAGO (exact names) clicks the matching date picker.
    void DBGTblVacaEmplEditButtonClick(QObject* Sender);
    // Centres btnActualizar: (width of PgeProceso) / 2 - (its width) / 2.
    void PgeProcesoResize(QObject* Sender);
    // The session's error report (GenerarRptError with gInSessionID,
    // QryGnEmpre and false).
    void BitBtnErroresClick(QObject* Sender);
    // Retargets and refreshes the statistics (ActEstadisticas): no
    // connection and session 666 once a loading has run, else DCOMCnction
    // and gInSessionID. Nothing before the monitor exists.
    void btnActualizarClick(QObject* Sender);
    // The base form's cancel and nothing else.
    void BitBtnCancelaClick(QObject* Sender) override;

    // ---- Candidate loading (CargueRegistros.cpp) --------------------------

    // Fills the work table with the schedulable periods of every contract
    // of QryNmPvaca from its current row on: deferral, accrued and projected
    // rows, each inserted at the cursor, so the table lists them in the
    // reverse order of their making. Failures of the exception family while
    // one contract loads go to the error log and the next contract follows.
    // Ends with "Proceso de Cargue Terminado con Errores" (plain box, errors
    // button enabled) or "Proceso de Cargue Terminado Exitosamente"
    // (information, errors button disabled). Without contracts only the
    // navigator is disabled and enabled again. Runs after QryNmPvaca opens.
    void CargueRegistros();

    // ---- Processing run (ProcesoVacaciones.cpp) ----------------------------

    // Submits every row of the work table marked exactly "S" (Procesar),
    // then closes the log and shows the end message. Raises rtl::Exception
    // "No seleccionado ningún registro para Procesar." for an empty or
    // closed work table, with nothing changed. A row that fails while it is
    // prepared or sent stops the run: the failure is raised after the
    // navigator, MvDBQbe1 and the accept button are enabled again, the
    // statistics tab is hidden and the log is closed.
    void BitBtnAceptaClick(QObject* Sender) override;
    // Re-reads the current row's employee and contract, computes the last
    // day of its vacation (CalDiasHab) and calls "InsertarNmAplva" (EST_VACA
    // "A" or "I") or "InsertarNmProva" ("C"); another kind sends nothing. A
    // function that answers a failure becomes an error-log line. Raises what
    // the re-queries, the calendar and reaching the server raise.
    void Procesar();
    // The session's user code, gStCodiUsua.
    QString CodiUsua() const;
    // Asked before each row of a run; once it answers true the run stops
    // there as a failure "Proceso interrumpido. Registros procesados: N de
    // M." (the rows before it done, the form given back). No request: a run
    // goes to the end.
    void setStopRequest(std::function<bool()> stopRequested);

    // ---- Vacation calendar (TFrmNmPvaca.cpp) -------------------------------

    // The calendar of the selected company for `range` through DCOMCnction,
    // with the user's warning share; printed now (the library's clock).
    // Raises rtl::Exception "Seleccione una empresa." without a company,
    // "La fecha final del calendario es anterior a la inicial." for a range
    // that ends before it starts, and what reading the calendar raises.
    report::Document calendarioVacaciones(const CalendarRange& range) const;
    // The calendar for the grid's range (GridActions::calendarRange, today
    // by the library's clock) in the report preview.
    void mostrarCalendario();

    // ---- State ---------------------------------------------------------------

    bool actualiza() const { return gBoActualiza; }
    rtl::DateTime horaInicio() const { return gDtHorInic; }
    // Whether the statistics tab TbsProgreso is shown in PgeProceso.
    bool progresoVisible() const;
    // The grid's context menu and shortcuts, and the marked rows' summary in
    // StatusBar1; null before the creation handler.
    GridActions* gridActions() const { return m_gridActions; }

    // ---- Components, in declaration order ------------------------------------

    vcl::DBGrid* const DBGTblVacaEmpl;
    OMorvatOPR::TMvNavegador* const MvNTblVacaEmpl;
    vcl::BitButton* const BitBtnErrores;
    OMorvatOPR::TMvFecha* const MvFecIndi;
    OMorvatOPR::TMvFecha* const MvFecPago;
    QTabWidget* const PgeProceso;
    QWidget* const tsGrid;
    QWidget* const TbsProgreso;
    QGroupBox* const grp1;
    vcl::Gauge* const GgePorProc;
    vcl::Label* const LblNomEmpl;
    vcl::Label* const Label16;
    vcl::Label* const LblEllapsed;
    vcl::Label* const LblItemActual;
    vcl::Label* const LblDesProc;
    vcl::Label* const Label5;
    vcl::BitButton* const btnActualizar;
    vcl::Label* const Label1;
    vcl::Label* const LblSubProc;

private:
    // Arms the statistics for pInCantRegis items on this form's panel, local
    // mode, start time now (client clock).
    void IniciarEstadisticas(std::int32_t pInCantRegis);

    // Shows or hides TbsProgreso; shown, it becomes the active page after
    // pending events are processed once.
    void mostrarProgreso(bool mostrar);
    // Enables or disables MvDBQbe1 and the accept button together.
    void habilitarComandos(bool habilitar);

    DNmPvaca::TDtmNmPvaca& vacaciones() const;
    UGnLibre::TDtmGnLibre& libreria() const;

    // Construction: the own controls in their containers, the inherited
    // command panel as this form arranges it, and the own handlers.
    void layOutOwnControls();
    void layOutCommands();
    void wireOwnHandlers();
    // An auto-sized label at its design position; it keeps its own size.
    static void placeLabel(vcl::Label& label, QWidget& container, const QPoint& topLeft);

    // What the user chose before: the grid's widths now, and the company
    // when the host names none.
    void applyPreferences();

    std::function<bool()> m_stopRequested;
    rtl::DateTime gDtHorInic = 0;
    bool gBoActualiza = false;
    GridActions* m_gridActions = nullptr;
    std::optional<UserPreferences> m_preferences;  // once the user is known
};

}  // namespace UNmPvaca
