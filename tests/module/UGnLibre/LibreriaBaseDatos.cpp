/*
 * Points the library's own connection at the test database and reads back the counters and row
 * counts it leaves there. The base prepare has to run first, because it fills in m_conexion, from
 * which the library's connection is defined.
 */
#include "LibreriaBaseDatos.h"

using UGnLibre::TDtmGnLibre;

using namespace Qt::StringLiterals;

namespace gnlibre_test {

void LibreriaBaseDatosTest::prepare()
{
    LogBaseDatosTest::prepare();
    definirDBGnLibre(m_library);
}

void LibreriaBaseDatosTest::definirDBGnLibre(TDtmGnLibre& libreria) const
{
    const direct::Database& definida = m_conexion;
    if (!isPostgreSql()) {
        // SQLite needs just the database name behind its prefix, so server, user and password stay
        // empty.
        libreria.DefinirDBGnLibre(u"sqlite:"_s + definida.param(direct::kDatabaseParam), QString(),
                                  QString(), QString());
        return;
    }
    libreria.DefinirDBGnLibre(definida.param(direct::kDatabaseParam),
                              definida.param(direct::kServerParam),
                              definida.param(direct::kUserNameParam), password());
}

int LibreriaBaseDatosTest::contador(int empresa, const QString& tabla)
{
    const QVariant valor = escalar(
        u"SELECT COALESCE(RMT_MAXI, -2) FROM GN_CORMT WHERE COD_EMPR = %1 AND NOM_TABL = '%2'"_s
            .arg(empresa)
            .arg(tabla));
    // The query turns a null maximum into -2, so an invalid value means no row, or a failed query
    // that escalar has already reported.
    return valor.isValid() ? valor.toInt() : -1;
}

int LibreriaBaseDatosTest::filas(const QString& tabla)
{
    return escalar(u"SELECT COUNT(*) FROM "_s + tabla).toInt();
}

rtl::Variant datosRMT(int empresa, const QString& tabla, const QString& columna)
{
    // The bounds are inclusive: 0 to 2 makes three elements.
    rtl::Variant datos = rtl::Variant::Array(0, 2);
    datos.setAt(0, empresa);
    datos.setAt(1, tabla);
    datos.setAt(2, columna);
    return datos;
}

}  // namespace gnlibre_test
