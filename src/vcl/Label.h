#pragma once

#include <QLabel>
#include <QString>

namespace vcl {

// The original platform's label. With autoSize (the default) the label takes
// the size of its caption whenever the caption or the font changes, keeping
// the edge its alignment names in place: the left edge for left alignment,
// the right edge for right alignment, the centre for centred text, so a
// right-aligned figure grows to the left. Without autoSize the bounds stay as
// set and the caption is aligned within them. Captions are plain text.
//
// A caption change adjusts the bounds when control is back in the event
// loop, or before the label is shown or painted if that comes first, so a
// counter set on every row of a load lays its text out once per turn rather
// than once per row; code that reads the bounds right after setCaption
// processes the pending events first.
class Label : public QLabel {
    Q_OBJECT

public:
    explicit Label(const QString& caption = {}, QWidget* parent = nullptr);

    QString caption() const { return text(); }
    void setCaption(const QString& caption);

    bool autoSize() const { return m_autoSize; }
    void setAutoSize(bool autoSize);

    // Horizontal alignment of the caption (Qt::AlignLeft, AlignRight,
    // AlignHCenter); the text is always vertically at the top.
    void setHorizontalAlignment(Qt::Alignment alignment);

protected:
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void adjustBounds();
    void adjustBoundsLater();

    bool m_autoSize = true;
    bool m_boundsPending = false;  // a caption changed since the bounds were adjusted
};

}  // namespace vcl
