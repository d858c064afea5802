/*
 * Pauses through one replaceable handler; setSleeper hands back the old one, which ScopedSleeper
 * reinstalls when destroyed, so nested scopes must end in reverse order.
 */
#include "vcl/Sleep.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

namespace vcl {

namespace {

Sleeper s_sleeper;

}  // namespace

void Sleep(int milliseconds)
{
    // Clamped before the choice, so an installed sleeper never receives a negative duration.
    const int pause = std::max(milliseconds, 0);
    if (s_sleeper)
        s_sleeper(pause);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(pause));
}

Sleeper setSleeper(Sleeper sleeper)
{
    return std::exchange(s_sleeper, std::move(sleeper));
}

ScopedSleeper::ScopedSleeper(Sleeper sleeper) : m_previous(setSleeper(std::move(sleeper))) {}

ScopedSleeper::~ScopedSleeper()
{
    setSleeper(std::move(m_previous));
}

}  // namespace vcl
