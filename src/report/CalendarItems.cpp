#include "report/CalendarItems.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>
#include <utility>

#include "report/BandLayout.h"
#include "report/Markup.h"
#include "report/TextBlock.h"
#include "report/TextExport.h"

using namespace Qt::StringLiterals;

namespace report {

namespace {

using Kind = CalendarCellKind;

struct CellStyle {
    QColor fill;  // invalid: none
    int pixelSize = 9;
    bool bold = false;
    QColor color = Qt::black;
};

CellStyle styleOf(Kind kind)
{
    switch (kind) {
        case Kind::Month:
            return {{}, 11, true};
        case Kind::Weekend:
            return {kCalendarWeekend};
        case Kind::DayNumber:
        case Kind::Weekday:
            return {};
        case Kind::GroupCaption:
            return {kCalendarCaption, 10, true};
        case Kind::SectionCaption:
            return {{}, 9, true};
        case Kind::Person:
            return {};
        case Kind::RestDay:
            return {kCalendarRest};
        case Kind::Away:
            return {kCalendarAway, 9, true, Qt::white};
        case Kind::AbsentCaption:
            return {{}, 9, true};
        case Kind::AbsentCount:
            return {{}, 9, true};
        case Kind::AbsentWarning:
            return {kCalendarWarning, 9, true, Qt::white};
    }
    return {};
}

// The text cut to the text export's columns, where a longer text would push
// the days after it out of theirs.
QString cutToColumns(const QString& text, double width)
{
    const auto columns = static_cast<qsizetype>(width / kTextColumnWidth);
    return text.size() > columns ? text.left(std::max<qsizetype>(columns - 1, 0)) + u'…' : text;
}

bool fitsIn(const TextBlock& block, double width)
{
    for (int i = 0; i < block.lineCount(); ++i) {
        if (block.lineRect(i).width() > width) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::shared_ptr<const TextBlock> CalendarItems::text(Kind kind, const QString& text, double width)
{
    std::shared_ptr<const TextBlock>& block = m_texts[{static_cast<int>(kind), text}];
    if (!block) {
        const CellStyle style = styleOf(kind);
        const FontSpec font{.family = u"Arial"_s,
                            .pixelSize = style.pixelSize,
                            .bold = style.bold,
                            .color = style.color};
        const double lineWidth = width - 2 * kMemoPaddingX;
        const auto laidOut = [&](const QString& shown) {
            return std::make_shared<const TextBlock>(
                plainRichText(shown), font, Qt::AlignLeft | Qt::AlignVCenter, lineWidth, false);
        };
        // Most texts fit once cut to their columns: measured by their own
        // layout, they are shaped once instead of again for the elision.
        const QString columns = cutToColumns(text, width);
        block = laidOut(columns);
        if (!fitsIn(*block, lineWidth)) {
            block = laidOut(
                QFontMetricsF(toQFont(font)).elidedText(columns, Qt::ElideRight, lineWidth));
        }
    }
    return block;
}

void CalendarItems::place(const CalendarSheet& sheet, const QPointF& origin, DocumentPage& page)
{
    // Fills first, a bar's days as one, then the texts by colour: a text
    // never lies under a fill, and a PDF page then changes its brush and
    // pen a few times instead of at every cell.
    std::optional<QRectF> bar;
    const auto placeBar = [&] {
        if (bar) {
            page.items.emplace_back(filled(*bar, kCalendarAway));
            bar.reset();
        }
    };
    for (const CalendarCell& cell : sheet.cells) {
        const QRectF box = cell.rect.translated(origin);
        if (cell.kind == CalendarCellKind::Away) {
            if (bar && std::abs(bar->right() - box.left()) < 1e-6 && bar->top() == box.top()) {
                bar->setRight(box.right());
                continue;
            }
            placeBar();
            bar = box;
        } else if (const QColor fill = styleOf(cell.kind).fill; fill.isValid()) {
            placeBar();
            page.items.emplace_back(filled(box, fill));
        }
    }
    placeBar();
    placeTexts(sheet, origin, page);
}

// The texts by colour and, within a colour, the copies of one text
// together in the order of their first copy: the painter draws such a run
// of copies at once, and a PDF page then changes its pen twice.
void CalendarItems::placeTexts(const CalendarSheet& sheet, const QPointF& origin,
                               DocumentPage& page)
{
    struct Placed {
        bool white;
        std::size_t first;  // of the copies of its text
        TextItem item;
    };
    std::vector<Placed> texts;
    std::unordered_map<const TextBlock*, std::size_t> firsts;
    for (const CalendarCell& cell : sheet.cells) {
        if (cell.text.isEmpty()) {
            continue;
        }
        const QRectF box = cell.rect.translated(origin);
        const std::shared_ptr<const TextBlock> block = text(cell.kind, cell.text, box.width());
        const QPointF textOrigin(box.left() + kMemoPaddingX,
                                 box.top() + (box.height() - block->height()) / 2);
        const std::size_t first = firsts.try_emplace(block.get(), firsts.size()).first->second;
        texts.push_back({styleOf(cell.kind).color != Qt::black,
                         first,
                         {.box = box, .clip = box, .textOrigin = textOrigin, .text = block}});
    }
    std::stable_sort(texts.begin(), texts.end(), [](const Placed& a, const Placed& b) {
        return std::pair(a.white, a.first) < std::pair(b.white, b.first);
    });
    for (Placed& placed : texts) {
        page.items.emplace_back(std::move(placed.item));
    }
}

TextItem CalendarItems::filled(const QRectF& box, const QColor& fill)
{
    if (!m_empty) {
        m_empty = std::make_shared<const TextBlock>(RichText{}, FontSpec{}, Qt::AlignLeft,
                                                    box.width(), false);
    }
    return {.box = box, .clip = box, .textOrigin = box.topLeft(), .text = m_empty, .fill = fill};
}

}  // namespace report
