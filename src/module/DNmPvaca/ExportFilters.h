#pragma once

#include <QObject>
#include <QString>

#include "report/PdfExport.h"

namespace report {
class Document;
}

namespace DNmPvaca {

// The export formats the module's report previews offer, as components of
// the data module that owns them.

// PDF export: the author and subject of the document information it
// writes. The platform's export builds the file in memory, replaces an
// existing file only by a complete one and writes no permissions, so the
// filter has no setting for caching, overwriting or protection.
class PdfExportFilter : public QObject {
    Q_OBJECT

public:
    explicit PdfExportFilter(QObject* owner = nullptr);

    const QString& author() const { return m_author; }
    void setAuthor(const QString& author) { m_author = author; }
    const QString& subject() const { return m_subject; }
    void setSubject(const QString& subject) { m_subject = subject; }

    // The export settings with this filter's author and subject.
    report::PdfOptions options() const;
    // Raises rtl::EInOutError (report::exportToPdf).
    void exportDocument(const report::Document& document, const QString& path) const;

private:
    QString m_author;
    QString m_subject;
};

// Plain-text export. The platform's text export has one form, which is the
// one the module asks for: no frames, no empty lines, blank columns
// removed, written as UTF-8 rather than in an OEM code page; so the filter
// has no settings.
class TextExportFilter : public QObject {
    Q_OBJECT

public:
    explicit TextExportFilter(QObject* owner = nullptr);

    // Raises rtl::EInOutError (report::exportToText).
    void exportDocument(const report::Document& document, const QString& path) const;
};

}  // namespace DNmPvaca
