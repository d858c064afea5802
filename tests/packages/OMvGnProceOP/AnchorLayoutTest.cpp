/*
 * Checks how a control placed by its design-time rectangle follows a container that changes size,
 * depending on the sides it is anchored to. The first test runs the plain calculation over a table
 * of cases; the second goes through a real layout on a widget. In both, what counts is the current
 * size minus the design size, taken separately for width and height.
 */
#include <gtest/gtest.h>

#include <QWidget>

#include "packages/OMvGnProceOP/AnchorLayout.h"

namespace {

using OMvGnProceOP::Anchor;
using OMvGnProceOP::Anchors;

struct AnchorCase {
    const char* what;
    Anchors anchors;
    QSize size;
    QRect expected;
};

// A control at 10, 10, 20 x 10 drawn in a container of 100 x 50.
constexpr QRect kBounds{10, 10, 20, 10};
constexpr QSize kDesign{100, 50};

TEST(AnchoredBounds, FollowsTheAnchorsOfEachAxis)
{
    // At 150 x 80 the container has grown by 50 and 30. Anchoring both sides adds the growth to
    // the size (20 + 50 = 70), the far side alone adds it to the position (10 + 50 = 60), and
    // neither side adds half of it (10 + 25 = 35).
    const AnchorCase cases[] = {
        {"top left stays", OMvGnProceOP::kTopLeft, {150, 80}, {10, 10, 20, 10}},
        {"left and right stretch",
         Anchor::Left | Anchor::Top | Anchor::Right,
         {150, 80},
         {10, 10, 70, 10}},
        {"right alone moves", Anchor::Right | Anchor::Top, {150, 80}, {60, 10, 20, 10}},
        {"no side across stays centred", Anchor::Top, {150, 80}, {35, 10, 20, 10}},
        {"bottom alone moves down", Anchor::Left | Anchor::Bottom, {150, 80}, {10, 40, 20, 10}},
        {"all sides stretch both ways", OMvGnProceOP::kAllSides, {150, 80}, {10, 10, 70, 40}},
        {"no side at all stays centred", Anchors(), {150, 80}, {35, 25, 20, 10}},
        {"a shrink never gives a negative width",
         Anchor::Left | Anchor::Right,
         {70, 50},
         {10, 10, 0, 10}},
        {"half a pixel up is cut", Anchor::Top, {101, 50}, {10, 10, 20, 10}},
        {"half a pixel down is cut toward zero", Anchor::Top, {99, 50}, {10, 10, 20, 10}},
        {"a shrink moves a centred control back", Anchor::Top, {60, 50}, {-10, 10, 20, 10}},
    };
    for (const AnchorCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(OMvGnProceOP::anchoredBounds(kBounds, c.anchors, kDesign, c.size), c.expected);
    }
}

TEST(AnchorLayout, PlacesChildrenWhenTheContainerResizes)
{
    QWidget container;
    container.resize(kDesign);
    // The container owns the layout built on it, so nothing deletes it here.
    auto& layout = *new OMvGnProceOP::AnchorLayout(&container, kDesign);
    auto* stretched = new QWidget;
    auto* bottomRight = new QWidget;
    layout.place(stretched, kBounds, Anchor::Left | Anchor::Top | Anchor::Right);
    layout.place(bottomRight, {70, 30, 20, 10}, Anchor::Right | Anchor::Bottom);
    EXPECT_EQ(stretched->parentWidget(), &container);
    EXPECT_EQ(stretched->geometry(), kBounds);

    container.show();
    container.resize(200, 40);
    // Applies the pending layout at once instead of waiting for the event loop. The growth is 100
    // and -10: the width becomes 20 + 100, and the other control moves to 70 + 100, 30 - 10.
    layout.activate();
    EXPECT_EQ(stretched->geometry(), QRect(10, 10, 120, 10));
    EXPECT_EQ(bottomRight->geometry(), QRect(170, 20, 20, 10));

    // Placing again replaces the design bounds and anchors.
    layout.place(stretched, {0, 0, 5, 5});
    EXPECT_EQ(layout.designBounds(stretched), QRect(0, 0, 5, 5));
    EXPECT_EQ(layout.anchors(stretched), OMvGnProceOP::kTopLeft);
    EXPECT_EQ(stretched->geometry(), QRect(0, 0, 5, 5));
    // The container is never held at a minimum size.
    container.resize(10, 10);
    EXPECT_EQ(container.size(), QSize(10, 10));
}

}  // namespace
