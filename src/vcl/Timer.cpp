/*
 * Wraps a QTimer that restart reschedules from the enabled flag and the interval whenever either
 * is set.
 */
#include "vcl/Timer.h"

namespace vcl {

Timer::Timer(QObject* owner) : QObject(owner)
{
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (onTimer)
            onTimer(*this);
    });
    restart();
}

void Timer::setEnabled(bool enabled)
{
    m_enabled = enabled;
    restart();
}

void Timer::setInterval(int milliseconds)
{
    m_interval = milliseconds;
    restart();
}

void Timer::restart()
{
    m_timer.stop();
    // An interval of 0 would make QTimer fire continually, so it counts as stopped.
    if (m_enabled && m_interval > 0)
        m_timer.start(m_interval);
}

}  // namespace vcl
