#pragma once

#include <QSqlDatabase>

#include "rtl/Variant.h"

namespace appserver {

// The server method "ObtenerSesion" (no arguments): a new session number for
// a client, as an Integer from 1 up. The numbers come from one counter row of
// the database (table GN_SESIO, created on first use), so no two sessions on
// any workstation get the same number, also when they ask at the same moment:
// clients delete "their" session's log rows by it before every run.
//
// Raises rtl::EDatabaseError when the counter cannot be read or written, or
// when the numbers of 32 bits are used up.
rtl::Variant obtenerSesion(const QSqlDatabase& db);

}  // namespace appserver
