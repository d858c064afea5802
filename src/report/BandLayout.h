#pragma once

#include <QRectF>

#include <variant>
#include <vector>

#include "report/Condition.h"
#include "report/Document.h"
#include "report/Evaluator.h"
#include "report/Template.h"

namespace report {

// Space between a memo's frame and its text, in page pixels.
inline constexpr double kMemoPaddingX = 2.0;
inline constexpr double kMemoPaddingY = 1.0;

// One printing of a band: its items in band coordinates (page pixels from
// the band's top left corner) and its height after growth.
struct BandInstance {
    double height = 0.0;
    std::vector<PageItem> items;
};

// A band compiled against the report's data, ready to be laid out for any
// page and row. Compiling raises ETemplateError for names that do not
// resolve and conditions that do not parse.
class BandLayout {
public:
    BandLayout(const Band& band, const Evaluator& evaluator);

    const Band& band() const { return *m_band; }
    // The dataset of a data band; null for other bands.
    const db::DataSet* dataSet() const { return m_dataSet; }

    // What a printing at `position` reads from the data and the value event
    // (see Evaluator::readValues), object by object: valueCount() values.
    std::vector<PrintedValue> readValues(const PrintPosition& position) const;
    std::size_t valueCount() const { return m_valueCount; }

    // Evaluates the objects over `values` (valueCount() of them, as
    // readValues() gave them), grows memos to their text (growToFit), moves
    // objects down that grown objects above them now overlap
    // (shiftWhenOverlapped) and, when the band stretches, makes it as tall as
    // its lowest object. A band that does not stretch clips its objects.
    BandInstance layOut(const PrintPosition& position, const PrintedValue* values) const;

private:
    struct Memo {
        const MemoObject* source;
        CompiledText text;
        Condition highlight;
    };
    struct Picture {
        const PictureObject* source;
        const db::Field* field;
    };
    using Object = std::variant<Memo, Picture>;

    const Band* m_band;
    const Evaluator* m_evaluator;
    const db::DataSet* m_dataSet = nullptr;
    std::vector<Object> m_objects;
    std::size_t m_valueCount = 0;
};

// The largest cut at or above `limit` (band coordinates, > `from`) that
// crosses no text line and no picture of the instance; `from` or less when
// there is none.
double splitPoint(const BandInstance& instance, double from, double limit);

// Puts the part [from, to) of the instance on `page` with the band's top
// left corner at `origin` (so the part starts at origin.y()).
void placeSlice(const BandInstance& instance, double from, double to, const QPointF& origin,
                DocumentPage& page);

}  // namespace report
