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

private:
    void adjustBounds();

    bool m_autoSize = true;
};

}  // namespace vcl
