#include <array>
#include <cmath>
#include <utility>

#include "module/UGnLibre/TDtmGnLibre.h"
#include "rtl/Exception.h"

using namespace Qt::StringLiterals;

namespace UGnLibre {

namespace {

// The process-wide stopwatch table: every library instance shares it.
std::array<rtl::DateTime, 5> gStopwatchStarts{};

rtl::DateTime& stopwatchStart(std::uint8_t number)
{
    if (number < 1 || number > gStopwatchStarts.size()) {
        throw rtl::EListError(
            u"El cronómetro %1 no existe: los cronómetros van del 1 al 5"_s.arg(int{number}));
    }
    return gStopwatchStarts[number - 1];
}

}  // namespace

void TDtmGnLibre::setClock(Clock clock)
{
    m_clock = clock ? std::move(clock) : Clock(&rtl::Now);
}

rtl::DateTime TDtmGnLibre::Cronometro(std::uint8_t pByCronometro, QChar pChAccion)
{
    if (pChAccion != u'I' && pChAccion != u'R') {
        throw rtl::Exception(u"Accion inválida para la función Cronometro"_s);
    }
    rtl::DateTime& start = stopwatchStart(pByCronometro);
    const rtl::DateTime now = m_clock();
    if (pChAccion == u'I') {
        start = now;
        return now;
    }
    return now - start;
}

void TDtmGnLibre::IniciarCronometro(std::uint8_t pByCronometro)
{
    Cronometro(pByCronometro, u'I');
}

rtl::DateTime TDtmGnLibre::GetTiempoCronometro(std::uint8_t pByCronometro)
{
    return Cronometro(pByCronometro, u'R');
}

QString TDtmGnLibre::TimeEllapsed(rtl::DateTime pDtHorInic, rtl::DateTime pDtHorFina) const
{
    // Rounded to the millisecond first: a span between two clock readings
    // is a whole number of milliseconds that binary fractions put a hair off
    // (90 s often multiplies out to 89999.99... ms and would read 1M:29S).
    // The milliseconds themselves are then dropped, never rounded.
    const std::int64_t total = std::llround((pDtHorFina - pDtHorInic) * rtl::kMsPerDay);
    constexpr std::int64_t kMsPerSecond = 1000, kMsPerMinute = 60 * kMsPerSecond,
                           kMsPerHour = 60 * kMsPerMinute, kMsPerDay = 24 * kMsPerHour;
    return u"%1D:%2H:%3M:%4S."_s.arg(total / kMsPerDay)
        .arg(total % kMsPerDay / kMsPerHour)
        .arg(total % kMsPerHour / kMsPerMinute)
        .arg(total % kMsPerMinute / kMsPerSecond);
}

}  // namespace UGnLibre
