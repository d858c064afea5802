#pragma once

#include <QRectF>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "report/BandLayout.h"

#include "report/Document.h"
#include "report/Evaluator.h"
#include "report/Template.h"

namespace report {

// The sheets of the page templates laid out over the data, template after
// template; each template prints on as many sheets as its data needs,
// numbered on from the sheets of the templates before it.
//
// Every sheet gets the page header at the top of its printable area and the
// page footer at the bottom; the data bands follow each other in between,
// each printed once per visible row of its dataset. A data band that does
// not fit the rest of a sheet moves to the next one, or, when it may split,
// is cut under the last text line that fits and continues there. A band
// that does not fit even an empty sheet is split there whatever its flag
// says, so that nothing is lost; a single line or picture taller than a
// sheet is cut at the sheet's end. An empty report still prints one sheet
// with its header and footer.
//
// The data is read here, once: what every band prints and where every
// sheet begins are kept, and a sheet is laid out again from them each time
// it is asked for. So the sheets hold no line's layout, and later changes
// to the data do not reach them.
//
// Raises what compiling the bands raises (ETemplateError), what the value
// event raises, and ETemplateError when a header and footer leave no room
// for data.
std::shared_ptr<const PageSource> paginate(std::vector<PageTemplate> pages, Evaluator evaluator);

// The page header and footer of one page template, for a body that lays
// itself out: framing a sheet prints the header at the top of its printable
// area and the footer at the bottom, and tells what they leave between them.
// Raises what compiling the bands raises (ETemplateError), and
// ETemplateError when the header and footer leave no room for a body.
class SheetFrame {
public:
    SheetFrame(const PageTemplate& page, const Evaluator& evaluator);

    // The header and footer laid out for sheet `pageNumber` (from 1), and
    // the body's area between them in page pixels.
    struct Framing {
        BandInstance header;
        BandInstance footer;
        QRectF body;
    };
    Framing layOut(int pageNumber) const;
    void placeHeader(const Framing& framing, DocumentPage& sheet) const;
    void placeFooter(const Framing& framing, DocumentPage& sheet) const;

    QRectF bodyArea(int pageNumber) const;
    // Appends the header's items, then what `body` places in the body's
    // area, then the footer's.
    void frame(int pageNumber, DocumentPage& sheet,
               const std::function<void(const QRectF& body, DocumentPage&)>& body) const;

private:
    QString m_name;
    QPointF m_origin;
    QSizeF m_area;
    std::optional<BandLayout> m_header;
    std::optional<BandLayout> m_footer;
    // What they print on every sheet but the page number, read once.
    std::vector<PrintedValue> m_headerValues;
    std::vector<PrintedValue> m_footerValues;
};

}  // namespace report
