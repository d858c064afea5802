#include "vcl/Label.h"

#include <QEvent>

namespace vcl {

Label::Label(const QString& caption, QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setCaption(caption);
}

void Label::setCaption(const QString& caption)
{
    setText(caption);
    adjustBounds();
}

void Label::setAutoSize(bool autoSize)
{
    m_autoSize = autoSize;
    adjustBounds();
}

void Label::setHorizontalAlignment(Qt::Alignment alignment)
{
    setAlignment((alignment & Qt::AlignHorizontal_Mask) | Qt::AlignTop);
    adjustBounds();
}

void Label::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        adjustBounds();
}

void Label::adjustBounds()
{
    if (!m_autoSize)
        return;
    const QRect old = geometry();
    const QSize fit = sizeHint();
    QRect bounds(old.topLeft(), fit);
    if (alignment() & Qt::AlignRight)
        bounds.moveRight(old.right());
    else if (alignment() & Qt::AlignHCenter)
        bounds.moveLeft(old.left() + (old.width() - fit.width()) / 2);
    setGeometry(bounds);
}

}  // namespace vcl
