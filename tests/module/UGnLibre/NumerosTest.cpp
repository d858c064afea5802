/*
 * Pins down the library's number helpers: rounding to a power of ten, to a unit or to two
 * decimals, writing numbers as text, fitting text to a length, telling numbers and dates apart,
 * and intersecting ranges. Each test is a table of inputs and exact results run through one or two
 * methods, with a trace that tells which entry failed. The cases are independent of one another
 * and need no database. Several results differ from ordinary rounding on purpose, so a change to
 * the arithmetic or its precision shows up here.
 */
#include <cmath>
#include <optional>
#include <string>

#include "GnLibreTest.h"
#include "rtl/Exception.h"

using UGnLibre::TArrayVar;
using UGnLibre::TTipoRedondeo;
using UGnLibre::TTipoRedondeo::trNormal;
using UGnLibre::TTipoRedondeo::trPorAbajo;
using UGnLibre::TTipoRedondeo::trPorArriba;

using namespace Qt::StringLiterals;

namespace gnlibre_test {
namespace {

using NumerosTest = GnLibreTest;

// For trace text only: the value is narrowed to double and written with six decimals, so two close
// numbers can look the same in a failure.
std::string numero(long double value)
{
    return std::to_string(static_cast<double>(value));
}

// Expected values with a single-precision power of ten are the ones the
// suite's runtime gives (an extended-precision quotient against a float
// power); a double power would land on the other side of the half.
TEST_F(NumerosTest, RedondearFloatUsesASinglePrecisionPower)
{
    // The second column is the exponent: 1250 to 10^2 is 12.5 hundreds and gives 1300. The results
    // agree with adding a half and dropping the fraction towards zero, which is why -2.5 and -2.7
    // both give -2. For 2.345 to 10^-2 the float nearest 0.01 is slightly small, so the quotient
    // is just over 234.5, rounds to 235 and times that float gives 2.3499999475 instead of 2.35.
    const struct {
        long double numero;
        std::int16_t potencia;
        long double esperado;
    } casos[] = {
        {1234.5L, 2, 1200},
        {1250, 2, 1300},
        {149, 2, 100},
        {150, 2, 200},
        {2.5L, 0, 3},
        {0.5L, 0, 1},
        {-2.5L, 0, -2},
        {-2.7L, 0, -2},
        {1e6L, 5, 1e6L},
        {2.345L, -2, 2.34999994747340679169L},
        {7.45L, -1, 7.40000011026859283447L},
        {1.005L, -2, 1.00999997742474079132L},
        {1234.5678L, -3, 1234.56805863883346319000L},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(numero(caso.numero) + " to 10^" + std::to_string(caso.potencia));
        const long double resultado = m_library.RedondearFloat(caso.numero, caso.potencia);
        // The tolerance is relative and far below the gap of about 5e-8 between 2.3499999475 and
        // 2.35, so a result computed with a more exact power fails.
        EXPECT_LE(std::fabs(resultado - caso.esperado), 1e-15L * std::fabs(caso.esperado))
            << numero(resultado);
    }
}

TEST_F(NumerosTest, RedondearValorRoundsPositiveQuotientsOnly)
{
    using enum TTipoRedondeo;
    // The number is divided by the unit, the quotient made whole as the kind asks, and multiplied
    // back. For 1249.5 by 50 the quotient is 24.99: down gives 24 and 1200, normal gives 25 and
    // 1250. A quotient that is already whole does not move, even when rounding up.
    const struct {
        double numero;
        std::int32_t unidad;
        TTipoRedondeo tipo;
        double esperado;
    } casos[] = {
        {1234, 100, trNormal, 1200},
        {1234, 100, trPorArriba, 1300},
        {1234, 100, trPorAbajo, 1200},
        {1250, 100, trNormal, 1300},
        {1249.5, 50, trPorAbajo, 1200},
        {1249.5, 50, trNormal, 1250},
        {1200, 100, trNormal, 1200},
        {1200, 100, trPorArriba, 1200},
        {1200, 100, trPorAbajo, 1200},
        {-1250, 100, trNormal, -1250},
        {-1250, 100, trPorArriba, -1250},
        {-1250, 100, trPorAbajo, -1250},
        {0.1, 3, trPorAbajo, 0},
        {0.1, 3, trPorArriba, 3},
        // A negative unit gives a negative quotient: unchanged.
        {1234, -100, trNormal, 1234},
        // Unchanged means the very number, not unit × (number / unit).
        {-0.1, 3, trNormal, -0.1},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(std::to_string(caso.numero) + " by " + std::to_string(caso.unidad) + " kind " +
                     std::to_string(static_cast<int>(caso.tipo)));
        // Compared exactly, since a number that is to stay unchanged must keep its last bit too.
        EXPECT_EQ(m_library.RedondearValor(caso.numero, caso.unidad, caso.tipo), caso.esperado);
    }
    // A zero unit is reported as an error and not treated as "leave unchanged".
    EXPECT_THROW(m_library.RedondearValor(10, 0, trNormal), rtl::EZeroDivide);
}

TEST_F(NumerosTest, RedondearVenezRoundsTheThirdDecimalFirst)
{
    // Rounding twice can change the result: 1.2349 first becomes 1.235 and then 1.24, where a
    // single step would give 1.23, and 0.0049 climbs to 0.01 in the same way. Negative numbers are
    // not a mirror image: -1.2349 gives -1.23, while -1.235 gives -1.24.
    const struct {
        long double numero, esperado;
    } casos[] = {
        {1.2349L, 1.24L}, {1.2344L, 1.23L}, {0.0049L, 0.01L},   {12.994L, 12.99L}, {12.9951L, 13},
        {2.675L, 2.68L},  {1.2345L, 1.23L}, {1.225L, 1.23L},    {1.995L, 2},       {0.125L, 0.13L},
        {100, 100},       {1.2351L, 1.24L}, {-1.2349L, -1.23L}, {-1.235L, -1.24L},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(numero(caso.numero));
        const long double resultado = m_library.RedondearVenez(caso.numero);
        // An absolute limit well under the spacing of doubles near 1, about 2.2e-16, so the work
        // has to stay in extended precision.
        EXPECT_LE(std::fabs(resultado - caso.esperado), 1e-17L) << numero(resultado);
    }
}

TEST_F(NumerosTest, FormatearFloatRoundsThroughThePicture)
{
    // The number is written with the picture and the text is read back as a number: 2.3456 becomes
    // 2.35 through two decimals.
    EXPECT_DOUBLE_EQ(static_cast<double>(m_library.FormatearFloat(u"0.00"_s, 2.3456L)), 2.35);
    EXPECT_DOUBLE_EQ(static_cast<double>(m_library.FormatearFloat(u"0"_s, 2.5L)), 3);
    EXPECT_DOUBLE_EQ(static_cast<double>(m_library.FormatearFloat(u"0.0"_s, -12.34L)), -12.3);
    EXPECT_DOUBLE_EQ(static_cast<double>(m_library.FormatearFloat(u"#.##"_s, 7)), 7);
    // The text must be readable as a number again. Group separators in this picture, and the
    // literal unit in the next one, make the conversion fail.
    EXPECT_THROW(m_library.FormatearFloat(u"#,##0.00"_s, 1234.5L), rtl::EConvertError);
    EXPECT_THROW(m_library.FormatearFloat(u"0 'kg'"_s, 5), rtl::EConvertError);
}

TEST_F(NumerosTest, FormatFloatDefWritesTheDefaultForNonNumbers)
{
    // The default 7.25 replaces null and text that is no number. An unassigned value is not null:
    // it counts as 0, and true counts as -1.
    const struct {
        rtl::Variant valor;
        QString esperado;
    } casos[] = {
        {12.5, u"12,50"_s},    {u"12,5"_s, u"12,50"_s},     {3, u"3,00"_s},
        {true, u"-1,00"_s},    {rtl::Variant(), u"0,00"_s}, {rtl::Variant::Null(), u"7,25"_s},
        {u"12a"_s, u"7,25"_s},
    };
    for (const auto& caso : casos) {
        EXPECT_EQ(m_library.FormatFloatDef(u"0.00"_s, caso.valor, 7.25), caso.esperado)
            << caso.esperado.toStdString();
    }
}

TEST_F(NumerosTest, FStFormatearFlotanteWritesADecimalPoint)
{
    const struct {
        long double numero;
        QString esperado;
    } casos[] = {
        {1234.5L, u"1234.5"_s},
        {1.5E-10L, u"1.5E-10"_s},
        {3, u"3"_s},
        {-0.25L, u"-0.25"_s},
    };
    // The same settings with point and comma swapped, so each number is written under both
    // conventions.
    rtl::FormatSettings punto = rtl::FormatSettings::spanishColombia();
    punto.decimalSeparator = u'.';
    punto.thousandSeparator = u',';
    for (const auto& caso : casos) {
        EXPECT_EQ(m_library.FStFormatearFlotante(caso.numero), caso.esperado);
        // In force for the second check only; the text must not follow the separators of the
        // moment.
        rtl::ScopedFormatSettings conPunto(punto);
        EXPECT_EQ(m_library.FStFormatearFlotante(caso.numero), caso.esperado);
    }
}

TEST_F(NumerosTest, FormatearNumeroWritesIntegerSeparatorAndDecimals)
{
    // The decimals are rounded and keep their leading zeros, so 5.01 with three gives "010". A
    // fraction of zero is written as one "0" whatever the count asked for: 12 with two decimals is
    // "12.0". With an empty separator the digits simply run together, as in 12.05 to "1205", and a
    // negative number that rounds to zero loses its sign.
    const struct {
        long double numero;
        QString separador;
        std::int16_t decimales;
        QString esperado;
    } casos[] = {
        {12.3L, u"."_s, 2, u"12.30"_s},
        {12.7L, u"."_s, 2, u"12.70"_s},
        {12.05L, QString(), 2, u"1205"_s},
        {12, u"."_s, 2, u"12.0"_s},
        {0.125L, u","_s, 2, u"0,13"_s},
        {3.14159L, u"."_s, 4, u"3.1416"_s},
        {5.01L, u" y "_s, 3, u"5 y 010"_s},
        {1234567.5L, QString(), 1, u"12345675"_s},
        // The sign is written once, in front of the integer digits.
        {-12.3L, u"."_s, 2, u"-12.30"_s},
        {-0.5L, u"."_s, 1, u"-0.5"_s},
        {-0.001L, u"."_s, 2, u"0.0"_s},
        // A fraction that rounds to a whole unit is carried.
        {0.999L, u"."_s, 2, u"1.0"_s},
        {-9.9996L, u"."_s, 3, u"-10.0"_s},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(numero(caso.numero) + " with " + std::to_string(caso.decimales));
        EXPECT_EQ(m_library.FormatearNumero(caso.numero, caso.separador, caso.decimales),
                  caso.esperado);
    }
}

TEST_F(NumerosTest, CorregirLongitudCutsOrFillsOnTheChosenSide)
{
    // When cutting, 'D' drops characters on the right and 'I' on the left: "ABCD" to 2 gives "AB"
    // or "CD". When filling, 'D' puts the filler on the left and 'I' on the right. Only the letter
    // for the operation needed counts; if that one is unknown, lower case included, the result is
    // empty. Text that already fits comes back whatever the letters are, and a length of zero or
    // less gives an empty text.
    const struct {
        std::int16_t longitud;
        QString cadena;
        QChar truncamiento, relleno, justificacion;
        QString esperado;
    } casos[] = {
        {5, u"ABC"_s, u'D', u'0', u'D', u"00ABC"_s}, {5, u"ABC"_s, u'D', u'*', u'I', u"ABC**"_s},
        {5, u"ABC"_s, u'X', u'0', u'D', u"00ABC"_s}, {2, u"ABCD"_s, u'D', u'0', u'X', u"AB"_s},
        {2, u"ABCD"_s, u'I', u'0', u'X', u"CD"_s},   {2, u"ABCD"_s, u'X', u'0', u'D', QString()},
        {2, u"ABCD"_s, u'd', u'0', u'D', QString()}, {6, u"ABC"_s, u'D', u'0', u'X', QString()},
        {6, u"ABC"_s, u'D', u'0', u'i', QString()},  {3, u"ABC"_s, u'X', u'0', u'X', u"ABC"_s},
        {0, u"ABC"_s, u'D', u'0', u'D', QString()},  {-1, u"ABC"_s, u'D', u'0', u'D', QString()},
        {-1, u"ABC"_s, u'I', u'0', u'I', QString()}, {3, QString(), u'D', u' ', u'I', u"   "_s},
        {4, u"año"_s, u'D', u'ñ', u'D', u"ñaño"_s},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.cadena.toStdString() + " to " + std::to_string(caso.longitud));
        EXPECT_EQ(m_library.CorregirLongitud(caso.longitud, caso.cadena, caso.truncamiento,
                                             caso.relleno, caso.justificacion),
                  caso.esperado);
    }
}

TEST_F(NumerosTest, EsNumeroAndEsFechaAnswerInsteadOfFailing)
{
    // A plain number also passes as a date and a date as a number, and an unassigned value passes
    // as both, while null passes as neither. Text must name a real day: 31/02/2013 is refused.
    const struct {
        rtl::Variant valor;
        bool numero;
        std::optional<bool> fecha;  // none: not settled by these rules
    } casos[] = {
        {rtl::Variant::Null(), false, false},
        {u"12a"_s, false, false},
        {12, true, true},
        {u"12"_s, true, std::nullopt},
        {u" 12,5 "_s, true, std::nullopt},
        {rtl::Variant(), true, true},
        {true, true, std::nullopt},
        {rtl::Variant::FromDate(Fecha(2013, 5, 10)), true, true},
        {u"10/05/2013"_s, false, true},
        {u"31/02/2013"_s, false, false},
        {rtl::Variant::Array(0, 1), false, false},
    };
    for (const auto& caso : casos) {
        // The position in the table names the case. It is worked out from addresses, so the loop
        // variable has to stay a reference.
        SCOPED_TRACE(static_cast<int>(&caso - casos));
        EXPECT_EQ(m_library.EsNumero(caso.valor), caso.numero);
        if (caso.fecha) {
            EXPECT_EQ(m_library.EsFecha(caso.valor), *caso.fecha);
        }
    }
}

TEST_F(NumerosTest, IntersecRangNumKeepsTheBoundsAsGiven)
{
    const rtl::Variant nulo = rtl::Variant::Null();
    // The result is the larger lower bound and the smaller upper one. Ranges that just touch, 1 to
    // 5 and 5 to 9, share the single point 5, and separate ones give two nulls. Text bounds
    // compare as numbers: "10" is above "9", which it would not be in text order.
    const struct {
        rtl::Variant a1, a2, b1, b2, inferior, superior;
    } casos[] = {
        {1, 10, 5, 20, 5, 10},  {5, 20, 1, 10, 5, 10},
        {1, 5, 5, 9, 5, 5},     {1, 4, 5, 9, nulo, nulo},
        {2.5, 7, 3, 7.5, 3, 7}, {u"9"_s, u"12"_s, u"10"_s, u"20"_s, u"10"_s, u"12"_s},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(static_cast<int>(&caso - casos));
        const TArrayVar rango = m_library.IntersecRangNum(caso.a1, caso.a2, caso.b1, caso.b2);
        // The kind is checked apart from the value, because variants of different kinds can be
        // equal and the bounds must come back as they were given, text as text.
        EXPECT_EQ(rango[0].type(), caso.inferior.type());
        EXPECT_EQ(rango[1].type(), caso.superior.type());
        EXPECT_TRUE(rango[0] == caso.inferior);
        EXPECT_TRUE(rango[1] == caso.superior);
    }
    // A null bound is refused, so the pair of nulls returned for separate ranges cannot be passed
    // on as a range.
    EXPECT_THROW(m_library.IntersecRangNum(nulo, 10, 5, 20), rtl::EVariantTypeCast);
    EXPECT_THROW(m_library.IntersecRangNum(1, 10, 5, u"x"_s), rtl::EVariantTypeCast);
}

}  // namespace
}  // namespace gnlibre_test
