/*
 * Defines the namespace's shared strings, parameter list and session number, which start empty and
 * at 0. Initialisers of globals in other source files cannot rely on the strings and list being
 * constructed yet.
 */
#include "packages/OMvGnProceOP/HostGlobals.h"

namespace OMvGnProceOP {

QString gStParSrv;
QString gStParUsu;
QString gStParPas;
QString gStParEmp;
QString gStParHpv;
QString gStAliasCnx;
QString gStProtocolo;
QString gStServerGUID;
QString gStServerName;
QString gStServerGUIDNet;
QString gStServerNameNet;
QString gStPublicKeyToken;
QString gStVersionCliente;
QString gStFechaCliente;
QStringList gSlParams;

QString gStNombProg;
QString gStCodiUsua;
std::int32_t gInSessionID = 0;

}  // namespace OMvGnProceOP
