/*
 * Sends a laid-out document to a printer through one painter, with the same paintPage() that the
 * PDF export uses. Paper and full-page mode are set before the painter begins, because the sheet's
 * size in device pixels is measured from them.
 */
#include "report/Printing.h"

#include <QPainter>
#include <QPrinter>

#include <algorithm>

#include "report/Document.h"
#include "report/PagePainter.h"
#include "rtl/Exception.h"

namespace report {

void printDocument(const Document& document, QPrinter& printer)
{
    printer.setDocName(document.title());
    printer.setFullPage(true);
    printer.setPageLayout(document.pageLayout());
    const bool ranged = printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0;
    const int first = ranged ? printer.fromPage() : 1;
    // A range without an end runs to the last page, and 2 to 9 of a 5-page document prints 2 to 5;
    // a start past the end paints nothing.
    const int last =
        std::min(ranged && printer.toPage() > 0 ? printer.toPage() : document.pageCount(),
                 document.pageCount());
    QPainter painter;
    if (!painter.begin(&printer)) {
        throw rtl::EInOutError(
            QStringLiteral("No se pudo iniciar la impresión de \"%1\" en la impresora %2")
                .arg(document.title(), printer.printerName()));
    }
    const QRectF paper(QPointF(0.0, 0.0), printer.paperRect(QPrinter::DevicePixel).size());
    for (int page = first; page <= last; ++page) {
        if (page > first) {
            printer.newPage();
        }
        paintPage(document, page - 1, painter, paper);
    }
    painter.end();
}

}  // namespace report
