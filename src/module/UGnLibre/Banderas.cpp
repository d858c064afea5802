#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringEncoder>

#include "module/UGnLibre/BloqueoArchivo.h"
#include "module/UGnLibre/TDtmGnLibre.h"
#include "packages/OMorvatOPR/LvDatabase.h"
#include "packages/OMorvatOPR/LvQuery.h"
#include "rtl/Exception.h"

using namespace Qt::StringLiterals;

namespace UGnLibre {

namespace {

// One text, blanks and all, as the suite sends it.
const QString kInsertarBandera =
    u"INSERT INTO GN_DLOGF(ACT_USUA, ACT_HORA, ACT_ESTA,                      COD_EMPR, "
    u"RMT_LOGP, COD_USUA, COD_PROG,                      FEC_PROC, RMT_FLAG, TXT_FLAG )     "
    u"          VALUES(:PSTACT_USUA, :PDTACT_HORA,                      :PSTACT_ESTA, "
    u":PSMCOD_EMPR,                      :PINRMT_LOGP,                                    "
    u":PSTCOD_USUA, :PSTCOD_PROG,                      :PDTFEC_PROC, :PINRMT_FLAG,        "
    u"              :PSTTXT_FLAG ) "_s;

// The running program's file name without ".exe": the program code of a
// flag log started without one.
QString nombreDelPrograma()
{
    return QFileInfo(QCoreApplication::applicationFilePath())
        .fileName()
        .remove(u".exe"_s, Qt::CaseInsensitive);
}

[[noreturn]] void falloDeArchivo(const QString& pStQue, const QString& pStRuta,
                                 const QString& pStRazon)
{
    throw rtl::EInOutError(u"Error de E/S: %1 el archivo de banderas %2: %3"_s.arg(
        pStQue, QDir::toNativeSeparators(pStRuta), pStRazon));
}

}  // namespace

void TDtmGnLibre::InicBanderas(const QString& pStArchivoBanderas, OMorvatOPR::LvDatabase& pDataBase,
                               const QString& pStCodUsua, rtl::DateTime pDtFecProc)
{
    // A start ends the log an earlier one left open, also when it fails.
    gTxArcBand.close();
    gBoBanderasAbierto = false;
    const QString carpeta = QFileInfo(pStArchivoBanderas).absolutePath();
    if (!QDir().mkpath(carpeta)) {
        falloDeArchivo(u"no se pudo crear la carpeta de"_s, pStArchivoBanderas,
                       QDir::toNativeSeparators(carpeta));
    }
    enlazarConsultas(pDataBase);

    // Owned by the library connection, not by the data module: a later
    // start of the error log binds the module's own queries elsewhere, and
    // the flag rows must stay in the database whose counter numbers them.
    delete gQrTemporalB;
    gQrTemporalB = new OMorvatOPR::LvQuery(m_dbGnLibre);
    gQrTemporalB->setObjectName(u"QrTemporalB"_s);
    gQrTemporalB->setConnection(m_dbGnLibre);

    // Unlike the error log's start, only an empty code is replaced: a code
    // of blanks is one the caller gave.
    if (gStCodProg.isEmpty()) {
        gStCodProg = nombreDelPrograma();
    }
    if (gStCodUsua.isEmpty()) {
        gStCodUsua = pStCodUsua;
    }
    gDtFecProc = pDtFecProc;
    gDataIB = rtl::Variant::Array(0, 2);
    gDataIB.setAt(0, gSmCodigoEmpresa);
    gDataIB.setAt(1, u"GN_DLOGF"_s);
    gDataIB.setAt(2, u"RMT_FLAG"_s);

    gTxArcBand.setFileName(pStArchivoBanderas);
    // Appending keeps the flags of an earlier run of the same day.
    if (!gTxArcBand.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        falloDeArchivo(u"no se pudo abrir"_s, pStArchivoBanderas, gTxArcBand.errorString());
    }
    if (!UGnLibre::BloquearArchivo(gTxArcBand)) {
        gTxArcBand.close();
        falloDeArchivo(u"no se pudo abrir"_s, pStArchivoBanderas,
                       u"otro proceso lo tiene en uso"_s);
    }
    gBoBanderasAbierto = true;
}

void TDtmGnLibre::GenerarBandera(const QString& pStMenBand)
{
    if (!gTxArcBand.isOpen() || !gQrTemporalB) {
        throw rtl::EInOutError(u"Error de E/S: el archivo de banderas no está abierto"_s);
    }
    QStringEncoder codificador(QStringConverter::System);
    const QByteArray linea = codificador(pStMenBand + u"\r\n"_s);
    if (gTxArcBand.write(linea) != linea.size()) {
        falloDeArchivo(u"no se pudo escribir en"_s, gTxArcBand.fileName(),
                       gTxArcBand.errorString());
    }

    OMorvatOPR::LvQuery& insertar = *gQrTemporalB;
    // The number and its row are one transaction: a row that cannot be
    // inserted gives its number back.
    numerarEnTransaccion(gDataIB, [&](std::int32_t pInNumero) {
        insertar.close();
        insertar.setSql({kInsertarBandera});
        insertar.paramByName(u"PSTACT_USUA"_s).setAsString(gStCodUsua);
        insertar.paramByName(u"PDTACT_HORA"_s).setAsDateTime(m_clock());
        insertar.paramByName(u"PSTACT_ESTA"_s).setAsString(u"A"_s);
        insertar.paramByName(u"PSMCOD_EMPR"_s).setAsSmallInt(gSmCodigoEmpresa);
        insertar.paramByName(u"PINRMT_LOGP"_s).setAsInteger(gInRmtLogP);
        insertar.paramByName(u"PSTCOD_USUA"_s).setAsString(gStCodUsua);
        insertar.paramByName(u"PSTCOD_PROG"_s).setAsString(gStCodProg);
        insertar.paramByName(u"PDTFEC_PROC"_s).setAsDateTime(gDtFecProc);
        insertar.paramByName(u"PINRMT_FLAG"_s).setAsInteger(pInNumero);
        insertar.paramByName(u"PSTTXT_FLAG"_s).setAsString(pStMenBand);
        insertar.execSQL();
    });
}

void TDtmGnLibre::CerrarBanderas([[maybe_unused]] rtl::DateTime pDtHorInic,
                                 [[maybe_unused]] rtl::DateTime pDtHorFina)
{
    gTxArcBand.close();
    gBoBanderasAbierto = false;
    delete gQrTemporalB;
    gQrTemporalB = nullptr;
}

}  // namespace UGnLibre
