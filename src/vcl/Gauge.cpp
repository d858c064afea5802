/*
 * Keeps a progress value inside a range and paints it as a bar. The setters restore min <=
 * progress <= max, and percentDone() and paintEvent() rely on that order, treating only a zero
 * range apart before they divide. Painting follows later, through update().
 */
#include "vcl/Gauge.h"

#include <QPainter>

#include <algorithm>

#include "vcl/Style.h"

namespace vcl {

Gauge::Gauge(QWidget* parent) : QWidget(parent)
{
    setFont(arialFont(11, true));
}

void Gauge::setMinValue(int value)
{
    m_min = value;
    // Raising the minimum past the maximum drags it along: 0..100 with setMinValue(150) becomes
    // 150..150, and progress is clamped to 150.
    m_max = std::max(m_max, m_min);
    setProgress(m_progress);
    update();
}

void Gauge::setMaxValue(int value)
{
    m_max = value;
    m_min = std::min(m_min, m_max);
    setProgress(m_progress);
    update();
}

void Gauge::setProgress(int value)
{
    m_progress = std::clamp(value, m_min, m_max);
    update();
}

void Gauge::setForeColor(const QColor& color)
{
    m_foreColor = color;
    update();
}

void Gauge::setBackColor(const QColor& color)
{
    m_backColor = color;
    update();
}

void Gauge::setShowText(bool show)
{
    m_showText = show;
    update();
}

int Gauge::percentDone() const
{
    // Widened first, since the distance between two ints can overflow an int.
    const qint64 range = qint64(m_max) - m_min;
    if (range == 0)
        return 0;
    return static_cast<int>((qint64(m_progress) - m_min) * 100 / range);
}

QString Gauge::text() const
{
    return QString::number(percentDone()) + u'%';
}

QSize Gauge::sizeHint() const
{
    return {100, fontMetrics().height() + 4};
}

void Gauge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect inside = rect().adjusted(1, 1, -1, -1);
    painter.fillRect(inside, m_backColor);
    const qint64 range = qint64(m_max) - m_min;
    if (range > 0) {
        const int filled = static_cast<int>((qint64(m_progress) - m_min) * inside.width() / range);
        painter.fillRect(QRect(inside.topLeft(), QSize(filled, inside.height())), m_foreColor);
    }
    painter.setPen(palette().color(QPalette::Mid));
    // The one-pixel pen reaches one pixel beyond the rectangle's size, hence the shrinking.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    if (m_showText) {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(inside, Qt::AlignCenter, text());
    }
}

}  // namespace vcl
