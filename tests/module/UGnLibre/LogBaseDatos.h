#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>

#include "GnLibreTest.h"
#include "module/UGnLibre/TDtmGnLibre.h"
#include "packages/OMorvatOPR/LvDCOMConnection.h"
#include "packages/OMorvatOPR/LvDatabase.h"
#include "remote/ServerRegistry.h"
#include "rtl/FormatSettings.h"
#include "support/DirectBackend.h"
#include "support/Failure.h"

namespace gnlibre_test {

using morvat::testing::failureOf;

// One GN_DLOGE row as the log wrote it.
struct FilaLog {
    QString usuario;  // COD_USUA
    QString programa;
    int empresa = 0;
    int log = 0;
    int hilo = 0;
    double hora = 0;     // ACT_HORA
    double proceso = 0;  // FEC_PROC
    QString estado;      // ACT_ESTA
    QString texto;
};

// The library over a database of the test's own on each engine (a SQLite
// file, or a PostgreSQL database made for the test and dropped after it)
// with the suite's schema and the program "MNmPvaca" in GN_PROGR.
// m_conexion is a connection to it for the server-mode log; m_dcom a
// remote connection to the application server over the same database.
class LogBaseDatosTest : public morvat::testing::DirectBackendTest {
protected:
    void prepare() override;

    // Runs a statement on the test's own connection; fails the test on error.
    void ejecutar(const QString& sentencia);
    // The first column of the first row (an invalid QVariant without rows).
    QVariant escalar(const QString& sentencia);
    // The GN_DLOGE rows in the order they were numbered.
    QList<FilaLog> filasLog();

    // A server-mode start of "mnmpvaca" for company 3, log 77, thread 1.
    void iniciar(bool cache = false, std::int32_t hilo = 1);

    rtl::ScopedFormatSettings m_settings{rtl::FormatSettings::spanishColombia()};
    OMorvatOPR::LvDatabase m_conexion;
    remote::ServerRegistry m_registro;
    OMorvatOPR::LvDCOMConnection m_dcom{nullptr, &m_registro};
    UGnLibre::TDtmGnLibre m_library{nullptr};
};

}  // namespace gnlibre_test
