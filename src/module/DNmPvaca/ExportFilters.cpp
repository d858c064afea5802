/*
 * Hands a report document to the platform's PDF or text export, the PDF one with the author and
 * subject kept in the filter.
 */
#include "module/DNmPvaca/ExportFilters.h"

#include "report/TextExport.h"

namespace DNmPvaca {

// Both texts start from the defaults of PdfOptions, so a filter nobody has set exports with those.
PdfExportFilter::PdfExportFilter(QObject* owner)
    : QObject(owner), m_author(report::PdfOptions{}.author), m_subject(report::PdfOptions{}.subject)
{
}

report::PdfOptions PdfExportFilter::options() const
{
    report::PdfOptions options;
    options.author = m_author;
    options.subject = m_subject;
    return options;
}

void PdfExportFilter::exportDocument(const report::Document& document, const QString& path) const
{
    report::exportToPdf(document, path, options());
}

TextExportFilter::TextExportFilter(QObject* owner) : QObject(owner) {}

void TextExportFilter::exportDocument(const report::Document& document, const QString& path) const
{
    report::exportToText(document, path);
}

}  // namespace DNmPvaca
