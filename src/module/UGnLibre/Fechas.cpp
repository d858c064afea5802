#include <array>
#include <cmath>

#include "module/UGnLibre/TDtmGnLibre.h"
#include "rtl/DateFormat.h"
#include "rtl/Exception.h"
#include "rtl/IniFile.h"

using namespace Qt::StringLiterals;

namespace UGnLibre {

namespace {

constexpr std::int64_t kMsPerDay = 86400000;

// Only a..z change: a Unicode upper-casing would turn the long s (U+017F)
// into the week unit "S".
QChar asciiUpper(QChar c)
{
    return (c >= u'a' && c <= u'z') ? QChar(c.unicode() - (u'a' - u'A')) : c;
}

QChar firstLetter(const QString& text)
{
    return text.isEmpty() ? QChar() : text.front();
}

// Whole milliseconds between two instants. Dates carry milliseconds at most,
// and two instants a whole day apart often differ by a hair less than 1.0
// in binary; counting in milliseconds keeps such a span a whole day.
std::int64_t spanMs(rtl::DateTime from, rtl::DateTime to)
{
    return std::llround((to - from) * rtl::kMsPerDay);
}

struct Ymd {
    std::uint16_t year, month, day;
};

Ymd decode(rtl::DateTime value)
{
    const rtl::DateParts parts = rtl::DecodeDate(value);
    return {parts.year, parts.month, parts.day};
}

struct MonthName {
    QString complete, abbreviated;
};
const std::array<MonthName, 12> kMonthNames = {{
    {u"ENERO"_s, u"ENE"_s},
    {u"FEBRERO"_s, u"FEB"_s},
    {u"MARZO"_s, u"MAR"_s},
    {u"ABRIL"_s, u"ABR"_s},
    {u"MAYO"_s, u"MAY"_s},
    {u"JUNIO"_s, u"JUN"_s},
    {u"JULIO"_s, u"JUL"_s},
    {u"AGOSTO"_s, u"AGO"_s},
    {u"SEPTIEMBRE"_s, u"SEP"_s},
    {u"OCTUBRE"_s, u"OCT"_s},
    {u"NOVIEMBRE"_s, u"NOV"_s},
    {u"DICIEMBRE"_s, u"DIC"_s},
}};

// Days on the commercial calendar (360-day years, 30-day months), both ends
// counted. A span from the last day of a February to the day before the last
// day of a February moves its end to that last day and counts it as day 30
// without adding the end itself. The consolidation count keeps a February
// start as it is; the plain count normalises a February start only in that
// February-to-February case.
std::int16_t commercialSpan(const TDtmGnLibre& library, rtl::DateTime from, rtl::DateTime to,
                            bool consolidation)
{
    Ymd start = decode(from);
    Ymd end = decode(to);
    const bool february = start.month == 2 && end.month == 2 &&
                          from == library.UltimoDiaDelMes(from) &&
                          to + 1 == library.UltimoDiaDelMes(to);
    if (february) {
        end.day += 1;
    }
    if (consolidation) {
        library.ValidarLimFecCalComInic(start.year, start.month, start.day);
    } else if (february || start.month != 2) {
        library.ValidarLimFecCalCom(start.year, start.month, start.day);
    }
    library.ValidarLimFecCalCom(end.year, end.month, end.day);
    const int days = 360 * (end.year - start.year) + 30 * (end.month - start.month) +
                     (end.day - start.day) + (february ? 0 : 1);
    return static_cast<std::int16_t>(days);
}

}  // namespace

rtl::DateTime TDtmGnLibre::EncodeDateC(std::int16_t pSmAno, std::int16_t pSmMes,
                                       std::int16_t pSmDia) const
{
    const int sign = pSmMes > 0 ? 1 : -1;
    while (pSmMes < 1 || pSmMes > 12) {
        pSmAno = static_cast<std::int16_t>(pSmAno + sign);
        pSmMes = static_cast<std::int16_t>(pSmMes - 12 * sign);
    }
    if (pSmMes == 2 && pSmDia >= 29 && pSmDia <= 31) {
        pSmDia = EsBisiesto(static_cast<std::uint16_t>(pSmAno)) ? 29 : 28;
    } else if ((pSmMes == 4 || pSmMes == 6 || pSmMes == 9 || pSmMes == 11) && pSmDia == 31) {
        pSmDia = 30;
    }
    return rtl::EncodeDate(pSmAno, pSmMes, pSmDia);
}

rtl::DateTime TDtmGnLibre::SumaAFecha(std::int16_t pSmCantidad, QChar pChUnidad,
                                      rtl::DateTime pTDFecha, bool pBoAjusteUnDia) const
{
    if (pBoAjusteUnDia) {
        pTDFecha += 1;
    }
    const auto shifted = [&](int months, int years) {
        const Ymd date = decode(pTDFecha);
        return EncodeDateC(static_cast<std::int16_t>(date.year + years),
                           static_cast<std::int16_t>(date.month + months),
                           static_cast<std::int16_t>(date.day));
    };
    switch (asciiUpper(pChUnidad).unicode()) {
        case u'D':
            return pTDFecha + pSmCantidad;
        case u'S':
            return pTDFecha + 7 * pSmCantidad;
        case u'M':
            return shifted(pSmCantidad, 0);
        case u'A':
        case u'Y':
            return shifted(0, pSmCantidad);
        default:
            throw rtl::Exception(u"Unidad de Tiempo inválida para la función SumaAFecha"_s);
    }
}

rtl::DateTime TDtmGnLibre::SumaAFechaComerc(std::int16_t pSmCantidad, QChar pChUnidad,
                                            rtl::DateTime pTDFecha, bool pBoAjusteUnDia,
                                            QChar pChTipoCalen) const
{
    if (pBoAjusteUnDia) {
        pTDFecha += 1;
    }
    if (pChTipoCalen != u'C' || asciiUpper(pChUnidad) != u'D') {
        return SumaAFecha(pSmCantidad, pChUnidad, pTDFecha, false);
    }
    // The 31sts of the requested span only: the days added for them are not
    // walked again, and February is never lengthened.
    const rtl::DateTime limit = pTDFecha + pSmCantidad;
    int thirtyFirsts = 0;
    for (rtl::DateTime day = pTDFecha; day <= limit; day += 1) {
        thirtyFirsts += decode(day).day == 31 ? 1 : 0;
    }
    return limit + thirtyFirsts;
}

rtl::DateTime TDtmGnLibre::SumaATiempo(std::int16_t pSmCantidad, QChar pChUnidad,
                                       rtl::DateTime pTDTiempo) const
{
    const rtl::TimeParts parts = rtl::DecodeTime(pTDTiempo);
    int hour = parts.hour, minute = parts.minute, second = parts.second, ms = parts.ms;
    switch (asciiUpper(pChUnidad).unicode()) {
        case u'H':
            hour += pSmCantidad;
            break;
        case u'M':
            minute += pSmCantidad;
            break;
        case u'S':
            second += pSmCantidad;
            break;
        case u'L':
            ms += pSmCantidad;
            break;
        default:
            break;
    }
    // Floor division, so that taking time away borrows from the part above
    // instead of wrapping the unsigned part below zero.
    const auto carry = [](int& low, int& high, int base) {
        int quotient = low / base;
        if (low % base < 0) {
            --quotient;
        }
        high += quotient;
        low -= quotient * base;
    };
    carry(ms, second, 1000);
    carry(second, minute, 60);
    carry(minute, hour, 60);
    // The hour stays an unsigned 16-bit part: before midnight it wraps far
    // past 23 and is refused like any hour of 24 or more.
    return rtl::EncodeTime(static_cast<std::uint16_t>(hour), minute, second, ms);
}

std::int16_t TDtmGnLibre::DiasEntre(rtl::DateTime pDTFechaIni, rtl::DateTime pDTFechaFin,
                                    const QString& pStTipoDeCalentario) const
{
    switch (firstLetter(pStTipoDeCalentario).unicode()) {
        case u'A':
            return static_cast<std::int16_t>(
                std::abs(spanMs(pDTFechaIni, pDTFechaFin)) / kMsPerDay + 1);
        case u'C':
            return commercialSpan(*this, pDTFechaIni, pDTFechaFin, false);
        default:
            return 0;
    }
}

std::int16_t TDtmGnLibre::DiasEntreConsol(rtl::DateTime pDTFechaIni, rtl::DateTime pDTFechaFin,
                                          const QString& pStTipoDeCalentario) const
{
    switch (firstLetter(pStTipoDeCalentario).unicode()) {
        case u'A':
            return static_cast<std::int16_t>((spanMs(pDTFechaIni, pDTFechaFin) + kMsPerDay) /
                                             kMsPerDay);
        case u'C':
            return commercialSpan(*this, pDTFechaIni, pDTFechaFin, true);
        default:
            return 0;
    }
}

void TDtmGnLibre::ValidarLimFecCalCom(std::uint16_t& pWoYear, std::uint16_t& pWoMonth,
                                      std::uint16_t& pWoDay) const
{
    const std::uint16_t lastDay = pWoMonth == 2 ? (EsBisiesto(pWoYear) ? 29 : 28) : 31;
    if (pWoDay == lastDay) {
        pWoDay = 30;
    }
}

void TDtmGnLibre::ValidarLimFecCalComInic(std::uint16_t&, std::uint16_t&,
                                          std::uint16_t& pWoDay) const
{
    if (pWoDay == 31) {
        pWoDay = 30;
    }
}

bool TDtmGnLibre::EsBisiesto(std::uint16_t Year) const
{
    return Year % 4 == 0;
}

std::uint16_t TDtmGnLibre::Year(rtl::DateTime pTDFecha) const
{
    return decode(pTDFecha).year;
}

std::uint16_t TDtmGnLibre::Month(rtl::DateTime pTDFecha) const
{
    return decode(pTDFecha).month;
}

std::uint16_t TDtmGnLibre::Day(rtl::DateTime pTDFecha) const
{
    return decode(pTDFecha).day;
}

rtl::DateTime TDtmGnLibre::EneroPrimero(rtl::DateTime pDTFecha) const
{
    return rtl::EncodeDate(Year(pDTFecha), 1, 1);
}

rtl::DateTime TDtmGnLibre::DiciembreUltimo(rtl::DateTime pDTFecha) const
{
    return rtl::EncodeDate(Year(pDTFecha), 12, 31);
}

rtl::DateTime TDtmGnLibre::PrimerDiaDelMes(rtl::DateTime pDTFecha) const
{
    const Ymd date = decode(pDTFecha);
    return rtl::EncodeDate(date.year, date.month, 1);
}

rtl::DateTime TDtmGnLibre::UltimoDiaDelMes(rtl::DateTime pDTFecha) const
{
    return PrimerDiaDelMes(SumaAFecha(1, u'm', pDTFecha, false)) - 1;
}

QString TDtmGnLibre::NombreMes(std::int16_t pSmMes, QChar pChTipo) const
{
    if (pSmMes < 1 || pSmMes > 12) {
        return QString();
    }
    const MonthName& name = kMonthNames[pSmMes - 1];
    return pChTipo == u'C' ? name.complete : name.abbreviated;
}

QString TDtmGnLibre::FormatearFecha(rtl::DateTime pTDFecha, const QString& pStFormato) const
{
    QString pattern = pStFormato;
    for (QChar& c : pattern) {
        if (c >= u'A' && c <= u'Z') {
            c = QChar(c.unicode() + (u'a' - u'A'));
        }
    }
    return rtl::FormatDateTime(pattern, pTDFecha);
}

QString TDtmGnLibre::FechaServidor(rtl::DateTime pDTFecha) const
{
    const rtl::IniFile settings(rtl::TextosIniPath());
    const QString pattern = settings.readString(u"FormatoFechaServidor"_s, u"Formato"_s);
    if (pattern.isEmpty()) {
        throw rtl::Exception(u"No se ha configurado un formato para fecha de servidor"_s);
    }
    return rtl::FormatDateTime(pattern, pDTFecha);
}

}  // namespace UGnLibre
