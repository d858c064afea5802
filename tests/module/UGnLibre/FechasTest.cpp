/*
 * Checks the library's date arithmetic against tables of inputs and expected results: additions,
 * day counts on the actual and commercial calendars, month and year limits, times of day, names
 * and formats. Tests loop over a table, call the fixture's m_library and compare without
 * tolerance; SCOPED_TRACE, where used, names the failing row. The FechaServidor tests at the end
 * also redirect an environment variable and write a settings file, so their fixture has to put the
 * process back as it was.
 */
#include <QFile>
#include <QTemporaryDir>

#include <optional>

#include "GnLibreTest.h"
#include "rtl/Exception.h"

using namespace Qt::StringLiterals;

namespace gnlibre_test {
namespace {

const QString kUnidadInvalida = u"Unidad de Tiempo inválida para la función SumaAFecha"_s;

// One addition and its result, shared by the tables of SumaAFecha and SumaAFechaComerc; the second
// wraps it with a calendar letter.
struct Suma {
    std::int16_t cantidad;
    QChar unidad;
    rtl::DateTime fecha;
    // Adds one day before the units are applied: 30 January plus a month goes through 31 January
    // to 28 February, not to 1 March.
    bool ajuste;
    rtl::DateTime esperado;
};

using FechasTest = GnLibreTest;

// Months and years keep the day unless the target month lacks it: 31 January plus a month is 28
// February, but 28 February plus a month stays on the 28th. They also drop the time of day, while
// days keep it. S is a week of seven days, and A and Y both mean years. Month numbers may go below
// 1: January 2013 minus 13 months is December 2011.
TEST_F(FechasTest, SumaAFechaClampsOnlyDaysMissingFromTheTargetMonth)
{
    const Suma casos[] = {
        {1, u'M', Fecha(2013, 1, 31), false, Fecha(2013, 2, 28)},
        {1, u'M', Fecha(2012, 1, 31), false, Fecha(2012, 2, 29)},
        {1, u'M', Fecha(2013, 3, 31), false, Fecha(2013, 4, 30)},
        {1, u'M', Fecha(2013, 2, 28), false, Fecha(2013, 3, 28)},
        {-2, u'M', Fecha(2013, 1, 15), false, Fecha(2012, 11, 15)},
        {13, u'm', Fecha(2013, 1, 15), false, Fecha(2014, 2, 15)},
        {-13, u'M', Fecha(2013, 1, 15), false, Fecha(2011, 12, 15)},
        {1, u'A', Fecha(2012, 2, 29), false, Fecha(2013, 2, 28)},
        {4, u'Y', Fecha(2012, 2, 29), false, Fecha(2016, 2, 29)},
        {-1, u'a', Fecha(2013, 3, 1), false, Fecha(2012, 3, 1)},
        {2, u's', Fecha(2013, 5, 10), false, Fecha(2013, 5, 24)},
        {-1, u'S', Fecha(2013, 3, 5), false, Fecha(2013, 2, 26)},
        {1, u'M', Fecha(2013, 1, 31), true, Fecha(2013, 3, 1)},
        {1, u'M', Fecha(2013, 1, 30), true, Fecha(2013, 2, 28)},
        {0, u'D', Fecha(2013, 12, 31), true, Fecha(2014, 1, 1)},
        {3, u'D', Fecha(2013, 5, 10, 14, 30), false, Fecha(2013, 5, 13, 14, 30)},
        {-1, u'd', Fecha(2013, 3, 1, 8), false, Fecha(2013, 2, 28, 8)},
        {1, u'A', Fecha(2013, 5, 10, 14, 30), false, Fecha(2014, 5, 10)},
        {1, u'M', Fecha(2013, 5, 10, 23, 59), false, Fecha(2013, 6, 10)},
    };
    for (const Suma& caso : casos) {
        SCOPED_TRACE(Texto(caso.fecha) + " + " + std::to_string(caso.cantidad) + " " +
                     char(caso.unidad.unicode()) + (caso.ajuste ? " adjusted" : ""));
        const rtl::DateTime resultado =
            m_library.SumaAFecha(caso.cantidad, caso.unidad, caso.fecha, caso.ajuste);
        EXPECT_EQ(resultado, caso.esperado) << Texto(resultado);
    }
}

// The order of the two calls matters. From 29 February 2012, the year first gives 28 February 2013
// and then the 27th; the day first would end on 28 February 2013.
TEST_F(FechasTest, ProjectedPeriodEndIsOneYearOnThenOneDayBack)
{
    const struct {
        rtl::DateTime inicio, fin;
    } casos[] = {
        {Fecha(2012, 2, 29), Fecha(2013, 2, 27)},
        {Fecha(2013, 3, 1), Fecha(2014, 2, 28)},
        {Fecha(2011, 3, 1), Fecha(2012, 2, 29)},
        {Fecha(2013, 1, 1), Fecha(2013, 12, 31)},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(Texto(caso.inicio));
        const rtl::DateTime unAno = m_library.SumaAFecha(1, u'A', caso.inicio, false);
        EXPECT_EQ(m_library.SumaAFecha(-1, u'D', unAno, false), caso.fin);
    }
}

TEST_F(FechasTest, UnknownUnitsRaiseTheUnitMessageInBothAdditions)
{
    // U+017F upper-cases to "S" under Unicode rules; the suite only knows a..z.
    for (const QChar unidad : {QChar(u'X'), QChar(u'x'), QChar(u'H'), QChar(u'\u017F'), QChar()}) {
        SCOPED_TRACE(int{unidad.unicode()});
        // EXPECT_THROW sees only the type, and here the message counts too. ADD_FAILURE reports a
        // call that returned and lets the loop go on.
        try {
            m_library.SumaAFecha(1, unidad, Fecha(2013, 5, 10), false);
            ADD_FAILURE() << "SumaAFecha accepted the unit";
        } catch (const rtl::Exception& e) {
            EXPECT_EQ(e.message(), kUnidadInvalida);
        }
        for (const QChar calendario : {u'C', u'A'}) {
            try {
                m_library.SumaAFechaComerc(1, unidad, Fecha(2013, 5, 10), false, calendario);
                ADD_FAILURE() << "SumaAFechaComerc accepted the unit";
            } catch (const rtl::Exception& e) {
                EXPECT_EQ(e.message(), kUnidadInvalida);
            }
        }
    }
}

// With unit D, calendar C and an amount of zero or more, each 31st from the start to the plain end
// date, both included, adds a day: 15 January plus 30 is 14 February, and 31 January makes it the
// 15th. A 31st reached only through that extension adds nothing: 1 July plus 60 is 30 August,
// moved to the 31st by July, and there it stays. Negative amounts, other calendar letters, even a
// small c, and months or years give the plain sum.
TEST_F(FechasTest, SumaAFechaComercSkipsTheThirtyFirstsOfTheSpanOnly)
{
    const struct {
        Suma suma;
        QChar calendario;
    } casos[] = {
        {{30, u'D', Fecha(2013, 1, 15), false, Fecha(2013, 2, 15)}, u'C'},
        {{30, u'D', Fecha(2013, 2, 10), false, Fecha(2013, 3, 12)}, u'C'},
        {{0, u'D', Fecha(2013, 1, 31), false, Fecha(2013, 2, 1)}, u'C'},
        {{-5, u'D', Fecha(2013, 1, 31), false, Fecha(2013, 1, 26)}, u'C'},
        {{10, u'D', Fecha(2013, 1, 25), false, Fecha(2013, 2, 4)}, u'R'},
        {{10, u'D', Fecha(2013, 1, 25), false, Fecha(2013, 2, 4)}, u'c'},
        {{10, u'd', Fecha(2013, 1, 25), false, Fecha(2013, 2, 5)}, u'C'},
        // The 31st added by the adjustment day is inside the walked span.
        {{0, u'D', Fecha(2013, 1, 30), true, Fecha(2013, 2, 1)}, u'C'},
        // Two 31sts (July, August) in one span; the time of day is kept.
        {{61, u'D', Fecha(2013, 7, 1, 9, 15), false, Fecha(2013, 9, 2, 9, 15)}, u'C'},
        {{60, u'D', Fecha(2013, 7, 1, 9, 15), false, Fecha(2013, 8, 31, 9, 15)}, u'C'},
        {{1, u'M', Fecha(2013, 1, 31), false, Fecha(2013, 2, 28)}, u'C'},
        {{1, u'A', Fecha(2012, 2, 29), true, Fecha(2013, 3, 1)}, u'C'},
    };
    for (const auto& caso : casos) {
        const Suma& s = caso.suma;
        SCOPED_TRACE(Texto(s.fecha) + " + " + std::to_string(s.cantidad) + " " +
                     char(s.unidad.unicode()) + " calendar " + char(caso.calendario.unicode()));
        const rtl::DateTime resultado =
            m_library.SumaAFechaComerc(s.cantidad, s.unidad, s.fecha, s.ajuste, caso.calendario);
        EXPECT_EQ(resultado, s.esperado) << Texto(resultado);
    }
}

// Months outside 1 to 12 carry into the year: month 0 is December of the year before, and month 25
// of 2013 is January 2015. A day up to 31 that the month lacks falls back to its last day, but 0
// and 32 raise. 29 February 2100 and 30 February 1900 raise too, in line with EsBisiesto, which
// takes both years as leap although the calendar has no 29th there.
TEST_F(FechasTest, EncodeDateCCarriesMonthsAndClampsMonthEnds)
{
    const struct {
        std::int16_t ano, mes, dia;
        std::optional<rtl::DateTime> esperado;  // none: conversion error
    } casos[] = {
        {2013, 0, 10, Fecha(2012, 12, 10)},
        {2013, -1, 10, Fecha(2012, 11, 10)},
        {2013, -12, 10, Fecha(2011, 12, 10)},
        {2013, 13, 10, Fecha(2014, 1, 10)},
        {2013, 25, 10, Fecha(2015, 1, 10)},
        {2013, 2, 30, Fecha(2013, 2, 28)},
        {2012, 2, 31, Fecha(2012, 2, 29)},
        {2013, 4, 31, Fecha(2013, 4, 30)},
        {2013, 11, 31, Fecha(2013, 11, 30)},
        {2013, 1, 31, Fecha(2013, 1, 31)},
        {2000, 2, 29, Fecha(2000, 2, 29)},
        {2100, 2, 29, std::nullopt},
        {1900, 2, 30, std::nullopt},
        {2013, 1, 0, std::nullopt},
        {2013, 1, 32, std::nullopt},
        {2013, 2, 32, std::nullopt},
        {0, 1, 1, std::nullopt},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(std::to_string(caso.ano) + "-" + std::to_string(caso.mes) + "-" +
                     std::to_string(caso.dia));
        if (caso.esperado) {
            EXPECT_EQ(m_library.EncodeDateC(caso.ano, caso.mes, caso.dia), *caso.esperado);
        } else {
            EXPECT_THROW(m_library.EncodeDateC(caso.ano, caso.mes, caso.dia), rtl::EConvertError);
        }
    }
}

TEST_F(FechasTest, AmountsAndDayCountsAreSixteenBit)
{
    // Month 1 + 32767 wraps to -32768: thousands of years back, no date.
    EXPECT_THROW(m_library.SumaAFecha(32767, u'M', Fecha(2013, 1, 15), false), rtl::EConvertError);
    // 36525 days, both ends counted, do not fit and wrap to 36525 - 65536.
    EXPECT_EQ(m_library.DiasEntre(Fecha(1900, 1, 1), Fecha(2000, 1, 1), u"A"_s), -29011);
    EXPECT_EQ(m_library.DiasEntreConsol(Fecha(1900, 1, 1), Fecha(2000, 1, 1), u"A"_s), -29011);
    // 100 commercial years and a day: 36001 - 65536.
    EXPECT_EQ(m_library.DiasEntre(Fecha(1900, 1, 1), Fecha(2000, 1, 1), u"C"_s), -29535);
    // Just under the limit nothing wraps: 90 years of 360 days are 32400, and 1 to 10 January adds
    // 10.
    EXPECT_EQ(m_library.DiasEntreConsol(Fecha(1910, 1, 1), Fecha(2000, 1, 10), u"C"_s), 32410);
}

// Both ends count. The actual calendar takes the whole days between the instants plus 1, so half a
// day gives 1. The commercial one takes 360 a year, 30 a month and the difference in days, plus 1,
// after month ends are normalised: 31 January to 1 March starts on day 30, so 60 - 29 + 1 = 32.
TEST_F(FechasTest, DayCountsOnTheActualAndCommercialCalendars)
{
    // Years from the last day of February to the next 27 February have results of their own. From
    // 29 February 2012 the plain formula gives 360 - 2 + 1 = 359, but DiasEntre has to give 360
    // and DiasEntreConsol 361.
    const struct {
        rtl::DateTime inicio, fin;
        // Reversed spans differ as well: from 10 back to 1 March, real is the distance, 9 + 1 =
        // 10, while the other three keep the sign, -9 + 1 = -8.
        std::int16_t real, comercial, realConsol, comercialConsol;
    } casos[] = {
        {Fecha(2013, 1, 1), Fecha(2013, 1, 31), 31, 30, 31, 30},
        {Fecha(2013, 1, 1), Fecha(2013, 12, 31), 365, 360, 365, 360},
        {Fecha(2013, 2, 1), Fecha(2013, 2, 28), 28, 30, 28, 30},
        {Fecha(2012, 2, 1), Fecha(2012, 2, 28), 28, 28, 28, 28},
        {Fecha(2012, 2, 1), Fecha(2012, 2, 29), 29, 30, 29, 30},
        {Fecha(2013, 1, 31), Fecha(2013, 3, 1), 30, 32, 30, 32},
        {Fecha(2013, 2, 28), Fecha(2013, 3, 31), 32, 33, 32, 33},
        {Fecha(2013, 2, 28), Fecha(2014, 2, 27), 365, 360, 365, 362},
        {Fecha(2012, 2, 29), Fecha(2013, 2, 27), 365, 360, 365, 361},
        {Fecha(2013, 2, 28), Fecha(2014, 2, 28), 366, 363, 366, 363},
        {Fecha(2013, 1, 15), Fecha(2013, 1, 14), 2, 0, 0, 0},
        {Fecha(2013, 3, 10), Fecha(2013, 3, 1), 10, -8, -8, -8},
        // A time of day is dropped by the commercial count and by the
        // February test (the start is then not the bare last day).
        {Fecha(2013, 2, 28, 12), Fecha(2014, 2, 27), 364, 360, 364, 360},
        {Fecha(2013, 1, 31, 18), Fecha(2013, 2, 1, 6), 1, 2, 1, 2},
        // 2/3 of a day read back from both sides of day 32768 differs by a
        // hair from one day in binary; it is still one whole day.
        {32767 + rtl::EncodeTime(16, 0, 0, 0), 32768 + rtl::EncodeTime(16, 0, 0, 0), 2, 2, 2, 2},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(Texto(caso.inicio) + " .. " + Texto(caso.fin));
        // Each method gets one calendar as a letter and the other as a word, as both forms are
        // accepted.
        EXPECT_EQ(m_library.DiasEntre(caso.inicio, caso.fin, u"A"_s), caso.real);
        EXPECT_EQ(m_library.DiasEntre(caso.inicio, caso.fin, u"Comercial"_s), caso.comercial);
        EXPECT_EQ(m_library.DiasEntreConsol(caso.inicio, caso.fin, u"Actual"_s), caso.realConsol);
        EXPECT_EQ(m_library.DiasEntreConsol(caso.inicio, caso.fin, u"C"_s), caso.comercialConsol);
    }
}

// An unknown calendar gives 0 without an error, unlike an unknown unit. The 0 is ambiguous, since
// 15 to 14 January also counts 0 on the commercial calendar. Case and a leading space matter.
TEST_F(FechasTest, UnknownCalendarTypesCountNoDays)
{
    for (const QString& tipo : {u"a"_s, u"c"_s, u"R"_s, u" A"_s, QString()}) {
        SCOPED_TRACE(tipo.toStdString());
        EXPECT_EQ(m_library.DiasEntre(Fecha(2013, 1, 1), Fecha(2013, 1, 31), tipo), 0);
        EXPECT_EQ(m_library.DiasEntreConsol(Fecha(2013, 1, 1), Fecha(2013, 1, 31), tipo), 0);
    }
}

// An end date moves the last day of February to 30, a start date does not; both move 31 January to
// 30. Here too 1900 is leap, so its 29 February ends on 30, while 28 February 2012 stays. For a 31
// February the end rule changes nothing and the start rule gives 30.
TEST_F(FechasTest, CommercialDayNormalisation)
{
    const struct {
        std::uint16_t ano, mes, dia, fin, inicio;  // day after each normalisation
    } casos[] = {
        {2013, 2, 28, 30, 28}, {2012, 2, 28, 28, 28}, {2012, 2, 29, 30, 29}, {2013, 1, 31, 30, 30},
        {2013, 4, 30, 30, 30}, {2013, 2, 31, 31, 30}, {2013, 3, 15, 15, 15}, {1900, 2, 29, 30, 29},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(std::to_string(caso.ano) + "-" + std::to_string(caso.mes) + "-" +
                     std::to_string(caso.dia));
        std::uint16_t ano = caso.ano, mes = caso.mes, dia = caso.dia;
        m_library.ValidarLimFecCalCom(ano, mes, dia);
        EXPECT_EQ(dia, caso.fin);
        EXPECT_EQ(ano, caso.ano);
        EXPECT_EQ(mes, caso.mes);
        // The first call may have changed the day in place, so it is set again before the start
        // rule is tried.
        dia = caso.dia;
        m_library.ValidarLimFecCalComInic(ano, mes, dia);
        EXPECT_EQ(dia, caso.inicio);
        EXPECT_EQ(ano, caso.ano);
        EXPECT_EQ(mes, caso.mes);
    }
}

// Every fourth year is leap here, 1900 and 2100 included, unlike in the Gregorian calendar. The
// tables of EncodeDateC and of the commercial day rules expect the same, so the three have to
// change together.
TEST_F(FechasTest, LeapTestHasNoCenturyRule)
{
    const struct {
        std::uint16_t ano;
        bool bisiesto;
    } casos[] = {{1900, true}, {2000, true},  {2100, true},
                 {2012, true}, {2013, false}, {2014, false}};
    for (const auto& caso : casos) {
        EXPECT_EQ(m_library.EsBisiesto(caso.ano), caso.bisiesto) << caso.ano;
    }
}

// The time is dropped without rounding: 30 April 23:59:59.999 still belongs to April. December is
// in the table because the month after it lies in another year.
TEST_F(FechasTest, FirstAndLastDaysAreMidnight)
{
    const struct {
        rtl::DateTime fecha, primeroMes, ultimoMes, primeroAno, ultimoAno;
    } casos[] = {
        {Fecha(2012, 2, 10), Fecha(2012, 2, 1), Fecha(2012, 2, 29), Fecha(2012, 1, 1),
         Fecha(2012, 12, 31)},
        {Fecha(2013, 2, 10), Fecha(2013, 2, 1), Fecha(2013, 2, 28), Fecha(2013, 1, 1),
         Fecha(2013, 12, 31)},
        {Fecha(2013, 1, 31), Fecha(2013, 1, 1), Fecha(2013, 1, 31), Fecha(2013, 1, 1),
         Fecha(2013, 12, 31)},
        {Fecha(2013, 12, 15, 18), Fecha(2013, 12, 1), Fecha(2013, 12, 31), Fecha(2013, 1, 1),
         Fecha(2013, 12, 31)},
        {Fecha(2013, 4, 30, 23, 59, 59, 999), Fecha(2013, 4, 1), Fecha(2013, 4, 30),
         Fecha(2013, 1, 1), Fecha(2013, 12, 31)},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(Texto(caso.fecha));
        EXPECT_EQ(m_library.PrimerDiaDelMes(caso.fecha), caso.primeroMes);
        EXPECT_EQ(m_library.UltimoDiaDelMes(caso.fecha), caso.ultimoMes);
        EXPECT_EQ(m_library.EneroPrimero(caso.fecha), caso.primeroAno);
        EXPECT_EQ(m_library.DiciembreUltimo(caso.fecha), caso.ultimoAno);
    }
    EXPECT_EQ(m_library.Year(Fecha(2013, 4, 30, 23, 59)), 2013);
    EXPECT_EQ(m_library.Month(Fecha(2013, 4, 30, 23, 59)), 4);
    EXPECT_EQ(m_library.Day(Fecha(2013, 4, 30, 23, 59)), 30);
}

// Only a time of day comes back: 10 May 10:45 plus 90 minutes is 12:15 with no date. Parts carry
// upwards, so 59.800 s plus 1500 ms is 61.300 s, or 10:01:01.300, but passing midnight in either
// direction raises. M means minutes here and months in SumaAFecha, and the unknown unit X returns
// the time unchanged instead of raising.
TEST_F(FechasTest, SumaATiempoCarriesAndBorrowsWithinTheDay)
{
    const struct {
        std::int16_t cantidad;
        QChar unidad;
        rtl::DateTime tiempo;
        std::optional<rtl::DateTime> esperado;  // none: conversion error
    } casos[] = {
        {90, u'm', Fecha(2013, 5, 10, 10, 45), rtl::EncodeTime(12, 15, 0, 0)},
        {1500, u'L', rtl::EncodeTime(10, 0, 59, 800), rtl::EncodeTime(10, 1, 1, 300)},
        {5, u'X', rtl::EncodeTime(10, 0, 0, 0), rtl::EncodeTime(10, 0, 0, 0)},
        {3661, u's', rtl::EncodeTime(10, 0, 0, 0), rtl::EncodeTime(11, 1, 1, 0)},
        {2, u'h', rtl::EncodeTime(21, 59, 59, 999), rtl::EncodeTime(23, 59, 59, 999)},
        {1, u'H', rtl::EncodeTime(23, 30, 0, 0), std::nullopt},
        {1, u'L', rtl::EncodeTime(23, 59, 59, 999), std::nullopt},
        {32767, u'M', rtl::EncodeTime(0, 0, 0, 0), std::nullopt},
        // Taking time away borrows from the part above.
        {-1000, u'L', rtl::EncodeTime(10, 0, 59, 800), rtl::EncodeTime(10, 0, 58, 800)},
        {-50, u'M', rtl::EncodeTime(10, 45, 0, 0), rtl::EncodeTime(9, 55, 0, 0)},
        {-1, u'S', rtl::EncodeTime(10, 0, 0, 0), rtl::EncodeTime(9, 59, 59, 0)},
        {-1, u'H', rtl::EncodeTime(0, 30, 0, 0), std::nullopt},
        {-1, u'L', rtl::EncodeTime(0, 0, 0, 0), std::nullopt},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(Texto(caso.tiempo) + " + " + std::to_string(caso.cantidad) + " " +
                     char(caso.unidad.unicode()));
        if (caso.esperado) {
            const rtl::DateTime resultado =
                m_library.SumaATiempo(caso.cantidad, caso.unidad, caso.tiempo);
            EXPECT_EQ(resultado, *caso.esperado) << Texto(resultado);
        } else {
            EXPECT_THROW(m_library.SumaATiempo(caso.cantidad, caso.unidad, caso.tiempo),
                         rtl::EConvertError);
        }
    }
}

// A small c, like A or X, gives the three-letter name. Months outside 1 to 12 give an empty
// string, not an error.
TEST_F(FechasTest, NombreMesCompleteOnlyForUpperCaseC)
{
    const struct {
        std::int16_t mes;
        QChar tipo;
        QString esperado;
    } casos[] = {
        {9, u'C', u"SEPTIEMBRE"_s}, {9, u'c', u"SEP"_s},  {1, u'A', u"ENE"_s},
        {8, u'C', u"AGOSTO"_s},     {12, u'X', u"DIC"_s}, {12, u'C', u"DICIEMBRE"_s},
        {13, u'C', QString()},      {0, u'A', QString()}, {-3, u'C', QString()},
    };
    for (const auto& caso : casos) {
        EXPECT_EQ(m_library.NombreMes(caso.mes, caso.tipo), caso.esperado) << caso.mes;
    }
}

// Lower-casing reaches quoted text and the AM/PM mark too: 'De' prints as de, and 14:30 as 02:30
// pm. Minutes are NN, since MM is the month. The month name is Spanish through the settings pinned
// by the fixture.
TEST_F(FechasTest, FormatearFechaLowerCasesThePattern)
{
    const rtl::DateTime fecha = Fecha(2013, 5, 10, 14, 30, 5);
    const struct {
        QString patron, esperado;
    } casos[] = {
        {u"DD/MM/YYYY"_s, u"10/05/2013"_s},
        {u"d-m-yy"_s, u"10-5-13"_s},
        {u"YYYY-MM-DD HH:NN:SS"_s, u"2013-05-10 14:30:05"_s},
        {u"DD 'De' MMMM"_s, u"10 de mayo"_s},
        {u"HH:NN AM/PM"_s, u"02:30 pm"_s},
    };
    for (const auto& caso : casos) {
        EXPECT_EQ(m_library.FormatearFecha(fecha, caso.patron), caso.esperado)
            << caso.patron.toStdString();
    }
}

// Points MORVAT_TEXTOS_INI at a Textos.ini of the test's own and restores
// the variable afterwards.
class FechaServidorTest : public GnLibreTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // qgetenv reads an unset variable and an empty one alike, so whether it was set is kept
        // apart for TearDown.
        m_hadVariable = qEnvironmentVariableIsSet(kVariable);
        m_previous = qgetenv(kVariable);
        qputenv(kVariable, m_dir.filePath(u"Textos.ini"_s).toUtf8());
    }
    // Runs before the members are destroyed, so the variable no longer points into m_dir when
    // QTemporaryDir removes the folder.
    void TearDown() override
    {
        if (m_hadVariable) {
            qputenv(kVariable, m_previous);
        } else {
            qunsetenv(kVariable);
        }
    }
    // Replaces the whole file, so nothing of an earlier call survives. QFile closes it on return,
    // which puts the text on disk before the library reads it.
    void writeIni(const QString& text)
    {
        QFile file(m_dir.filePath(u"Textos.ini"_s));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
    }
    // Gives an empty string when nothing is raised, which then fails the comparison with the
    // expected message.
    QString messageOf(rtl::DateTime fecha)
    {
        try {
            m_library.FechaServidor(fecha);
        } catch (const rtl::Exception& e) {
            return e.message();
        }
        return QString();
    }

