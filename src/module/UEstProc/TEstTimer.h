#pragma once

#include <QObject>
#include <QPointer>
#include <QStringView>

#include <cstdint>
#include <memory>

#include "rtl/DateTime.h"

namespace UGnLibre {
class TDtmGnLibre;
}  // namespace UGnLibre

namespace db {
class ClientDataSet;
class DataSet;
}  // namespace db

namespace OMorvatOPR {
class LvClientDataSet;
}

namespace remote {
class Connection;
}

namespace vcl {
class Gauge;
class Label;
class Timer;
}  // namespace vcl

namespace UEstProc {

// The process statistics monitor: shows the progress of a long process on a
// panel of the calling form (a gauge walking from green through yellow to
// red, the last employee, the elapsed time, the items done and the current
// step) from a process-register row. Remote mode reads the row from the
// application server's provider "DtsPGnRgpro" for a company and session and
// is polled by a timer; local mode reads the current row of a local table
// and refreshes only on request.
//
// The unit procedures of UEstProc.h arm and retarget the process-wide
// instance; this class is the state they work on and the refresh itself.
//
// The monitor outlives the application object and the form whose widgets it
// shows (the host creates both per load of the module), so it holds them
// through guarded pointers: a refresh whose gauge or labels are gone does
// nothing, and a timer destroyed with its owner is made anew when the monitor
// next needs it.
//
// Everything runs on the user-interface thread.
class TEstTimer : public QObject {
    Q_OBJECT

public:
    static constexpr int kIntervalo = 19980;  // ms between timer refreshes
    static constexpr int kPausa = 666;        // ms, slept twice after each remote refresh
    static constexpr QStringView kProveedor = u"DtsPGnRgpro";
    static constexpr QStringView kMetodoFecha = u"BuscarFechaServidor";

    // create: makes the polling timer (see timer()).
    TEstTimer();
    // Destroy: frees the timer when it is still alive.
    ~TEstTimer() override;

    TEstTimer(const TEstTimer&) = delete;
    TEstTimer& operator=(const TEstTimer&) = delete;

    // Start of the process, set by the caller right after arming; the
    // elapsed time runs from it.
    rtl::DateTime FDtHorInic = 0;

    // One refresh from the register row; nothing happens while the gauge or
    // one of the three required labels is gone.
    //  - Local mode: the current row of the local table; a table without the
    //    field COD_EMPL changes nothing. The elapsed time is measured to this
    //    computer's clock: nothing is asked of the server.
    //  - Remote mode: reopens the register rows of the company and session
    //    on the connection and reads the first; the elapsed time is measured
    //    to the application server's clock; then sleeps kPausa twice
    //    (through vcl::Sleep).
    // A row whose COD_EMPL is 0 (also an empty answer) shows nothing new.
    // Otherwise the panel shows the row: the employee ("code name"), the
    // elapsed time (TDtmGnLibre::TimeEllapsed), a larger total reported by
    // the row (the colour step stays), the description when there is one
    // and the monitor has its label, the items done out of the total; the
    // colour moves one step; pending user-interface events are processed once.
    // Raises, before anything on the panel changes: the field-not-found
    // rtl::EDatabaseError for a row without NOM_EMPL, NUM_RGPR, DES_RGPR or
    // NRO_REGI (and, in remote mode, COD_EMPL); in remote mode what the
    // provider, the connection or the server's date method raise (a remote
    // monitor without a connection fails to open with rtl::EDatabaseError).
    void ActEstado();
    // The local-mode refresh of ActEstado for a process that is still
    // running its loop: the same panel changes, but only the panel's widgets
    // are repainted and no event is processed, so nothing else of the user
    // interface can change meanwhile. Nothing in remote mode.
    void RepintarLocal();
    // The timer's event: ActEstado, raising what it raises. On a timer tick
    // a failure of the exception family goes to the standard error display.
    void TimerActualizar(QObject* Sender);

    // The polling timer, made anew when it is gone: owned by the application
    // object alive then (by the monitor when there is none), interval
    // kIntervalo, disabled, event TimerActualizar.
    vcl::Timer& timer();

    // State, for the panel's users and tests.
    bool local() const { return FBoLocal; }
    remote::Connection* connection() const;
    std::int32_t sessionId() const { return FInSessionID; }
    std::int32_t cantRegis() const { return FCantRegis; }
    double codEmpl() const { return FCodEmpl; }
    double colorRojo() const { return FColorRojo; }
    double colorVerde() const { return FColorVerde; }
    double pasosDeColor() const { return FPasosDeColor; }
    // The local register table of the last local arming, or null before the
    // first; each local arming makes a new, closed table without fields,
    // which whoever fills it gives the fields COD_EMPL, NOM_EMPL, NUM_RGPR,
    // DES_RGPR and NRO_REGI. Owned by the monitor.
    db::ClientDataSet* kdsGnRgpro() const { return FKdsGnRgpro.get(); }
    // The remote register rows of the last remote arming, or null before the
    // first. Owned by the monitor.
    OMorvatOPR::LvClientDataSet* cdsGnRgpro() const { return FCdsGnRgpro.get(); }

private:
    friend void InicEstadisticas(vcl::Gauge& pGgeBarra, std::int32_t pInCantRegis,
                                 vcl::Label& pLblInfo, vcl::Label& pLblTiempo,
                                 vcl::Label& pLblItemActual, vcl::Label* pLblDesProc,
                                 bool pBoLocal);
    friend void ActEstadisticas(remote::Connection* pDComCnction, std::int16_t pSmCodEmpr,
                                std::int32_t pInSessionID, vcl::Gauge& pGgeBarra,
                                vcl::Label& pLblInfo, vcl::Label& pLblTiempo,
                                vcl::Label& pLblItemActual, rtl::DateTime pDtHorInic,
                                vcl::Label* pLblDesProc);

    struct Registro;

    // Takes the panel's widgets; an absent description label keeps the
    // earlier one.
    void tomarPanel(vcl::Gauge& barra, vcl::Label& info, vcl::Label& tiempo, vcl::Label& itemActual,
                    vcl::Label* desProc);
    bool panelVivo() const;
    // The dataset whose current row is the register row, or null when the
    // local table has no COD_EMPL.
    db::DataSet* abrirRegistro();
    void abrirRemoto();
    rtl::DateTime horaFinal();
    enum class Pintado { ProcesarEventos, SoloPanel };
    void refrescar(Pintado pintado);
    void mostrar(const Registro& registro, Pintado pintado);
    void avanzarColor();
    void pintarColor();

    QPointer<remote::Connection> FDComCnction;
    QPointer<vcl::Timer> FTimer;
    std::int16_t FCodEmpr = 0;
    std::int32_t FCantRegis = 0;
    std::int32_t FInSessionID = 0;
    QPointer<vcl::Gauge> FBarra;
    QPointer<vcl::Label> FLblDesProc;
    QPointer<vcl::Label> FLblInfo;
    QPointer<vcl::Label> FLblTiempo;
    QPointer<vcl::Label> FLblItemActual;
    std::unique_ptr<OMorvatOPR::LvClientDataSet> FCdsGnRgpro;
    std::unique_ptr<db::ClientDataSet> FKdsGnRgpro;
    double FCodEmpl = 0;
    double FColorRojo = 0;
    double FColorVerde = 255;
    double FPasosDeColor = 0;
    bool FBoLocal = false;
    // Only for TimeEllapsed, which needs an instance of the library.
    std::unique_ptr<UGnLibre::TDtmGnLibre> m_libreria;
};

}  // namespace UEstProc
