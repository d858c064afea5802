#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

// The host globals of the process-form package: the session values the
// module's load writes for the base form, and what the base form fills in
// for the module. They live for the whole process, like the unit globals of
// the original package; everything runs on the host's UI thread.
namespace OMvGnProceOP {

// Written by the load, in the order the load writes them.
extern QString gStParSrv;    // server
extern QString gStParUsu;    // user
extern QString gStParPas;    // password: memory only, never logged, shown or stored
extern QString gStParEmp;    // company
extern QString gStParHpv;    // free parameter text; after the load its first "AND" entry
extern QString gStAliasCnx;  // connection alias (database)
extern QString gStProtocolo;
extern QString gStServerGUID;
extern QString gStServerName;
extern QString gStServerGUIDNet;
extern QString gStServerNameNet;
extern QString gStPublicKeyToken;
extern QString gStVersionCliente;
extern QString gStFechaCliente;
// The entries of the free parameter text that do not begin with "AND".
extern QStringList gSlParams;

// Set by the vacation form before the base form's creation.
extern QString gStNombProg;
// Filled by the base form's creation; only read by the module.
extern QString gStCodiUsua;
extern std::int32_t gInSessionID;

}  // namespace OMvGnProceOP
