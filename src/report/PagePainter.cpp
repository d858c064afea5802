#include "report/PagePainter.h"

#include <QPainter>

#include <vector>

#include "report/Document.h"

namespace report {

namespace {

using Items = std::vector<PageItem>;

// Most texts lie inside their memo; clipping only the others keeps PDF
// pages free of a clip path per line.
bool overflows(const TextItem& item)
{
    return !item.clip.contains(item.text->boundingRect().translated(item.textOrigin));
}

void paintItem(QPainter& painter, const TextItem& item)
{
    if (item.fill.isValid()) {
        painter.fillRect(item.clip, item.fill);
    }
    if (item.text->lineCount() == 0) {
        return;
    }
    const bool clipped = overflows(item);
    if (clipped) {
        painter.save();
        painter.setClipRect(item.clip, Qt::IntersectClip);
    }
    item.text->draw(painter, item.textOrigin);
    if (clipped) {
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

// A text drawn as nothing but its lines: no fill to go under it, nothing to
// clip.
const TextItem* plainText(const PageItem& item)
{
    const auto* text = std::get_if<TextItem>(&item);
    return text && !text->fill.isValid() && text->text->lineCount() > 0 && !overflows(*text)
               ? text
               : nullptr;
}

// Paints the items from `first` that show the same laid-out text plainly,
// one after another, all at once; returns the first item after them.
Items::const_iterator paintRepeated(QPainter& painter, Items::const_iterator first,
                                    Items::const_iterator end)
{
    const TextItem* text = plainText(*first);
    if (!text) {
        return first;
    }
    std::vector<QPointF> origins{text->textOrigin};
    auto next = first + 1;
    for (; next != end; ++next) {
        const TextItem* other = plainText(*next);
        if (!other || other->text != text->text) {
            break;
        }
        origins.push_back(other->textOrigin);
    }
    if (origins.size() == 1) {
        return first;
    }
    text->text->drawRepeated(painter, origins);
    return next;
}

}  // namespace

void paintPage(const Document& document, int index, QPainter& painter, const QRectF& paper)
{
    const DocumentPage page = document.page(index);
    const QSizeF sheet = document.sheetSize();
    painter.save();
    painter.setClipRect(paper, Qt::IntersectClip);
    painter.translate(paper.topLeft());
    painter.scale(paper.width() / sheet.width(), paper.height() / sheet.height());
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                           QPainter::SmoothPixmapTransform);
    for (auto item = page.items.cbegin(); item != page.items.cend();) {
        if (const auto next = paintRepeated(painter, item, page.items.cend()); next != item) {
            item = next;
            continue;
        }
        std::visit([&](const auto& placed) { paintItem(painter, placed); }, *item);
        ++item;
    }
    painter.restore();
}

}  // namespace report
