#pragma once

#include <QString>

#include "LogBaseDatos.h"
#include "rtl/Variant.h"

namespace gnlibre_test {

// The log's database fixture with the library connection DBGnLibre defined
// for the same database (not yet open), so the flag rows and counters land
// where the test reads them.
class LibreriaBaseDatosTest : public LogBaseDatosTest {
protected:
    void prepare() override;

    // Gives `libreria`'s DBGnLibre this test's database.
    void definirDBGnLibre(UGnLibre::TDtmGnLibre& libreria) const;
    // RMT_MAXI of the counter row, -1 without a row and -2 for a null one.
    int contador(int empresa, const QString& tabla);
    int filas(const QString& tabla);
};

// GenerarRMT's argument: company, table and number column.
rtl::Variant datosRMT(int empresa, const QString& tabla, const QString& columna);

}  // namespace gnlibre_test
