/*
 * Deletes what one run left on the server: its error log, in two tables, or the record of its
 * process. Both cleaning methods end in borrarEnServidor, which packs a statement and its values
 * into one request, has the application server execute it and turns a failure answer into an
 * exception. No state is kept between calls; the caller brings the connection and the key of
 * company, session, user and program.
 */
#include <array>

#include "module/UGnLibre/TDtmGnLibre.h"
#include "remote/Connection.h"
#include "rtl/Exception.h"
#include "rtl/Trim.h"

using namespace Qt::StringLiterals;

namespace UGnLibre {

// The application server runs these statements only because they are in
// its catalogue: the texts must stay as the server knows them.
namespace {

const QString kBorrarDetalleLog =
    u" DELETE FROM GN_DLOGE  WHERE (COD_EMPR = :PSM_COD_EMPR)    AND (RMT_LOGP = :PIN_RMT_LOGP)    "
    u"AND (UPPER(RTRIM(COD_USUA)) = UPPER(RTRIM(:PST_COD_USUA)))    AND "
    u"(UPPER(RTRIM(COD_PROG)) = UPPER(RTRIM(:PST_COD_PROG))) "_s;

const QString kBorrarLog =
    u" DELETE FROM GN_LOGPR  WHERE (COD_EMPR = :PSM_COD_EMPR)    AND (RMT_LOGP = :PIN_RMT_LOGP)    "
    u"AND (UPPER(RTRIM(COD_USUA)) = UPPER(RTRIM(:PST_COD_USUA)))    AND "
    u"(UPPER(RTRIM(COD_PROG)) = UPPER(RTRIM(:PST_COD_PROG))) "_s;

const QString kBorrarRegistroProc =
    u" DELETE FROM GN_RGPRO  WHERE (COD_EMPR = :PSM_COD_EMPR) AND        (RMT_IPRO = "
    u":PIN_RMT_IPRO) AND        (UPPER (COD_USUA) = UPPER (:PST_COD_USUA)) AND        (UPPER "
    u"(COD_PROG) = UPPER (:PST_COD_PROG)) "_s;

// The server's answer for a statement that did not run.
const rtl::Variant kFallo{1};

}  // namespace

void TDtmGnLibre::borrarEnServidor(remote::Connection& pDcomCnction, const QString& pStSentencia,
                                   const QList<rtl::Variant>& pValores, const QString& pStError)
{
    // The upper bound is inclusive: slot 0 takes the statement and the values follow from slot 1
    // in the order of its parameters, since the request carries no names. Four values give bounds
    // 0 to 4, five slots.
    rtl::Variant solicitud = rtl::Variant::Array(0, static_cast<int>(pValores.size()));
    solicitud.setAt(0, rtl::Variant(pStSentencia));
    for (int i = 0; i < pValores.size(); ++i) {
        solicitud.setAt(i + 1, pValores[i]);
    }
    // The third argument is read after the call as the server's reason for a failure, so the array
    // must be a variable that outlives the call.
    std::array<rtl::Variant, 3> argumentos{solicitud, rtl::Variant(), rtl::Variant(QString())};
    const rtl::Variant respuesta = pDcomCnction.call(u"EjecutarSQL"_s, argumentos);
    if (respuesta == kFallo) {
        const rtl::Variant& razon = argumentos[2];
        throw rtl::Exception(pStError + (razon.isEmptyOrNull() ? QString() : razon.toString()));
    }
}

void TDtmGnLibre::LimpiarLogErrores(remote::Connection& pDcomCnction, std::int16_t pSmCodEmpr,
                                    std::int32_t pInSessionID, const QString& pStCodUsua,
                                    const QString& pStCodProg)
{
    const QList<rtl::Variant> valores{rtl::Variant(pSmCodEmpr), rtl::Variant(pInSessionID),
                                      rtl::Variant(rtl::Trim(pStCodUsua).toUpper()),
                                      rtl::Variant(rtl::Trim(pStCodProg).toUpper())};
    // The detail goes before the log row. Each deletion is a request of its own, and a failure
    // here throws before the second one is sent.
    borrarEnServidor(pDcomCnction, kBorrarDetalleLog, valores,
                     u"Error al Borrar el Detalle del Log de Errores: "_s);
    borrarEnServidor(pDcomCnction, kBorrarLog, valores, u"Error al Borrar el Log de Errores: "_s);
}

void TDtmGnLibre::LimpiarRegistroProc(remote::Connection& pDcomCnction, std::int16_t pSmCodEmpr,
                                      std::int32_t pInSessionID, const QString& pStCodUsua,
                                      const QString& pStCodProg)
{
    // This statement upper-cases but does not trim, so user and program travel as the caller gave
    // them.
    borrarEnServidor(pDcomCnction, kBorrarRegistroProc,
                     {rtl::Variant(pSmCodEmpr), rtl::Variant(pInSessionID),
                      rtl::Variant(pStCodUsua), rtl::Variant(pStCodProg)},
                     u"Error al Borrar el Registro del Proceso: "_s);
}

}  // namespace UGnLibre
