/*
 * Fits the label's bounds to its text, at once or deferred. Alignment, font and autoSize changes
 * call adjustBounds() directly, while setCaption() queues a call that a Show or Paint event may
 * overtake. Whichever comes first clears m_boundsPending, so the queued call then does nothing.
 */
#include "vcl/Label.h"

#include <QEvent>

namespace vcl {

Label::Label(const QString& caption, QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setText(caption);
    adjustBounds();
}

void Label::setCaption(const QString& caption)
{
    setText(caption);
    adjustBoundsLater();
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

bool Label::event(QEvent* event)
{
    // Before the label is seen with bounds of an older caption.
    if (m_boundsPending && (event->type() == QEvent::Show || event->type() == QEvent::Paint))
        adjustBounds();
    return QLabel::event(event);
}

void Label::adjustBoundsLater()
{
    if (!m_autoSize || m_boundsPending)
        return;
    m_boundsPending = true;
    // With `this` as context, the queued call is dropped if the label is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_boundsPending)
                adjustBounds();
        },
        Qt::QueuedConnection);
}

void Label::adjustBounds()
{
    m_boundsPending = false;
    if (!m_autoSize)
        return;
    const QRect old = geometry();
    const QSize fit = sizeHint();
    QRect bounds(old.topLeft(), fit);
    // Old left 10 and width 50 with a fit of 30 gives left 30 here, and left 20 when centred.
    if (alignment() & Qt::AlignRight)
        bounds.moveRight(old.right());
    else if (alignment() & Qt::AlignHCenter)
        bounds.moveLeft(old.left() + (old.width() - fit.width()) / 2);
    setGeometry(bounds);
}

}  // namespace vcl
