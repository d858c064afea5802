#include "report/PagePainter.h"

#include <QPainter>

#include "report/Document.h"

namespace report {

namespace {

void paintItem(QPainter& painter, const TextItem& item)
{
    if (item.fill.isValid()) {
        painter.fillRect(item.clip, item.fill);
    }
    // Most texts lie inside their memo; clipping only the others keeps PDF
    // pages free of a clip path per line.
    const bool overflows =
        !item.clip.contains(item.text->boundingRect().translated(item.textOrigin));
    if (overflows) {
        painter.save();
        painter.setClipRect(item.clip, Qt::IntersectClip);
    }
    item.text->draw(painter, item.textOrigin);
    if (overflows) {
        painter.restore();
    }
}

void paintItem(QPainter& painter, const ImageItem& item)
{
    if (item.image.isNull()) {
        return;
    }
    painter.save();
    painter.setClipRect(item.clip, Qt::IntersectClip);
    painter.drawImage(item.target, item.image);
    painter.restore();
}

}  // namespace

void paintPage(const Document& document, int index, QPainter& painter, const QRectF& paper)
{
    const DocumentPage& page = document.page(index);
    const QSizeF sheet = document.sheetSize();
    painter.save();
    painter.setClipRect(paper, Qt::IntersectClip);
    painter.translate(paper.topLeft());
    painter.scale(paper.width() / sheet.width(), paper.height() / sheet.height());
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);
    for (const PageItem& item : page.items) {
        std::visit([&](const auto& placed) { paintItem(painter, placed); }, item);
    }
    painter.restore();
}

}  // namespace report
