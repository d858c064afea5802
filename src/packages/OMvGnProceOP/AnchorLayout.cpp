/*
 * Keeps widgets at positions worked out from a fixed design and from how far the container's size
 * has moved away from it. place() records design bounds and anchors, and setGeometry() computes
 * from those records on each pass, never from the current geometry, so repeated resizing adds up
 * no rounding errors. anchoredBounds() does the arithmetic for both, one axis at a time.
 */
#include "packages/OMvGnProceOP/AnchorLayout.h"

#include <QWidget>
#include <QWidgetItem>

#include <algorithm>

#include "rtl/Exception.h"

namespace OMvGnProceOP {

namespace {

// One axis of a rectangle, so that a single rule serves both horizontal and vertical anchors.
struct Span {
    int start;
    int length;
};

// With start 10, length 100 and a change of 30: both ends give 10 and 130, far end only 40 and
// 100, neither 25 and 100, and near end only leaves 10 and 100.
Span anchoredSpan(Span span, bool nearEnd, bool farEnd, int change)
{
    if (nearEnd && farEnd)
        span.length += change;
    else if (farEnd)
        span.start += change;
    else if (!nearEnd)
        span.start += change / 2;
    // A span of length 20 anchored at both ends and shrunk by 50 would come to -30; it becomes 0
    // instead.
    span.length = std::max(span.length, 0);
    return span;
}

}  // namespace

QRect anchoredBounds(const QRect& bounds, Anchors anchors, const QSize& designSize,
                     const QSize& size)
{
    const Span x = anchoredSpan({bounds.x(), bounds.width()}, anchors.testFlag(Anchor::Left),
                                anchors.testFlag(Anchor::Right), size.width() - designSize.width());
    const Span y =
        anchoredSpan({bounds.y(), bounds.height()}, anchors.testFlag(Anchor::Top),
                     anchors.testFlag(Anchor::Bottom), size.height() - designSize.height());
    return QRect(x.start, y.start, x.length, y.length);
}

AnchorLayout::AnchorLayout(QWidget* container, const QSize& designSize)
    : QLayout(container), m_designSize(designSize)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
    // Qt would otherwise hold the container at the layout's minimum size.
    setSizeConstraint(QLayout::SetNoConstraint);
}

AnchorLayout::~AnchorLayout()
{
    // The layout owns its items, not the widgets in them: deleting a QWidgetItem leaves its widget
    // alive with the container.
    for (const Entry& entry : m_entries)
        delete entry.item;
}

void AnchorLayout::setDesignSize(const QSize& designSize)
{
    m_designSize = designSize;
    // Moves nothing by itself; the widgets get their new places in the next layout pass, through
    // setGeometry().
    invalidate();
}

void AnchorLayout::place(QWidget* widget, const QRect& bounds, Anchors anchors)
{
    int index = indexOf(widget);
    // A widget already known, even one that came in through addItem(), reuses its entry, so no
    // widget is listed twice.
    if (index < 0) {
        addChildWidget(widget);
        m_entries.append({new QWidgetItem(widget)});
        index = static_cast<int>(m_entries.size()) - 1;
    }
    Entry& entry = m_entries[index];
    entry.bounds = bounds;
    entry.anchors = anchors;
    entry.placed = true;
    // Sets the geometry at once, without waiting for a layout pass; a layout not yet attached to a
    // widget has no size to reckon with.
    if (const QWidget* container = parentWidget())
        widget->setGeometry(anchoredBounds(bounds, anchors, m_designSize, container->size()));
    invalidate();
}

QRect AnchorLayout::designBounds(const QWidget* widget) const
{
    const int index = indexOf(widget);
    return index < 0 || !m_entries[index].placed ? QRect() : m_entries[index].bounds;
}

Anchors AnchorLayout::anchors(const QWidget* widget) const
{
    const int index = indexOf(widget);
    return index < 0 || !m_entries[index].placed ? Anchors() : m_entries[index].anchors;
}

void AnchorLayout::addItem(QLayoutItem* item)
{
    // The entry stays unplaced, so setGeometry() passes over it until place() is called for its
    // widget.
    m_entries.append({item});
}

int AnchorLayout::count() const
{
    return static_cast<int>(m_entries.size());
}

QLayoutItem* AnchorLayout::itemAt(int index) const
{
    return index >= 0 && index < count() ? m_entries[index].item : nullptr;
}

QLayoutItem* AnchorLayout::takeAt(int index)
{
    if (index < 0 || index >= count())
        return nullptr;
    // Ownership goes to the caller: with the entry gone, the destructor no longer deletes the
    // item.
    return m_entries.takeAt(index).item;
}

QSize AnchorLayout::sizeHint() const
{
    return m_designSize;
}

QSize AnchorLayout::minimumSize() const
{
    return QSize(0, 0);
}

void AnchorLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    for (const Entry& entry : m_entries) {
        // Also guards the widget() call below, since place() sets the flag only on an entry that
        // holds its widget.
        if (!entry.placed)
            continue;
        // Straight to the widget: a layout item would bend the bounds to the
        // widget's size policy and hints, which the design does not follow.
        const QRect bounds = anchoredBounds(entry.bounds, entry.anchors, m_designSize, rect.size());
        // The bounds count from the container's corner, so they are shifted by the rectangle's:
        // 10, 10 in a rectangle at 5, 5 lands at 15, 15.
        entry.item->widget()->setGeometry(bounds.translated(rect.topLeft()));
    }
}

int AnchorLayout::indexOf(const QWidget* widget) const
{
    for (int i = 0; i < count(); ++i) {
        if (m_entries[i].item->widget() == widget)
            return i;
    }
    return -1;
}

AnchorLayout& anchorLayoutOf(QWidget& container)
{
    // The size at this first call becomes the design size, so call it before the container is
    // resized. The container owns the new layout.
    if (!container.layout())
        return *new AnchorLayout(&container, container.size());
    auto* layout = qobject_cast<AnchorLayout*>(container.layout());
    if (!layout) {
        throw rtl::EInvalidCast(
            QStringLiteral("%1 no ubica sus controles por anclas").arg(container.objectName()));
    }
    return *layout;
}

}  // namespace OMvGnProceOP