    static constexpr const char* kVariable = "MORVAT_TEXTOS_INI";
    QTemporaryDir m_dir;
    bool m_hadVariable = false;
    QByteArray m_previous;
};

// Section and key match in either case, with spaces allowed around the equals sign. Unlike in
// FormatearFecha, the pattern is not lower-cased: the quoted T stays T. A pattern remembered from
// the first file would fail the second check.
TEST_F(FechaServidorTest, UsesTheConfiguredPatternAsItStandsOnEveryCall)
{
    const rtl::DateTime fecha = Fecha(2013, 5, 10, 14, 30);
    writeIni(u"[General]\nOtro=1\n[formatofechaservidor]\nFORMATO = yyyy-mm-dd 'T' hh:nn\n"_s);
    EXPECT_EQ(m_library.FechaServidor(fecha), u"2013-05-10 T 14:30"_s);
    writeIni(u"[FormatoFechaServidor]\nFormato=mm/dd/yyyy\n"_s);
    EXPECT_EQ(m_library.FechaServidor(fecha), u"05/10/2013"_s);
}

// A missing file, an empty value and a key under another section all raise; there is no default
// pattern.
TEST_F(FechaServidorTest, MissingPatternRaisesTheConfigurationMessage)
{
    const QString esperado = u"No se ha configurado un formato para fecha de servidor"_s;
    EXPECT_EQ(messageOf(Fecha(2013, 5, 10)), esperado);  // no file at all
    writeIni(u"[FormatoFechaServidor]\nFormato=\n"_s);
    EXPECT_EQ(messageOf(Fecha(2013, 5, 10)), esperado);
    writeIni(u"[Otra]\nFormato=dd/mm/yyyy\n"_s);
    EXPECT_EQ(messageOf(Fecha(2013, 5, 10)), esperado);
}

}  // namespace
}  // namespace gnlibre_test
