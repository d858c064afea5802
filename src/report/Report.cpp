#include "report/Report.h"

#include "report/Paginator.h"
#include "report/ReportError.h"

namespace report {

Report::Report(ReportTemplate reportTemplate) : m_template(std::move(reportTemplate)) {}

void Report::setReportTemplate(ReportTemplate reportTemplate)
{
    m_template = std::move(reportTemplate);
}

void Report::setDataSet(const QString& name, db::DataSet* dataSet)
{
    m_dataSets.removeIf([&](const DataSetBinding& binding) {
        return binding.name.compare(name, Qt::CaseInsensitive) == 0;
    });
    if (dataSet) {
        m_dataSets.append({name, dataSet});
    }
}

Document Report::prepare(rtl::DateTime now) const
{
    if (m_template.pages.empty()) {
        throw ETemplateError(QStringLiteral("El reporte %1 no tiene páginas").arg(m_template.name));
    }
    const PageTemplate& first = m_template.pages.front();
    for (const PageTemplate& page : m_template.pages) {
        if (page.paperSize != first.paperSize || page.margins != first.margins) {
            throw ETemplateError(
                QStringLiteral("La página %1 no tiene el papel y los márgenes de %2")
                    .arg(page.name, first.name));
        }
    }
    const Evaluator evaluator(m_dataSets, m_template.variables, onGetValue, now);
    std::vector<DocumentPage> pages;
    for (const PageTemplate& page : m_template.pages) {
        paginate(page, evaluator, pages);
    }
    return Document(m_template.title, first.paperSize, first.margins, std::move(pages));
}

}  // namespace report
