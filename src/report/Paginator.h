#pragma once

#include <QRectF>

#include <functional>
#include <optional>
#include <vector>

#include "report/BandLayout.h"

#include "report/Document.h"
#include "report/Evaluator.h"
#include "report/Template.h"

namespace report {

// Prints one page template on as many sheets as its data needs and appends
// them to `pages`; sheets are numbered on from the pages already there.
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
// Raises what compiling the bands raises (ETemplateError), and
// ETemplateError when the header and footer leave no room for data.
void paginate(const PageTemplate& page, const Evaluator& evaluator,
              std::vector<DocumentPage>& pages);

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
};

}  // namespace report
