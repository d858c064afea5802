/*
 * Composes the SQL texts that read, create and advance the row counters in GN_CORMT, and the one
 * that finds the highest number in use. Values travel as parameters; the table and column of
 * SentenciaMaximoEnUso cannot, so they pass through IdentificadorSimple before being joined to the
 * text.
 */
#include "module/UGnLibre/SentenciasContador.h"

#include <algorithm>

#include "direct/Driver.h"
#include "rtl/Exception.h"

using namespace Qt::StringLiterals;

namespace UGnLibre {
namespace {

constexpr qsizetype kLargoIdentificador = 128;

// The counter row of a company and table, as the suite's statements spell it.
const QString kClaveContador =
    u" WHERE (COD_EMPR = :P_COD_EMPR) AND  (UPPER (NOM_TABL) = UPPER (:P_NOM_TABL)) "_s;

bool esLetraAscii(QChar pCh)
{
    // Compares ranges rather than asking Unicode for letters, which would also accept "Ñ".
    return (pCh >= u'A' && pCh <= u'Z') || (pCh >= u'a' && pCh <= u'z');
}

bool esDelIdentificador(QChar pCh)
{
    return esLetraAscii(pCh) || (pCh >= u'0' && pCh <= u'9') || pCh == u'_';
}

}  // namespace

QString SentenciaLeerContador(const QString& pStDriver)
{
    const direct::DriverInfo* driver = direct::findDriver(pStDriver);
    const direct::DriverKind tipo = driver ? driver->kind : direct::DriverKind::SQLITE;
    QString sentencia = u" SELECT RMT_MAXI  FROM GN_CORMT "_s;
    // The lock's place depends on the dialect: table hints go between the table name and WHERE,
    // while FOR UPDATE closes the statement.
    if (tipo == direct::DriverKind::MSSQL) {
        sentencia += u"WITH (UPDLOCK, HOLDLOCK) "_s;
    }
    sentencia += kClaveContador;
    if (tipo == direct::DriverKind::PG || tipo == direct::DriverKind::ORA) {
        sentencia += u"FOR UPDATE "_s;
    }
    return sentencia;
}

QString SentenciaMaximoEnUso(const QString& pStTabla, const QString& pStColumna)
{
    const QString tabla = IdentificadorSimple(pStTabla, u"tabla"_s);
    const QString columna = IdentificadorSimple(pStColumna, u"columna"_s);
    return u" SELECT MAX ("_s + columna + u") AS SECUENCIAL "_s + u" FROM "_s + tabla +
           u" WHERE (COD_EMPR = :P_COD_EMPR) "_s;
}

QString SentenciaInsertarContador()
{
    // No column list is given, so the values must follow the table's own column order.
    return u" INSERT INTO GN_CORMT  VALUES (:P_COD_EMPR, UPPER (:P_NOM_TABL), :P_RMT_MAXI) "_s;
}

QString SentenciaActualizarContador()
{
    return u" UPDATE GN_CORMT SET RMT_MAXI = :P_RMT_MAXI "_s + kClaveContador;
}

QString IdentificadorSimple(const QString& pStNombre, const QString& pStQue)
{
    // The emptiness test comes first because front() needs a character. "GN_CORMT" passes; "_X",
    // "1A" and "A.B" fail.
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

}  // namespace UGnLibre
