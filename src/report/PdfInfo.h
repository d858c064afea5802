#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace report {

// The entries of a PDF's document information dictionary that the export
// fills; empty texts are left out.
struct PdfDocumentInfo {
    QString title;
    QString author;
    QString subject;
    QString creator;
    QDateTime created = QDateTime::currentDateTime();
};

// The incremental update that, appended to a PDF of `pdfSize` bytes whose last
// bytes are `tail`, makes `info` its document information (Qt's writer has
// no author or subject of its own). `tail` needs to hold only the trailer, so
// a PDF written as a stream gets its update without being kept whole. Empty
// when `tail` does not end in a classic cross-reference table and trailer.
QByteArray documentInfoUpdate(const QByteArray& tail, qint64 pdfSize, const PdfDocumentInfo& info);

}  // namespace report
