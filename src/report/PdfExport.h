#pragma once

#include <QByteArray>
#include <QString>

namespace report {

class Document;

// Settings of the PDF export filter. The document's title is the report's.
struct PdfOptions {
    QString author = QStringLiteral("FastReport");
    QString subject = QStringLiteral("FastReport PDF export");
    QString creator;        // the application that made the report; empty: not written
    int resolution = 1200;  // device dots per inch of the page drawing
};

// The document as a PDF file: one sheet per page at the document's paper,
// with title, author, subject and creator in the document information.
QByteArray pdfBytes(const Document& document, const PdfOptions& options = {});

// Writes pdfBytes() to `path` as the pages are drawn, without holding the
// whole file (see AtomicFileWriter: any existing file is replaced only by a
// complete one). Raises rtl::EInOutError.
void exportToPdf(const Document& document, const QString& path, const PdfOptions& options = {});

}  // namespace report
