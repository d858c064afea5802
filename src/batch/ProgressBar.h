#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QTextStream;

namespace vcl {
class Gauge;
}

namespace batch {

// A progress bar on a terminal line: the bar, the count out of the total,
// the rate and the time left, rewritten in place at most kMaxPerSecond
// times a second. It follows the form's statistics gauge: the form repaints
// the gauge from its loop as its items are done, and every paint of it is
// read here, so the module needs no hook of its own. Once a write to the
// stream fails the bar writes nothing more.
class ProgressBar : public QObject {
    Q_OBJECT

public:
    static constexpr int kMaxPerSecond = 10;
    static constexpr int kWidth = 30;

    // `err` not owned. `describe` gives the step's name (may be empty).
    ProgressBar(QTextStream& err, std::function<QString()> describe);
    ~ProgressBar() override;

    // Follows `gauge` (not owned) from now on.
    void follow(vcl::Gauge& gauge);

    // Item `done` of `total`. A total or a count below the last one starts a
    // new step (its rate is measured anew).
    void update(qint64 done, qint64 total);
    // Writes the last state given, if not yet written, and ends the line.
    void finish();

    // The line for a state, as written (without the carriage return):
    // "DESCRIPTION [#####.....] DONE/TOTAL  RATE/s  quedan H:MM:SS", the rate
    // being `measured` items in `elapsedSeconds` ("-" and "-:--:--" while
    // nothing was measured).
    static QString line(const QString& description, qint64 done, qint64 total, qint64 measured,
                        double elapsedSeconds);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void write();
    void flush();

    QTextStream& m_err;
    std::function<QString()> m_describe;
    QPointer<vcl::Gauge> m_gauge;
    QElapsedTimer m_stepClock;
    QElapsedTimer m_lastWrite;
    qint64 m_done = -1;
    qint64 m_total = -1;
    qint64 m_origin = 0;  // the count when the step's clock started
    bool m_pending = false;
    bool m_open = false;    // a line is on the terminal without its end
    bool m_silent = false;  // a write failed: no more lines
};

}  // namespace batch
