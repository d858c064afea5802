#include "GnLibreTest.h"
#include "rtl/Exception.h"

using UGnLibre::TDtmGnLibre;

using namespace Qt::StringLiterals;

namespace gnlibre_test {
namespace {

// The stopwatches read a clock the test moves by hand. The table is shared
// by the whole process, so every test starts the stopwatches it reads;
// stopwatch 5 is left unstarted for the one test that needs that.
class CronometrosTest : public GnLibreTest {
protected:
    void SetUp() override
    {
        m_library.setClock([this] { return m_now; });
    }
    rtl::DateTime m_now = Fecha(2013, 5, 10, 8, 0);
};

// Spans are differences of instants around day 41404: exact to a few
// nanoseconds, well inside a millisecond.
constexpr double kTolerance = 1e-9;

QString accionInvalida(TDtmGnLibre& library, std::uint8_t numero, QChar accion)
{
    try {
        library.Cronometro(numero, accion);
    } catch (const rtl::Exception& e) {
        return e.message();
    }
    return QString();
}

TEST_F(CronometrosTest, StartReturnsTheClockAndReadGivesTheSpan)
{
    EXPECT_EQ(m_library.Cronometro(1, u'I'), m_now);
    m_now += rtl::EncodeTime(0, 0, 3, 250);
    EXPECT_NEAR(m_library.Cronometro(1, u'R'), rtl::EncodeTime(0, 0, 3, 250), kTolerance);
    EXPECT_EQ(m_library.TimeEllapsed(0, m_library.GetTiempoCronometro(1)), u"0D:0H:0M:3S."_s);
}

TEST_F(CronometrosTest, StopwatchesAreIndependentAndSharedByEveryInstance)
{
    const rtl::DateTime inicio = m_now;
    m_library.IniciarCronometro(1);
    m_now += 1.0 / 24;
    m_library.IniciarCronometro(2);
    m_now += 1.0 / 24;
    EXPECT_NEAR(m_library.GetTiempoCronometro(1), 2.0 / 24, kTolerance);
    EXPECT_NEAR(m_library.GetTiempoCronometro(2), 1.0 / 24, kTolerance);

    TDtmGnLibre otra(nullptr);
    otra.setClock([this] { return m_now; });
    EXPECT_NEAR(otra.GetTiempoCronometro(1), m_now - inicio, kTolerance);
    otra.IniciarCronometro(1);
    EXPECT_NEAR(m_library.GetTiempoCronometro(1), 0, kTolerance);
}

TEST_F(CronometrosTest, AStopwatchNeverStartedReadsTheClockItself)
{
    EXPECT_EQ(m_library.GetTiempoCronometro(5), m_now);
}

TEST_F(CronometrosTest, BadActionsAndNumbersRaiseAndChangeNoStart)
{
    m_library.IniciarCronometro(3);
    m_now += 1;
    for (const QChar accion : {QChar(u'r'), QChar(u'i'), QChar(u'X'), QChar()}) {
        EXPECT_EQ(accionInvalida(m_library, 3, accion),
                  u"Accion inválida para la función Cronometro"_s);
    }
    for (const std::uint8_t numero : {0, 6, 255}) {
        SCOPED_TRACE(int{numero});
        EXPECT_THROW(m_library.Cronometro(numero, u'I'), rtl::EListError);
        EXPECT_THROW(m_library.GetTiempoCronometro(numero), rtl::EListError);
    }
    EXPECT_NEAR(m_library.GetTiempoCronometro(3), 1, kTolerance);
}

TEST_F(CronometrosTest, TimeEllapsedWritesDaysHoursMinutesSeconds)
{
    const rtl::DateTime inicio = Fecha(2013, 5, 10, 14, 30);
    const struct {
        rtl::DateTime fin;
        QString esperado;
    } casos[] = {
        {inicio, u"0D:0H:0M:0S."_s},
        {Fecha(2013, 5, 11, 16, 33, 4, 999), u"1D:2H:3M:4S."_s},
        {Fecha(2013, 5, 11, 15, 30), u"1D:1H:0M:0S."_s},
        {Fecha(2013, 5, 10, 15, 35, 30), u"0D:1H:5M:30S."_s},
        {Fecha(2013, 5, 10, 14, 28, 30), u"0D:0H:-1M:-30S."_s},
        {Fecha(2013, 5, 8, 14, 29, 59, 500), u"-2D:0H:0M:0S."_s},
        {Fecha(2013, 7, 10, 14, 30), u"61D:0H:0M:0S."_s},
    };
    for (const auto& caso : casos) {
        EXPECT_EQ(m_library.TimeEllapsed(inicio, caso.fin), caso.esperado) << Texto(caso.fin);
    }
}

TEST_F(CronometrosTest, TimeEllapsedCountsWholeSecondsBetweenClockReadings)
{
    // Ninety seconds between readings taken all through a day: binary day
    // fractions must not turn any of them into 89.999 seconds.
    for (int segundo = 0; segundo < 86400 - 90; segundo += 37) {
        const rtl::DateTime inicio = Fecha(2013, 5, 10) + segundo / 86400.0;
        const rtl::DateTime fin = Fecha(2013, 5, 10) + (segundo + 90) / 86400.0;
        ASSERT_EQ(m_library.TimeEllapsed(inicio, fin), u"0D:0H:1M:30S."_s) << segundo;
    }
}

}  // namespace
}  // namespace gnlibre_test
