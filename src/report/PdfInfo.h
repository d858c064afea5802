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

// `pdf` with an incremental update appended that makes `info` its document
// information (Qt's writer has no author or subject of its own). The
// original bytes are kept as they are. Returns `pdf` unchanged when it does
// not end in a classic cross-reference table and trailer.
QByteArray withDocumentInfo(const QByteArray& pdf, const PdfDocumentInfo& info);

}  // namespace report
