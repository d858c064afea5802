/*
 * Paints the calendar strip and the navigator icons in code on a 16-pixel grid. The two use
 * transparency differently: the strip is filled with a key colour and painted with hard edges,
 * while the icons start from a transparent image and are filled smoothly. For an icon, shape()
 * gives the outline and inkOf() the colour, and navigatorIcon() joins them.
 */
#include "packages/OMorvatOPR/Glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace OMorvatOPR::glyphs {

namespace {

constexpr int kSize = 16;
// Nothing in the drawing may use this colour, as pixels that have it are taken as background.
const QColor kTransparentKey(255, 0, 255);

void drawCalendar(QPainter& painter, int left, const QColor& ink, const QColor& band)
{
    // Leaves a margin of background around the sheet. The outline reaches one pixel beyond the
    // filled area, to x 14 and y 14, so the bottom-left pixel (0, 15) keeps the key colour.
    const QRect sheet(left + 1, 2, kSize - 3, kSize - 4);
    painter.fillRect(sheet, Qt::white);
    painter.fillRect(QRect(sheet.left(), sheet.top(), sheet.width(), 3), band);
    painter.setPen(ink);
    painter.drawRect(sheet);
    for (int row = 0; row < 3; ++row) {
        // For the left image the dots fall at x 3, 6, 9 and 12 and y 7, 9 and 11, below the band,
        // which covers y 2 to 4.
        for (int column = 0; column < 4; ++column)
            painter.drawPoint(sheet.left() + 2 + column * 3, sheet.top() + 5 + row * 2);
    }
}

// The tip sits at mid-height, y 8, and the base runs from y 3 to 13. Pointing left between 6 and
// 12 puts the tip at x 6 and the base at x 12.
QPolygonF triangle(bool pointsLeft, qreal left, qreal right)
{
    const qreal tip = pointsLeft ? left : right;
    const qreal base = pointsLeft ? right : left;
    return QPolygonF({QPointF(base, 3), QPointF(tip, 8), QPointF(base, 13)});
}

QPainterPath shape(NavigateButton button)
{
    QPainterPath path;
    switch (button) {
        case NavigateButton::First:
            path.addRect(3, 3, 2, 10);
            path.addPolygon(triangle(true, 6, 12));
            break;
        case NavigateButton::Prior:
            path.addPolygon(triangle(true, 5, 11));
            break;
        case NavigateButton::Next:
            path.addPolygon(triangle(false, 5, 11));
            break;
        case NavigateButton::Last:
            // Mirrors First about x 8: its triangle from 6 to 12 becomes 4 to 10, and its bar from
            // 3 to 5 becomes 11 to 13.
            path.addPolygon(triangle(false, 4, 10));
            path.addRect(11, 3, 2, 10);
            break;
        case NavigateButton::Insert:
            path.addRect(7, 3, 2, 10);
            path.addRect(3, 7, 10, 2);
            break;
        case NavigateButton::Delete:
            path.addRect(3, 7, 10, 2);
            break;
        case NavigateButton::Edit:
            path.addPolygon(QPolygonF({QPointF(3, 11), QPointF(8, 5), QPointF(13, 11)}));
            break;
        case NavigateButton::Post:
            path.addPolygon(QPolygonF({QPointF(2, 8), QPointF(4, 6), QPointF(7, 9), QPointF(12, 3),
                                       QPointF(14, 5), QPointF(7, 13)}));
            break;
        case NavigateButton::Cancel:
            path.addPolygon(
                QPolygonF({QPointF(3, 5), QPointF(5, 3), QPointF(8, 6), QPointF(11, 3),
                           QPointF(13, 5), QPointF(10, 8), QPointF(13, 11), QPointF(11, 13),
                           QPointF(8, 10), QPointF(5, 13), QPointF(3, 11), QPointF(6, 8)}));
            break;
    }
    path.closeSubpath();
    return path;
}

QColor inkOf(NavigateButton button)
{
    switch (button) {
        case NavigateButton::Post:
            return QColor(0, 128, 0);
        case NavigateButton::Cancel:
            return QColor(192, 0, 0);
        default:
            return QColor(0, 0, 128);
    }
}

}  // namespace

QPixmap calendarStrip()
{
    QPixmap strip(2 * kSize, kSize);
    strip.fill(kTransparentKey);
    // Antialiasing stays off here: blended edge pixels would no longer equal the key colour and
    // would show as a fringe.
    QPainter painter(&strip);
    drawCalendar(painter, 0, Qt::black, QColor(192, 0, 0));
    drawCalendar(painter, kSize, Qt::gray, Qt::lightGray);
    return strip;
}

QIcon navigatorIcon(NavigateButton button)
{
    QPixmap image(kSize, kSize);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(shape(button), inkOf(button));
    // Painting ends before the icon takes the pixmap, so no painter is still active on it when it
    // is copied.
    painter.end();
    return QIcon(image);
}

}  // namespace OMorvatOPR::glyphs
