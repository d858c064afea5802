#pragma once

#include <QPageLayout>
#include <QString>

class QPainter;
class QRectF;

namespace vcl {

// What a report preview shows: a finished document of pages, laid out once
// and painted on demand for the screen, a printer or a file. The report
// engine implements it; the dialog service only asks it to paint.
class PreviewDocument {
public:
    virtual ~PreviewDocument() = default;

    // The preview window's title and the document name given to a printer.
    virtual QString title() const = 0;
    // Pages, 0 or more.
    virtual int pageCount() const = 0;
    // Paper, orientation and margins of every page.
    virtual QPageLayout pageLayout() const = 0;
    // Paints page `index` (0 .. pageCount()-1) onto `painter` so that it
    // fills `paper`, the whole sheet in the painter's coordinates (origin at
    // the sheet's top left corner, margins included). The painter's state
    // may be changed freely; it is reset before the next page.
    virtual void paintPage(int index, QPainter& painter, const QRectF& paper) const = 0;
};

}  // namespace vcl
