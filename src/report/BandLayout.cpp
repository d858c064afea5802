/*
 * Lays out report bands and cuts the result across pages. A BandLayout prepares a band's objects
 * once; readValues then collects the values for a print position, and layOut turns such values
 * into a BandInstance of placed items, growing and shifting objects as the template allows.
 * splitPoint finds where an instance can be cut, and placeSlice copies the part between two cuts
 * onto a page. Values are matched to objects purely by order, so both steps must walk the objects
 * the same way.
 */
#include "report/BandLayout.h"

#include <algorithm>
#include <numeric>

#include "report/Units.h"

namespace report {

namespace {

// Slack in pixels for comparing edges, so that rounding in the conversion from centimetres does
// not make touching objects overlap.
constexpr double kEpsilon = 1e-6;

QRectF inPixels(const QRectF& cm)
{
    return {fromCm(cm.x()), fromCm(cm.y()), fromCm(cm.width()), fromCm(cm.height())};
}

// An object being laid out: where the template put it and where it ends up.
struct Placement {
    // Kept unchanged beside the final box, because which object lies above which is judged by the
    // template and not by positions already moved.
    QRectF design;
    QRectF final;
    bool shifts = false;
};

// Each shifting object moves below the lowest grown or shifted object that
// lies above it in the design and shares part of its width.
void shiftOverlapped(std::vector<Placement>& placements)
{
    // Indices are sorted rather than the placements, which must stay parallel to the band's
    // objects for layOut.
    std::vector<std::size_t> order(placements.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return placements[a].design.top() < placements[b].design.top();
    });
    for (std::size_t i = 0; i < order.size(); ++i) {
        Placement& object = placements[order[i]];
        if (!object.shifts) {
            continue;
        }
        // Starting at the design position means an object only moves down, and growth first uses
        // up the free space below. If A (0 to 20) grows to 35, B designed at 20 to 40 moves to 35
        // to 55, and C designed at 40 then lands at 55. Going from top to bottom makes B final
        // before C looks at it.
        double top = object.design.top();
        for (std::size_t j = 0; j < i; ++j) {
            const Placement& above = placements[order[j]];
            const bool isAbove = above.design.bottom() <= object.design.top() + kEpsilon;
            const bool sharesWidth = above.design.left() < object.design.right() - kEpsilon &&
                                     object.design.left() < above.design.right() - kEpsilon;
            if (isAbove && sharesWidth) {
                top = std::max(top, above.final.bottom());
            }
        }
        object.final.moveTop(top);
    }
}

QPointF textOrigin(const QRectF& box, const TextBlock& text, Qt::Alignment alignment)
{
    // Text taller than the box leaves no room and starts at the top under any alignment, so its
    // overflow is at the bottom. With 20 pixels of room, centring moves it down 10 and bottom
    // alignment 20.
    const double room = box.height() - 2 * kMemoPaddingY - text.height();
    double offset = 0.0;
    if (room > 0 && alignment.testFlag(Qt::AlignVCenter)) {
        offset = room / 2;
    } else if (room > 0 && alignment.testFlag(Qt::AlignBottom)) {
        offset = room;
    }
    return {box.left() + kMemoPaddingX, box.top() + kMemoPaddingY + offset};
}

// A null image has no proportions to keep and gets the whole box. A 200 by 100 image in a 100 by
// 100 box becomes 100 by 50, at the top left corner or, when centered, 25 pixels down.
QRectF fitted(const QImage& image, const QRectF& box, const PictureObject& picture)
{
    if (image.isNull() || !picture.keepAspectRatio) {
        return box;
    }
    QSizeF size = image.size().toSizeF();
    size.scale(box.size(), Qt::KeepAspectRatio);
    QRectF target(box.topLeft(), size);
    if (picture.centered) {
        target.moveCenter(box.center());
    }
    return target;
}

}  // namespace

// Texts, conditions and fields are resolved here so that printing many lines does not repeat it.
// The layout keeps pointers to the band, its objects and the evaluator, so all of them must
// outlive it and the band's object list must not change.
BandLayout::BandLayout(const Band& band, const Evaluator& evaluator)
    : m_band(&band), m_evaluator(&evaluator)
{
    if (band.kind == BandKind::MasterData) {
        m_dataSet = evaluator.dataSet(band.dataSetName, band.name);
    }
    for (const BandObject& object : band.objects) {
        if (const auto* memo = std::get_if<MemoObject>(&object)) {
            m_objects.emplace_back(Memo{memo, evaluator.compile(memo->text, memo->name),
                                        Condition::parse(memo->highlight.condition, memo->name)});
        } else {
            const auto& picture = std::get<PictureObject>(object);
            m_objects.emplace_back(Picture{
                &picture, evaluator.field(picture.dataSetName, picture.fieldName, picture.name)});
        }
    }
    for (const Object& object : m_objects) {
        const auto* memo = std::get_if<Memo>(&object);
        // A picture takes exactly one value; a memo takes as many as its text reads, possibly
        // none.
        m_valueCount += memo ? memo->text.valueCount() : 1;
    }
}

// Appends the values in object order, with a memo's values together. layOut depends on this order,
// so a change here needs the same change there.
std::vector<PrintedValue> BandLayout::readValues(const PrintPosition& position) const
{
    std::vector<PrintedValue> values;
    values.reserve(m_valueCount);
    for (const Object& object : m_objects) {
        if (const auto* memo = std::get_if<Memo>(&object)) {
            m_evaluator->readValues(memo->text, position, values);
        } else {
            values.emplace_back(m_evaluator->picture(*std::get<Picture>(object).field, position));
        }
    }
    return values;
}

