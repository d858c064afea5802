#pragma once

#include <cstdint>
#include <memory>

#include "module/UEstProc/TEstTimer.h"
#include "rtl/DateTime.h"

namespace UEstProc {

// The process-wide statistics monitor: null until the first InicEstadisticas
// creates it, then kept (and re-armed) until the process ends. Callers set
// its FDtHorInic right after arming.
extern std::unique_ptr<TEstTimer> gEstTimer;

// Arms the monitor for a process of pInCantRegis items on the given panel,
// creating it first when needed:
//  - local mode (pBoLocal) gets a new empty local table, remote mode a new
//    register dataset without parameters;
//  - the panel becomes the given gauge and labels; an absent description
//    label keeps the one of an earlier arming;
//  - employee label empty, elapsed time "0D:0H:0M:0S", items "0 de N",
//    description (when given) "Procesando...";
//  - gauge maximum N, progress 0, green; the colour step is 255 / (N / 2),
//    or 0 for a process without items (N of 0 or less), whose bar stays green.
// The timer is not touched. Widgets are not owned.
void InicEstadisticas(vcl::Gauge& pGgeBarra, std::int32_t pInCantRegis, vcl::Label& pLblInfo,
                      vcl::Label& pLblTiempo, vcl::Label& pLblItemActual, vcl::Label* pLblDesProc,
                      bool pBoLocal);

// Retargets the armed monitor (connection, which may be absent; company;
// session; panel, keeping the description label when none is given; start
// time) and refreshes it at once with the timer off (TEstTimer::ActEstado);
// afterwards the timer runs exactly when the monitor is in remote mode.
// Raises what the refresh raises; the timer then stays off. Before the first
// InicEstadisticas there is no monitor and nothing happens.
void ActEstadisticas(remote::Connection* pDComCnction, std::int16_t pSmCodEmpr,
                     std::int32_t pInSessionID, vcl::Gauge& pGgeBarra, vcl::Label& pLblInfo,
                     vcl::Label& pLblTiempo, vcl::Label& pLblItemActual, rtl::DateTime pDtHorInic,
                     vcl::Label* pLblDesProc);

}  // namespace UEstProc
