/*
 * Picks file names that can be written to, in two ways. One GenerarSecuenciaArchivo walks numbered
 * names from _001 to _999 in order; the other draws random three-digit suffixes. Both return just
 * a name and create no file, and both raise rtl::EInOutError when the search runs out. Whether an
 * existing file can be taken is decided by opening it and trying an exclusive lock.
 */
#include <QFile>
#include <QRandomGenerator>

#include <cmath>

#include "module/UGnLibre/BloqueoArchivo.h"
#include "module/UGnLibre/TDtmGnLibre.h"
#include "rtl/Exception.h"

using namespace Qt::StringLiterals;

namespace UGnLibre {

namespace {

// Bounds of the two searches: every numbered name, and enough random draws
// that a free name among the hundred is all but certain to come up.
constexpr int kUltimoNumerado = 999;
// With a single free name among the hundred, 1000 draws all miss it with probability 0.99^1000,
// about 0.00004.
constexpr int kSorteos = 1000;
constexpr int kNombresAlAzar = 100;

QString tresDigitos(int pInNumero)
{
    // Pads with zeros: 7 gives "007". A number above 999 would not be cut but come out longer.
    return u"%1"_s.arg(pInNumero, 3, 10, QChar(u'0'));
}

// Whether the existing file opens in pModo and takes the exclusive lock;
// closed again at once either way.
bool abreExclusivo(const QString& pStFileName, QIODevice::OpenMode pModo)
{
    QFile archivo(pStFileName);
    return archivo.open(pModo | QIODevice::ExistingOnly) && UGnLibre::BloquearArchivo(archivo);
}

// A seed from the clock's milliseconds, as the platform's generator is
// seeded; a pinned clock gives the same draws.
quint32 semilla(rtl::DateTime pDtAhora)
{
    // The date counts days, so 1.5 becomes 129,600,000 milliseconds. Folding the high half into
    // the low one lets both affect the 32-bit seed.
    const auto milisegundos = static_cast<quint64>(std::llround(pDtAhora * 86'400'000.0));
    return static_cast<quint32>(milisegundos ^ (milisegundos >> 32));
}

}  // namespace

QString TDtmGnLibre::GenerarSecuenciaArchivo(const QString& pStFileName, bool pBoUseExist) const
{
    // The folder is split off first so that a dot in it is not taken for the extension:
    // "/a.b/log.txt" gives "/a.b/log_001.txt". Without a slash lastIndexOf returns -1, corte is 0
    // and the folder is empty.
    const qsizetype corte = pStFileName.lastIndexOf(u'/') + 1;
    const QString carpeta = pStFileName.left(corte);
    const QString nombre = pStFileName.mid(corte);
    const qsizetype punto = nombre.lastIndexOf(u'.');
    const QString base = punto < 0 ? nombre : nombre.left(punto);
    const QString extension = punto < 0 ? QString() : nombre.mid(punto);
    const auto candidato = [&](int pInNumero) {
        return u"%1%2_%3%4"_s.arg(carpeta, base, tresDigitos(pInNumero), extension);
    };

    int numero = 1;
    QString actual = candidato(numero);
    if (!QFile::exists(actual)) {
        return actual;
    }
    for (;;) {
        if (pBoUseExist && !ArchivoenUso(actual)) {
            return actual;
        }
        // The limit is tested after the reuse check, so name 999 can still be reused before the
        // search gives up.
        if (numero == kUltimoNumerado) {
            throw rtl::EInOutError(
                u"No hay un nombre libre para el archivo %1: ya existen%2 los nombres "
                u"numerados del %3 al %4"_s.arg(pStFileName,
                                                pBoUseExist ? u" y están en uso"_s : QString(),
                                                candidato(1), candidato(kUltimoNumerado)));
        }
        actual = candidato(++numero);
        if (!QFile::exists(actual)) {
            return actual;
        }
    }
}

void TDtmGnLibre::GenerarSecuenciaArchivo(const QString& pStFileName, const QString& pStFileExt,
                                          QString& pStArchivoError) const
{
    const auto nombre = [&](int pInNumero) {
        return pStFileName + tresDigitos(pInNumero) + u'.' + pStFileExt;
    };
    QRandomGenerator azar(semilla(m_clock()));
    for (int sorteo = 0; sorteo < kSorteos; ++sorteo) {
        const QString candidato = nombre(static_cast<int>(azar.bounded(kNombresAlAzar)));
        // Append matters here: WriteOnly alone would empty an existing file just by testing it.
        if (!QFile::exists(candidato) ||
            abreExclusivo(candidato, QIODevice::WriteOnly | QIODevice::Append)) {
            pStArchivoError = candidato;
            return;
        }
    }
    throw rtl::EInOutError(
        u"No hay un nombre libre entre %1 y %2: los sorteados en %3 intentos existen y no se "
        u"pueden abrir para escribir"_s.arg(nombre(0), nombre(kNombresAlAzar - 1),
                                            QString::number(kSorteos)));
}

bool TDtmGnLibre::ArchivoenUso(const QString& pStFileName) const
{
    // A missing file is not in use. One that exists but cannot be opened for reading and writing,
    // for instance for lack of permission, counts as in use.
    return QFile::exists(pStFileName) && !abreExclusivo(pStFileName, QIODevice::ReadWrite);
}

}  // namespace UGnLibre
