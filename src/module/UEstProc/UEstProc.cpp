/*
 * Arms and retargets one process-wide progress monitor that shows its state on a gauge and labels.
 * InicEstadisticas has to come first: it creates the monitor on demand and resets its table,
 * counts, captions and colour. ActEstadisticas then gives it a connection, company, session and
 * start time, refreshes it once and sets its timer. Both work on the same gEstTimer, so arming it
 * for a second process takes it away from the first.
 */
#include "module/UEstProc/UEstProc.h"

#include "db/ClientDataSet.h"
#include "packages/OMorvatOPR/LvClientDataSet.h"
#include "remote/Connection.h"
#include "vcl/Gauge.h"
#include "vcl/Label.h"
#include "vcl/Timer.h"

using namespace Qt::StringLiterals;

namespace UEstProc {

std::unique_ptr<TEstTimer> gEstTimer;

void InicEstadisticas(vcl::Gauge& pGgeBarra, std::int32_t pInCantRegis, vcl::Label& pLblInfo,
                      vcl::Label& pLblTiempo, vcl::Label& pLblItemActual, vcl::Label* pLblDesProc,
                      bool pBoLocal)
{
    if (!gEstTimer)
        gEstTimer = std::make_unique<TEstTimer>();
    TEstTimer& monitor = *gEstTimer;

    // Only the table of the chosen mode is replaced. One left by an earlier arming in the other
    // mode stays allocated, so a non-null pointer does not tell the mode; FBoLocal does.
    monitor.FBoLocal = pBoLocal;
    if (pBoLocal) {
        monitor.FKdsGnRgpro = std::make_unique<db::ClientDataSet>();
    } else {
        monitor.FCdsGnRgpro = std::make_unique<OMorvatOPR::LvClientDataSet>();
        monitor.FCdsGnRgpro->params().clear();
    }

    monitor.FCantRegis = pInCantRegis;
    monitor.tomarPanel(pGgeBarra, pLblInfo, pLblTiempo, pLblItemActual, pLblDesProc);

    pLblInfo.setCaption({});
    pLblTiempo.setCaption(u"0D:0H:0M:0S"_s);
    pLblItemActual.setCaption(u"0 de %1"_s.arg(pInCantRegis));
    if (pLblDesProc)
        pLblDesProc->setCaption(u"Procesando..."_s);

    monitor.FCodEmpl = 0;
    pGgeBarra.setMaxValue(pInCantRegis);
    pGgeBarra.setProgress(0);

    // The step set below spreads the 255 levels over half of the items: 100 items give 255 / 50 =
    // 5.1 per item, and 5 items give 255 / 2.5 = 102.
    monitor.FColorRojo = 0;
    monitor.FColorVerde = 255;
    monitor.pintarColor();
    // Without items there is no half to walk through: the step would be a
    // division by zero, so the colour does not move at all.
    monitor.FPasosDeColor = pInCantRegis > 0 ? 255.0 / (pInCantRegis / 2.0) : 0.0;
}

void ActEstadisticas(remote::Connection* pDComCnction, std::int16_t pSmCodEmpr,
                     std::int32_t pInSessionID, vcl::Gauge& pGgeBarra, vcl::Label& pLblInfo,
                     vcl::Label& pLblTiempo, vcl::Label& pLblItemActual, rtl::DateTime pDtHorInic,
                     vcl::Label* pLblDesProc)
{
    if (!gEstTimer)
        return;
    TEstTimer& monitor = *gEstTimer;

    monitor.FDComCnction = pDComCnction;
    monitor.FCodEmpr = pSmCodEmpr;
    monitor.FInSessionID = pInSessionID;
    monitor.tomarPanel(pGgeBarra, pLblInfo, pLblTiempo, pLblItemActual, pLblDesProc);
    monitor.FDtHorInic = pDtHorInic;

    monitor.timer().setEnabled(false);
    monitor.ActEstado();
    monitor.timer().setEnabled(!monitor.FBoLocal);
}

}  // namespace UEstProc