// `values` must point to the values readValues gave for this band; no count is passed with it, so
// a shorter list would be read past its end.
BandInstance BandLayout::layOut(const PrintPosition& position, const PrintedValue* values) const
{
    std::vector<Placement> placements;
    std::vector<std::shared_ptr<const TextBlock>> texts(m_objects.size());
    std::vector<QImage> images(m_objects.size());
    for (std::size_t i = 0; i < m_objects.size(); ++i) {
        Placement placement;
        if (const auto* memo = std::get_if<Memo>(&m_objects[i])) {
            const MemoObject& source = *memo->source;
            placement.design = inPixels(source.bounds);
            const QString printed = m_evaluator->evaluate(memo->text, position, values);
            // The text wraps within the design width less the padding on both sides, so a memo can
            // grow in height but not in width.
            texts[i] = std::make_shared<const TextBlock>(
                source.allowHtml ? parseMarkup(printed) : plainRichText(printed), source.font,
                source.alignment, placement.design.width() - 2 * kMemoPaddingX, source.wordWrap);
            placement.final = placement.design;
            if (source.growToFit) {
                // The larger height wins: a short text never shrinks the box below its design.
                placement.final.setHeight(
                    std::max(placement.design.height(), texts[i]->height() + 2 * kMemoPaddingY));
            }
            placement.shifts = source.shiftWhenOverlapped;
        } else {
            const PictureObject& source = *std::get<Picture>(m_objects[i]).source;
            images[i] = std::get<QImage>(*values++);
            placement.design = placement.final = inPixels(source.bounds);
            placement.shifts = source.shiftWhenOverlapped;
        }
        placements.push_back(placement);
    }
    // Needs the grown height of every object, so it cannot be done inside the loop above.
    shiftOverlapped(placements);

    BandInstance instance;
    // The design height is a minimum. Only a stretching band follows its lowest object, after
    // growth and shifting.
    instance.height = fromCm(m_band->height);
    if (m_band->stretch) {
        for (const Placement& placement : placements) {
            instance.height = std::max(instance.height, placement.final.bottom());
        }
    }
    for (std::size_t i = 0; i < m_objects.size(); ++i) {
        const QRectF& box = placements[i].final;
        QRectF clip = box;
        // In a band that does not stretch, what passes its end is hidden: with a height of 40, a
        // box from 30 to 55 shows only 30 to 40. A box that starts below the end gets a negative
        // height here, and placeSlice drops it.
        clip.setBottom(std::min(box.bottom(), instance.height));
        if (const auto* memo = std::get_if<Memo>(&m_objects[i])) {
            const MemoObject& source = *memo->source;
            const bool highlighted = memo->highlight.holds(position.line, position.page);
            instance.items.emplace_back(TextItem{
                source.name, position.line, box, clip, textOrigin(box, *texts[i], source.alignment),
                texts[i], highlighted ? source.highlight.fill : source.fill});
        } else {
            const PictureObject& source = *std::get<Picture>(m_objects[i]).source;
            instance.items.emplace_back(
                ImageItem{source.name, fitted(images[i], box, source), clip, images[i]});
        }
    }
    return instance;
}

// Starts at `limit` and moves up until the cut crosses no object that must stay whole. The result
// can be at or above `from`, when an object that began earlier cannot be cut there, so the caller
// must handle a slice with no height.
double splitPoint(const BandInstance& instance, double from, double limit)
{
    double cut = limit;
    // A cut raised for one object may now cross another that was already checked, so the pass
    // repeats until nothing moves. Each move raises the cut by more than kEpsilon, which ends the
    // loop.
    for (bool moved = true; moved && cut > from + kEpsilon;) {
        moved = false;
        for (const PageItem& item : instance.items) {
            const QRectF clip = std::visit([](const auto& it) { return it.clip; }, item);
            if (clip.top() >= cut - kEpsilon || clip.bottom() <= cut + kEpsilon) {
                continue;
            }
            // A picture moves whole; a memo may be cut under its last line that
            // fits, or anywhere below its text.
            double allowed = clip.top();
            if (const auto* text = std::get_if<TextItem>(&item)) {
                const double within = cut - text->textOrigin.y();
                const double boundary = text->text->lineBoundaryAtOrAbove(within);
                if (within >= text->text->height() - kEpsilon) {
                    allowed = cut;
                } else if (boundary > 0) {
                    allowed = text->textOrigin.y() + boundary;
                }
            }
            if (allowed < cut - kEpsilon) {
                cut = allowed;
                moved = true;
            }
        }
    }
    return cut;
}

void placeSlice(const BandInstance& instance, double from, double to, const QPointF& origin,
                DocumentPage& page)
{
    // Maps `from` to the origin's height on the page. With `from` at 100 and the origin at 20,
    // everything moves up 80.
    const QPointF offset(origin.x(), origin.y() - from);
    for (const PageItem& item : instance.items) {
        std::visit(
            [&](auto placed) {
                const QRectF visible(
                    placed.clip.left(), std::max(placed.clip.top(), from), placed.clip.width(),
                    std::min(placed.clip.bottom(), to) - std::max(placed.clip.top(), from));
                // Items outside the slice come out with zero or negative height and are skipped,
                // as are slivers left by rounding.
                if (visible.height() <= kEpsilon) {
                    return;
                }
                // Only the clip is trimmed to the slice; box, text origin and picture target move
                // whole. An object cut in two is thus placed on both pages, each showing its own
                // part: for a slice from 100 to 120 placed at 20, a clip of 90 to 130 becomes 20
                // to 40 while its box starts at 10.
                placed.clip = visible.translated(offset);
                if constexpr (std::is_same_v<decltype(placed), TextItem>) {
                    placed.box.translate(offset);
                    placed.textOrigin += offset;
                } else {
                    placed.target.translate(offset);
                }
                page.items.emplace_back(std::move(placed));
            },
            item);
    }
}

}  // namespace report
