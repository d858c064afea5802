#include "report/PdfExport.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

#include "report/Document.h"
#include "report/PagePainter.h"
#include "report/PdfInfo.h"
#include "report/SafeFile.h"

namespace report {

QByteArray pdfBytes(const Document& document, const PdfOptions& options)
{
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(options.resolution);
        writer.setTitle(document.title());
        writer.setCreator(options.creator);
        // The pages draw their own margins: the whole sheet is the drawing area.
        QPageLayout layout = document.pageLayout();
        layout.setMinimumMargins({});
        layout.setMargins({});
        writer.setPageLayout(layout);
        QPainter painter(&writer);
        const QRectF paper(0.0, 0.0, writer.width(), writer.height());
        for (int i = 0; i < document.pageCount(); ++i) {
            if (i > 0) {
                writer.newPage();
            }
            paintPage(document, i, painter, paper);
        }
        painter.end();
    }
    return withDocumentInfo(bytes,
                            {document.title(), options.author, options.subject, options.creator});
}

void exportToPdf(const Document& document, const QString& path, const PdfOptions& options)
{
    writeFileAtomically(path, pdfBytes(document, options));
}

}  // namespace report
