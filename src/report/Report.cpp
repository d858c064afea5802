/*
 * Joins a template with its bound datasets and turns them into a Document. Each layout call builds
 * its own Evaluator from the current bindings, variables and value event, so changes made between
 * calls take effect on the next one. prepare() leaves the bands to paginate(), while
 * prepareSheets() uses a SheetFrame and lets the caller fill the body.
 */
#include "report/Report.h"

#include "report/Paginator.h"
#include "report/ReportError.h"

#include <algorithm>

namespace report {

Report::Report(ReportTemplate reportTemplate) : m_template(std::move(reportTemplate)) {}

void Report::setReportTemplate(ReportTemplate reportTemplate)
{
    m_template = std::move(reportTemplate);
}

void Report::setDataSet(const QString& name, db::DataSet* dataSet)
{
    // The old binding goes first, so a name has at most one, whatever its case, and null needs no
    // step of its own.
    m_dataSets.removeIf([&](const DataSetBinding& binding) {
        return binding.name.compare(name, Qt::CaseInsensitive) == 0;
    });
    if (dataSet) {
        m_dataSets.append({name, dataSet});
    }
}

const PageTemplate& Report::firstPage() const
{
    if (m_template.pages.empty()) {
        throw ETemplateError(QStringLiteral("El reporte %1 no tiene páginas").arg(m_template.name));
    }
    return m_template.pages.front();
}

QRectF Report::bodyArea(int pageNumber, rtl::DateTime now) const
{
    const Evaluator evaluator(m_dataSets, m_template.variables, onGetValue, now);
    return SheetFrame(firstPage(), evaluator).bodyArea(pageNumber);
}

Document Report::prepareSheets(int pageCount, const SheetBody& body, rtl::DateTime now) const
{
    const PageTemplate& first = firstPage();
    const Evaluator evaluator(m_dataSets, m_template.variables, onGetValue, now);
    const SheetFrame frame(first, evaluator);
    // A negative count gives a document without sheets instead of a huge vector size.
    std::vector<DocumentPage> pages(static_cast<std::size_t>(std::max(pageCount, 0)));
    for (int i = 0; i < pageCount; ++i) {
        // Page numbers start at 1 and body indexes at 0: the first sheet is page 1, body 0.
        frame.frame(i + 1, pages[static_cast<std::size_t>(i)],
                    [&](const QRectF& area, DocumentPage& sheet) { body(i, area, sheet); });
    }
    return Document(m_template.title, first.paperSize, first.margins, std::move(pages));
}

Document Report::prepare(rtl::DateTime now) const
{
    const PageTemplate& first = firstPage();
    // The Document takes a single paper size and set of margins, those of the first page, so a
    // page that differs cannot be represented.
    for (const PageTemplate& page : m_template.pages) {
        if (page.paperSize != first.paperSize || page.margins != first.margins) {
            throw ETemplateError(
                QStringLiteral("La página %1 no tiene el papel y los márgenes de %2")
                    .arg(page.name, first.name));
        }
    }
    return Document(
        m_template.title, first.paperSize, first.margins,
        paginate(m_template.pages, Evaluator(m_dataSets, m_template.variables, onGetValue, now)));
}

}  // namespace report
