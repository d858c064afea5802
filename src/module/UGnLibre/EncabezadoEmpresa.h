#pragma once

#include <QList>

#include "report/Template.h"

namespace UGnLibre {

// The suite's frame of a report page, as the error report prints it: the
// company's header band (the logo BMP_REPO, NOM_EMPR and NIT_EMPR of the
// report dataset "QryGnEmpre", the title gStTituloReporte, the definition
// gStRptDefinicion, and page, date and time of printing) and the footer
// band (program gStNomProg, user gStCodUsua, the suite's name). Other
// reports of the suite print them the same way and declare the same
// variables.
report::Band cabeceraEmpresa();
report::Band pieDePaginaSuite();
QList<report::ReportVariable> variablesEncabezado();

}  // namespace UGnLibre
