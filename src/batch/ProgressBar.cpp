#include "batch/ProgressBar.h"

#include <QEvent>
#include <QTextStream>

#include <algorithm>
#include <cmath>

#include "vcl/Gauge.h"

using namespace Qt::Literals::StringLiterals;

namespace batch {

namespace {

QString clock(double seconds)
{
    const qint64 whole = static_cast<qint64>(std::llround(std::max(seconds, 0.0)));
    return u"%1:%2:%3"_s.arg(whole / 3600)
        .arg(whole / 60 % 60, 2, 10, QChar(u'0'))
        .arg(whole % 60, 2, 10, QChar(u'0'));
}

}  // namespace

ProgressBar::ProgressBar(QTextStream& err, std::function<QString()> describe)
    : m_err(err), m_describe(std::move(describe))
{
}

ProgressBar::~ProgressBar()
{
    if (m_gauge)
        m_gauge->removeEventFilter(this);
}

void ProgressBar::follow(vcl::Gauge& gauge)
{
    if (m_gauge)
        m_gauge->removeEventFilter(this);
    m_gauge = &gauge;
    gauge.installEventFilter(this);
}

bool ProgressBar::eventFilter(QObject* watched, QEvent* event)
{
    // The event's type first: the gauge also sends events while it is being
    // destroyed, when it is no gauge any more and the pointer's cast to one
    // would be undefined.
    if (event->type() == QEvent::Paint && watched == m_gauge)
        update(m_gauge->progress() - m_gauge->minValue(),
               m_gauge->maxValue() - m_gauge->minValue());
    return false;
}

void ProgressBar::update(qint64 done, qint64 total)
{
    if (total != m_total || done < m_done) {
        if (m_open)
            finish();
        m_stepClock.start();
        m_lastWrite.invalidate();
        m_origin = done;
    }
    if (done == m_done && total == m_total)
        return;
    m_done = done;
    m_total = total;
    m_pending = true;
    if (!m_lastWrite.isValid() || m_lastWrite.elapsed() >= 1000 / kMaxPerSecond)
        write();
}

void ProgressBar::finish()
{
    if (m_pending)
        write();
    if (m_open && !m_silent) {
        m_err << '\n';
        flush();
    }
    m_open = false;
}

void ProgressBar::flush()
{
    m_err.flush();
    // Nobody reads it any more (a closed pipe, a full disk): the bar says
    // nothing from now on, and the run goes on without it.
    if (m_err.status() != QTextStream::Ok)
        m_silent = true;
}

QString ProgressBar::line(const QString& description, qint64 done, qint64 total, qint64 measured,
                          double elapsedSeconds)
{
    const double share = total > 0 ? std::clamp(static_cast<double>(done) / total, 0.0, 1.0) : 0;
    const int filled = static_cast<int>(share * kWidth);
    const QString bar = QString(filled, u'#') + QString(kWidth - filled, u'.');
    const double rate = elapsedSeconds > 0 && measured > 0 ? measured / elapsedSeconds : 0;
    const QString left = rate > 0 ? clock((total - done) / rate) : u"-:--:--"_s;
    QString text = description.isEmpty() ? QString() : description + u' ';
    text += u"[%1] %2/%3  %4/s  quedan %5"_s.arg(bar)
                .arg(done)
                .arg(total)
                .arg(rate > 0 ? QString::number(std::llround(rate)) : u"-"_s)
                .arg(left);
    return text;
}

void ProgressBar::write()
{
    m_pending = false;
    if (m_silent)
        return;
    m_lastWrite.start();
    const double elapsed = m_stepClock.isValid() ? m_stepClock.nsecsElapsed() / 1e9 : 0;
    const QString description = m_describe ? m_describe().trimmed() : QString();
    // Blanks after the text wipe what a longer earlier line left.
    m_err << '\r' << line(description, m_done, m_total, m_done - m_origin, elapsed) << "   ";
    m_open = true;
    flush();
}

}  // namespace batch
