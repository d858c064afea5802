#pragma once

#include <QFlags>
#include <QLayout>
#include <QList>
#include <QRect>
#include <QSize>

#include <cstdint>

namespace OMvGnProceOP {

// The sides of its container a control keeps its distance to, as the
// original forms anchor their controls.
enum class Anchor : std::uint8_t { Left = 0x1, Top = 0x2, Right = 0x4, Bottom = 0x8 };
Q_DECLARE_FLAGS(Anchors, Anchor)
Q_DECLARE_OPERATORS_FOR_FLAGS(Anchors)

inline constexpr Anchors kTopLeft = Anchor::Left | Anchor::Top;
inline constexpr Anchors kAllSides = Anchor::Left | Anchor::Top | Anchor::Right | Anchor::Bottom;

// Where a control drawn at `bounds` in a container of `designSize` lies when
// the container is `size` (pixels). Per axis, with the change d = size -
// designSize: anchored at both ends the control grows by d; only at the far
// end (right, bottom) it moves by d; at neither it moves by d / 2 (cut toward
// zero), so it stays centred; only at the near end it stays. Width and height
// never go below 0.
QRect anchoredBounds(const QRect& bounds, Anchors anchors, const QSize& designSize,
                     const QSize& size);

// Lays out the widgets of a container as the original forms do: every
// widget has design bounds, measured in a container of the design size, and
// anchors (anchoredBounds). The layout never asks its container for a
// minimum size, so a smaller container clips its controls instead of growing;
// its size hint is the design size.
//
// Widgets are placed with place(); they become children of the container. A
// widget added any other way keeps its geometry as it is.
class AnchorLayout : public QLayout {
    Q_OBJECT

public:
    AnchorLayout(QWidget* container, const QSize& designSize);
    ~AnchorLayout() override;

    const QSize& designSize() const { return m_designSize; }
    void setDesignSize(const QSize& designSize);

    // Places `widget` (re-parented to the container) with its design bounds
    // and anchors; placing a widget again replaces both.
    void place(QWidget* widget, const QRect& bounds, Anchors anchors = kTopLeft);
    // The design bounds and anchors of a placed widget; a null rectangle and
    // no anchors for one that was not placed.
    QRect designBounds(const QWidget* widget) const;
    Anchors anchors(const QWidget* widget) const;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    struct Entry {
        QLayoutItem* item = nullptr;
        QRect bounds;
        Anchors anchors;
        bool placed = false;
    };

    int indexOf(const QWidget* widget) const;

    QSize m_designSize;
    QList<Entry> m_entries;
};

// The anchor layout of `container`; when the container has no layout yet,
// one is made with the container's current size as its design size. Raises
// rtl::EInvalidCast when the container has a layout of another kind.
AnchorLayout& anchorLayoutOf(QWidget& container);

}  // namespace OMvGnProceOP
