#include <limits>

#include "db/Field.h"
#include "module/UGnLibre/SentenciasContador.h"
#include "module/UGnLibre/TDtmGnLibre.h"
#include "packages/OMorvatOPR/LvDatabase.h"
#include "packages/OMorvatOPR/LvQuery.h"
#include "rtl/Exception.h"

using namespace Qt::StringLiterals;

namespace UGnLibre {

namespace {

// What GenerarRMT is asked for, with both names already checked.
struct Contador {
    std::int16_t empresa = 0;
    QString tabla;
    QString columna;
};

Contador leerContador(const rtl::Variant& pDataIn)
{
    Contador contador;
    contador.empresa = static_cast<std::int16_t>(pDataIn.at(0).toInteger());
    contador.tabla = UGnLibre::IdentificadorSimple(pDataIn.at(1).toString(), u"tabla"_s);
    contador.columna = UGnLibre::IdentificadorSimple(pDataIn.at(2).toString(), u"columna"_s);
    return contador;
}

std::int32_t siguiente(std::int32_t pInUltimo, const Contador& pContador)
{
    if (pInUltimo == std::numeric_limits<std::int32_t>::max()) {
        throw rtl::EDatabaseError(
            u"GenerarRMT: el contador de %1 para la empresa %2 llegó al mayor número posible"_s
                .arg(pContador.tabla)
                .arg(pContador.empresa));
    }
    return pInUltimo + 1;
}

// Why a step of the counter failed: only a counter row that could not be
// inserted is worth a second try (see numerarEnTransaccion).
enum class Fallo : std::uint8_t { Otro, AlCrearContador };

// Reads, numbers and stores the counter inside the open transaction, in
// which the counter row stays locked until it ends.
std::int32_t siguienteNumero(direct::Database& pConexion, const Contador& pContador, Fallo& pFallo)
{
    OMorvatOPR::LvQuery consulta;
    consulta.setConnection(&pConexion);
    const auto asignarClave = [&] {
        consulta.paramByName(u"P_COD_EMPR"_s).setAsSmallInt(pContador.empresa);
        consulta.paramByName(u"P_NOM_TABL"_s).setAsString(pContador.tabla);
    };

    consulta.setSql({UGnLibre::SentenciaLeerContador(pConexion.driverName())});
    asignarClave();
    consulta.open();
    const bool hayFila = !consulta.isEmpty();
    const db::Field* maximo = consulta.fieldByName(u"RMT_MAXI"_s);
    const bool hayMaximo = hayFila && !maximo->isNull();
    const std::int32_t ultimo = hayMaximo ? maximo->asInteger() : 0;
    consulta.close();

    consulta.setSql({UGnLibre::SentenciaMaximoEnUso(pContador.tabla, pContador.columna)});
    consulta.paramByName(u"P_COD_EMPR"_s).setAsSmallInt(pContador.empresa);
    consulta.open();
    const std::int32_t enUso = consulta.fieldByName(u"SECUENCIAL"_s)->asInteger();
    consulta.close();

    const std::int32_t nuevo = siguiente(hayMaximo ? std::max(ultimo, enUso) : enUso, pContador);
    // A row whose RMT_MAXI is null is updated, not inserted again: a second
    // row under the same key would only fail.
    consulta.setSql({hayFila ? UGnLibre::SentenciaActualizarContador()
                             : UGnLibre::SentenciaInsertarContador()});
    asignarClave();
    consulta.paramByName(u"P_RMT_MAXI"_s).setAsInteger(nuevo);
    try {
        consulta.execSQL();
    } catch (const rtl::EDatabaseError&) {
        pFallo = hayFila ? Fallo::Otro : Fallo::AlCrearContador;
        throw;
    }
    return nuevo;
}

// Ends a failed transaction. The failure that ended it is the one to
// report, so a rollback that fails as well (a lost connection) adds
// nothing; the server drops the transaction with the connection anyway.
void revertir(direct::Database& pConexion)
{
    if (!pConexion.inTransaction()) {
        return;
    }
    try {
        pConexion.rollback();
    } catch (const rtl::Exception&) {
    }
}

}  // namespace

std::int32_t TDtmGnLibre::GenerarRMT(const rtl::Variant& pDataIn)
{
    return numerarEnTransaccion(pDataIn, [](std::int32_t) {});
}

std::int32_t TDtmGnLibre::numerarEnTransaccion(const rtl::Variant& pDataIn,
                                               const std::function<void(std::int32_t)>& pDespues)
{
    const Contador contador = leerContador(pDataIn);
    direct::Database& conexion = *m_dbGnLibre;
    conexion.open();
    Fallo fallo = Fallo::Otro;
    if (conexion.inTransaction()) {
        const std::int32_t numero = siguienteNumero(conexion, contador, fallo);
        pDespues(numero);
        return numero;
    }
    for (bool primerIntento = true;; primerIntento = false) {
        fallo = Fallo::Otro;
        conexion.startTransaction();
        try {
            const std::int32_t numero = siguienteNumero(conexion, contador, fallo);
            pDespues(numero);
            conexion.commit();
            return numero;
        } catch (...) {
            revertir(conexion);
            // Two first requests for one counter both find no row and both
            // insert it; the one that loses finds the row, locked, when it
            // tries again.
            if (!primerIntento || fallo != Fallo::AlCrearContador) {
                throw;
            }
        }
    }
}

}  // namespace UGnLibre
