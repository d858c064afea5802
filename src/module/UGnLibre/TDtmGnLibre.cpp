/*
 * Constructs the data module, creating the connection before the log queries bound to it.
 */
#include "module/UGnLibre/TDtmGnLibre.h"

using namespace Qt::StringLiterals;

namespace UGnLibre {

TDtmGnLibre::TDtmGnLibre(QObject* owner) : QObject(owner), m_clock(&rtl::Now)
{
    // Member initializers have already run crearQryGnDloge and crearRptErrores, while m_dbGnLibre
    // was still null.
    setObjectName(u"DtmGnLibre"_s);
    crearComponentesConexion();
    crearDivisionPolitica();
    crearListaErrores();
    crearComponentesLog();
}

}  // namespace UGnLibre
