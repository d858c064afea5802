#include <algorithm>
#include <cmath>

#include "module/UGnLibre/TDtmGnLibre.h"
#include "rtl/Exception.h"
#include "rtl/NumberFormat.h"

using namespace Qt::StringLiterals;

namespace UGnLibre {

namespace {

// The suite forms its powers of ten in single precision; the rounding rules
// depend on that error (10^-1 is 0.100000001490116...).
float singlePowerOfTen(std::int16_t exponent)
{
    return static_cast<float>(std::pow(10.0L, exponent));
}

template <typename Real>
Real fraction(Real value)
{
    return value - std::trunc(value);
}

}  // namespace

long double TDtmGnLibre::RedondearFloat(long double pExNumero, std::int16_t pSmPotenciaDiez) const
{
    const long double power = singlePowerOfTen(pSmPotenciaDiez);
    const long double quotient = pExNumero / power;
    const long double units = std::trunc(quotient) + (fraction(quotient) >= 0.5L ? 1 : 0);
    return power * units;
}

double TDtmGnLibre::RedondearValor(double pNumeroARedondear, std::int32_t pNumeroDeRedondeo,
                                   TTipoRedondeo pTipoRedondeo) const
{
    if (pNumeroDeRedondeo == 0) {
        throw rtl::EZeroDivide(u"División de punto flotante por cero"_s);
    }
    const double quotient = pNumeroARedondear / pNumeroDeRedondeo;
    const double rest = fraction(quotient);
    // Returning the input itself, rather than unit × quotient, keeps an exact
    // multiple (and any negative number) bit for bit as it came.
    if (!(rest > 0)) {
        return pNumeroARedondear;
    }
    double units = std::trunc(quotient);
    switch (pTipoRedondeo) {
        case TTipoRedondeo::trNormal:
            units += rest >= 0.5 ? 1 : 0;
            break;
        case TTipoRedondeo::trPorArriba:
            units += 1;
            break;
        case TTipoRedondeo::trPorAbajo:
            break;
    }
    return pNumeroDeRedondeo * units;
}

long double TDtmGnLibre::RedondearVenez(long double pExNumero) const
{
    const long double whole = std::trunc(pExNumero);
    const long double cents = (pExNumero - whole) * 100;
    // The third decimal is rounded from the digits behind it, halves to even,
    // in double precision: 1.2345 has 0.45 behind its cents, which as a double
    // is a hair above 0.45 but times 10 is exactly the half 4.5, so the third
    // decimal stays 4 (an extended product would see 4.50000000000000011).
    const double behindCents = static_cast<double>(fraction(cents));
    const double thirdDecimal = std::nearbyint(behindCents * 10);
    const long double value = thirdDecimal >= 5 ? whole + (std::trunc(cents) + 1) / 100 : pExNumero;
    const long double scaled = value * 100;
    return (std::trunc(scaled) + std::trunc(fraction(scaled) * 2)) / 100;
}

long double TDtmGnLibre::FormatearFloat(const QString& pStFormato, long double pExNumero) const
{
    return rtl::StrToFloat(rtl::FormatFloat(pStFormato, static_cast<double>(pExNumero)));
}

QString TDtmGnLibre::FormatFloatDef(const QString& Format, const rtl::Variant& Value,
                                    double Default) const
{
    return rtl::FormatFloat(Format, EsNumero(Value) ? Value.toDouble() : Default);
}

QString TDtmGnLibre::FStFormatearFlotante(long double PExValFlot) const
{
    QString text = rtl::FloatToStr(static_cast<double>(PExValFlot));
    const qsizetype comma = text.indexOf(u',');
    if (comma >= 0) {
        text[comma] = u'.';
    }
    return text;
}

QString TDtmGnLibre::FormatearNumero(long double pExNumero, const QString& pStSeparador,
                                     std::int16_t pSmDecimales) const
{
    // Digits come from the magnitude and the sign is written once: fitting a
    // signed fraction would cut its digits ("-12.-3" for -12.3).
    const long double magnitude = std::fabs(pExNumero);
    long double whole = std::trunc(magnitude);
    QString decimals = rtl::FormatFloat(
        u"0"_s, static_cast<double>((magnitude - whole) * singlePowerOfTen(pSmDecimales)));
    if (decimals != u"0"_s) {
        if (decimals.size() > pSmDecimales) {
            // The fraction rounded up to a whole unit (0.999 with two
            // decimals): carry it instead of cutting "100" to "10".
            whole += 1;
            decimals = u"0"_s;
        } else {
            decimals = CorregirLongitud(pSmDecimales, decimals, u'D', u'0', u'D');
        }
    }
    const bool negative = pExNumero < 0 && (whole != 0 || decimals != u"0"_s);
    return (negative ? u"-"_s : QString()) + QString::number(static_cast<double>(whole), 'f', 0) +
           pStSeparador + decimals;
}

QString TDtmGnLibre::CorregirLongitud(std::int16_t pSmLongitud, const QString& pStCadena,
                                      QChar pChTruncamiento, QChar pChRelleno,
                                      QChar pChJustificacion) const
{
    const qsizetype length = std::max<qsizetype>(pSmLongitud, 0);
    const qsizetype size = pStCadena.size();
    if (size == pSmLongitud) {
        return pStCadena;
    }
    if (size > length) {
        if (pChTruncamiento == u'D') {
            return pStCadena.first(length);
        }
        return pChTruncamiento == u'I' ? pStCadena.last(length) : QString();
    }
    const QString fill(length - size, pChRelleno);
    if (pChJustificacion == u'D') {
        return fill + pStCadena;
    }
    return pChJustificacion == u'I' ? pStCadena + fill : QString();
}

bool TDtmGnLibre::EsNumero(const rtl::Variant& pVrNumero) const
{
    try {
        static_cast<void>(pVrNumero.toDouble());
        return true;
    } catch (const rtl::Exception&) {
        return false;
    }
}

bool TDtmGnLibre::EsFecha(const rtl::Variant& pVrFecha) const
{
    try {
        static_cast<void>(pVrFecha.toDate());
        return true;
    } catch (const rtl::EVariantTypeCast&) {
        return false;
    } catch (const rtl::EConvertError&) {
        return false;
    }
}

TArrayVar TDtmGnLibre::IntersecRangNum(const rtl::Variant& pVrRango1Izq,
                                       const rtl::Variant& pVrRango1Der,
                                       const rtl::Variant& pVrRango2Izq,
                                       const rtl::Variant& pVrRango2Der) const
{
    // Numeric ranges compare as numbers even when a bound arrives as text:
    // as texts "12" would sort before "9".
    const rtl::Variant& lower =
        pVrRango1Izq.toDouble() > pVrRango2Izq.toDouble() ? pVrRango1Izq : pVrRango2Izq;
    const rtl::Variant& upper =
        pVrRango1Der.toDouble() < pVrRango2Der.toDouble() ? pVrRango1Der : pVrRango2Der;
    if (lower.toDouble() <= upper.toDouble()) {
        return {lower, upper};
    }
    return {rtl::Variant::Null(), rtl::Variant::Null()};
}

}  // namespace UGnLibre
