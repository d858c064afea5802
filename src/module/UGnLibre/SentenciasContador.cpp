#include "module/UGnLibre/SentenciasContador.h"

#include <algorithm>

#include "direct/Driver.h"
#include "rtl/Exception.h"

using namespace Qt::StringLiterals;

namespace ugnlibre {
namespace {

constexpr qsizetype kLargoIdentificador = 128;

bool esLetraAscii(QChar pCh)
{
    return (pCh >= u'A' && pCh <= u'Z') || (pCh >= u'a' && pCh <= u'z');
}

bool esDelIdentificador(QChar pCh)
{
    return esLetraAscii(pCh) || (pCh >= u'0' && pCh <= u'9') || pCh == u'_';
}

}  // namespace

QStringList LineasLeerContador(const QString& pStDriver)
{
    const direct::DriverInfo* driver = direct::findDriver(pStDriver);
    const direct::DriverKind tipo = driver ? driver->kind : direct::DriverKind::SQLITE;
    const QString desde = tipo == direct::DriverKind::MSSQL
                              ? u" FROM GN_CORMT WITH (UPDLOCK, HOLDLOCK) "_s
                              : u" FROM GN_CORMT "_s;
    QStringList lineas{u" SELECT RMT_MAXI "_s, desde, u" WHERE (COD_EMPR = :P_COD_EMPR) AND "_s,
                       u" (UPPER (NOM_TABL) = UPPER (:P_NOM_TABL)) "_s};
    if (tipo == direct::DriverKind::PG || tipo == direct::DriverKind::ORA) {
        lineas.append(u" FOR UPDATE "_s);
    }
    return lineas;
}

QStringList LineasMaximoEnUso(const QString& pStTabla, const QString& pStColumna)
{
    const QString tabla = IdentificadorSimple(pStTabla, u"tabla"_s);
    const QString columna = IdentificadorSimple(pStColumna, u"columna"_s);
    return {u" SELECT MAX ("_s + columna + u") AS SECUENCIAL "_s, u" FROM "_s + tabla,
            u" WHERE (COD_EMPR = :P_COD_EMPR) "_s};
}

QStringList LineasInsertarContador()
{
    return {u" INSERT INTO GN_CORMT "_s,
            u" VALUES (:P_COD_EMPR, UPPER (:P_NOM_TABL), :P_RMT_MAXI) "_s};
}

QStringList LineasActualizarContador()
{
    return {u" UPDATE GN_CORMT SET RMT_MAXI = :P_RMT_MAXI "_s,
            u" WHERE (COD_EMPR = :P_COD_EMPR) AND "_s,
            u" (UPPER (NOM_TABL) = UPPER (:P_NOM_TABL)) "_s};
}

QString IdentificadorSimple(const QString& pStNombre, const QString& pStQue)
{
    const bool valido = !pStNombre.isEmpty() && pStNombre.size() <= kLargoIdentificador &&
                        esLetraAscii(pStNombre.front()) &&
                        std::all_of(pStNombre.begin(), pStNombre.end(), esDelIdentificador);
    if (!valido) {
        throw rtl::EDatabaseError(
            u"Nombre de %1 inválido para GenerarRMT: \"%2\". Se aceptan letras, dígitos y "
            u"guion bajo, empezando por una letra."_s.arg(pStQue,
                                                          pStNombre.left(kLargoIdentificador)));
    }
    return pStNombre;
}

}  // namespace ugnlibre
