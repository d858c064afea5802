#include "vcl/BitButton.h"

#include <QBitmap>
#include <QIcon>

#include <algorithm>

namespace vcl {

namespace {

QPixmap transparentImage(const QPixmap& strip, int index, int width)
{
    QPixmap image = strip.copy(index * width, 0, width, strip.height());
    const QColor key = image.toImage().pixelColor(0, image.height() - 1);
    image.setMask(image.createMaskFromColor(key, Qt::MaskInColor));
    return image;
}

}  // namespace

BitButton::BitButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {}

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

}  // namespace vcl
