#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace vcl {

// The sample gauge of the original platform: a horizontal bar filled from
// the left in proportion to progress() within minValue()..maxValue(), with
// the percentage written in the middle ("NN%") in the widget's font and
// foreground colour of its palette. A one-pixel frame surrounds it.
//
// Values are clamped as they are set: maxValue is never below minValue (and
// the other way round), progress always lies between them.
class Gauge : public QWidget {
    Q_OBJECT

public:
    // Bold Arial 11 px, black bar on white, range 0..100, progress 0.
    explicit Gauge(QWidget* parent = nullptr);

    int minValue() const { return m_min; }
    void setMinValue(int value);
    int maxValue() const { return m_max; }
    void setMaxValue(int value);
    int progress() const { return m_progress; }
    void setProgress(int value);

    QColor foreColor() const { return m_foreColor; }  // the bar
    void setForeColor(const QColor& color);
    QColor backColor() const { return m_backColor; }  // the rest
    void setBackColor(const QColor& color);
    bool showText() const { return m_showText; }
    void setShowText(bool show);

    // Whole percent done, truncated: (progress - min) * 100 / (max - min);
    // 0 when the range is empty.
    int percentDone() const;
    // What the gauge writes: percentDone() followed by "%".
    QString text() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_min = 0;
    int m_max = 100;
    int m_progress = 0;
    QColor m_foreColor = Qt::black;
    QColor m_backColor = Qt::white;
    bool m_showText = true;
};

}  // namespace vcl
