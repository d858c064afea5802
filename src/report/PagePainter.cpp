#include "report/PagePainter.h"

#include <QPainter>

#include <algorithm>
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

// Paints the plain texts of one colour that follow one another from
// `first` all at once (see TextBatch); returns the first item after them.
// A lone text draws itself, sparing the glyph runs a text painted once
// would not otherwise need.
Items::const_iterator paintTexts(QPainter& painter, Items::const_iterator first,
                                 Items::const_iterator end)
{
    const TextItem* text = plainText(*first);
    if (!text) {
        return first;
    }
    const QColor& color = text->text->font().color;
    const auto sameColor = [&](const PageItem& item) {
        const TextItem* other = plainText(item);
        return other && other->text->font().color == color;
    };
    const auto next = std::find_if_not(first + 1, end, sameColor);
    if (next == first + 1) {
        return first;
    }
    TextBatch batch(color);
    for (auto item = first; item != next; ++item) {
        const auto& placed = std::get<TextItem>(*item);
        batch.add(*placed.text, placed.textOrigin);
    }
    batch.draw(painter);
    return next;
}

// A memo that is nothing but a fill.
const TextItem* bareFill(const PageItem& item)
{
    const auto* text = std::get_if<TextItem>(&item);
    return text && text->fill.isValid() && text->text->lineCount() == 0 ? text : nullptr;
}

// Paints the bare fills of one colour that follow one another from `first`
// under one change of brush, which a PDF page otherwise writes out and
// takes back at every fill; returns the first item after them. Each stays
// a rectangle of its own, which viewers snap to whole pixels as they do a
// lone fill.
Items::const_iterator paintFills(QPainter& painter, Items::const_iterator first,
                                 Items::const_iterator end)
{
    const TextItem* fill = bareFill(*first);
    if (!fill) {
        return first;
    }
    const auto sameFill = [&](const PageItem& item) {
        const TextItem* other = bareFill(item);
        return other && other->fill == fill->fill;
    };
    const auto next = std::find_if_not(first + 1, end, sameFill);
    if (next == first + 1) {
        return first;
    }
    const QPen pen = painter.pen();
    const QBrush brush = painter.brush();
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill->fill);
    for (auto item = first; item != next; ++item) {
        painter.drawRect(std::get<TextItem>(*item).clip);
    }
    painter.setPen(pen);
    painter.setBrush(brush);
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
    const auto end = page.items.cend();
    for (auto item = page.items.cbegin(); item != end;) {
        auto next = paintTexts(painter, item, end);
        if (next == item) {
            next = paintFills(painter, item, end);
        }
        if (next == item) {
            std::visit([&](const auto& placed) { paintItem(painter, placed); }, *item);
            ++next;
        }
        item = next;
    }
    painter.restore();
}

}  // namespace report
