#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

namespace vcl {

// The original platform's timer component: while enabled with a positive
// interval it calls onTimer every interval() milliseconds on the thread that
// owns it (the user-interface thread). Ticks never pile up: a handler that
// runs longer than the interval delays the next tick.
//
// Like the original it starts enabled with an interval of 1000 ms.
class Timer : public QObject {
    Q_OBJECT

public:
    using TimerEvent = std::function<void(Timer&)>;

    explicit Timer(QObject* owner = nullptr);

    TimerEvent onTimer;  // may be empty: the ticks then do nothing

    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    int interval() const { return m_interval; }  // milliseconds
    // Restarts the count when running. A value of 0 or less stops the ticks
    // until a positive one is set.
    void setInterval(int milliseconds);

    // True while ticks are scheduled (enabled with a positive interval).
    bool running() const { return m_timer.isActive(); }

private:
    void restart();

    QTimer m_timer;
    bool m_enabled = true;
    int m_interval = 1000;
};

}  // namespace vcl
