/*
 * Cuts a glyph strip into icon states and keeps the button's focus policy and shortcut in step
 * with whether it overlaps its parent. Moves and resizes of the button, a new parent, and parent
 * resizes seen through an event filter lead to followSight, which compares inSight with m_parked
 * and acts only on a change.
 */
#include "vcl/BitButton.h"

#include <QBitmap>
#include <QEvent>
#include <QIcon>
#include <QKeySequence>

#include <algorithm>

namespace vcl {

namespace {

QPixmap transparentImage(const QPixmap& strip, int index, int width)
{
    // For a 32-pixel strip of two images, width is 16 and index 1 copies columns 16 to 31.
    QPixmap image = strip.copy(index * width, 0, width, strip.height());
    const QColor key = image.toImage().pixelColor(0, image.height() - 1);
    image.setMask(image.createMaskFromColor(key, Qt::MaskInColor));
    return image;
}

}  // namespace

BitButton::BitButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent)
{
    // The base constructor sets this parent before BitButton's event override is in force, so the
    // filter is installed here.
    if (parent)
        parent->installEventFilter(this);
}

void BitButton::setGlyph(const QPixmap& strip, int images)
{
    if (strip.isNull()) {
        setIcon({});
        return;
    }
    images = std::clamp(images, 1, 2);
    const int width = strip.width() / images;
    QIcon icon;
    icon.addPixmap(transparentImage(strip, 0, width), QIcon::Normal);
    if (images == 2)
        icon.addPixmap(transparentImage(strip, 1, width), QIcon::Disabled);
    setIcon(icon);
    setIconSize(QSize(width, strip.height()));
}

bool BitButton::inSight() const
{
    const QWidget* parent = parentWidget();
    return !parent || parent->rect().intersects(geometry());
}

bool BitButton::event(QEvent* event)
{
    switch (event->type()) {
        // parentWidget is still the old parent here and already the new one at ParentChange.
        case QEvent::ParentAboutToChange:
            if (QWidget* parent = parentWidget())
                parent->removeEventFilter(this);
            break;
        case QEvent::ParentChange:
            if (QWidget* parent = parentWidget())
                parent->installEventFilter(this);
            followSight();
            break;
        case QEvent::Move:
        case QEvent::Resize:
            followSight();
            break;
        default:
            break;
    }
    return QPushButton::event(event);
}

bool BitButton::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        followSight();
    return QPushButton::eventFilter(watched, event);
}

// Two buttons of one window with the same accelerator make it ambiguous: the
// key then only moves the focus between them. Releasing the hidden one's
// accelerator lets the key click the button the user sees at once.
void BitButton::followSight()
{
    const bool parked = !inSight();
    if (parked == m_parked)
        return;
    m_parked = parked;
    if (parked) {
        m_focusInSight = focusPolicy();
        // NoFocus would not take away focus already held, so it is passed on first.
        if (hasFocus())
            focusNextChild();
        setFocusPolicy(Qt::NoFocus);
        setShortcut(QKeySequence());
    } else {
        setFocusPolicy(m_focusInSight);
        setShortcut(QKeySequence::mnemonic(text()));
    }
}

}  // namespace vcl
