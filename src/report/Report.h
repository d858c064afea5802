#pragma once

#include <QList>
#include <QRectF>

#include <QString>
#include <functional>

#include "report/Document.h"
#include "report/Evaluator.h"
#include "report/Template.h"
#include "rtl/DateTime.h"

namespace db {
class DataSet;
}

namespace report {

// A report: a template, the datasets its bands and expressions name, and the
// value event of its variables. Preparing lays the template out over the
// data as it stands into a Document, which the exports, the printer and the
// preview then use; the report itself keeps no pages.
class Report {
public:
    Report() = default;
    explicit Report(ReportTemplate reportTemplate);

    const ReportTemplate& reportTemplate() const { return m_template; }
    void setReportTemplate(ReportTemplate reportTemplate);

    // Binds the report dataset `name` (compared without regard to case) to
    // `dataSet`, not owned; a dataset destroyed later counts as unbound.
    // Null unbinds.
    void setDataSet(const QString& name, db::DataSet* dataSet);

    // The value event (see GetValueEvent); without one, variables print "".
    GetValueEvent onGetValue;

    // Lays out every page of the template; `now` is what [DATE] and [TIME]
    // print. Datasets are read without moving their cursors. Raises
    // ETemplateError for a template that does not resolve against the data
    // (unbound or closed datasets, unknown fields or variables, malformed
    // expressions or conditions, pages of different paper) and whatever the
    // value event raises.
    Document prepare(rtl::DateTime now = rtl::Now()) const;

    // What lays out a body of its own on a sheet: the sheet's index (from
    // 0), the body's area in page pixels, the sheet to append items to.
    using SheetBody = std::function<void(int index, const QRectF& area, DocumentPage& sheet)>;

    // For reports whose body is not made of data bands (a chart, a grid):
    // the area that the first page's header and footer leave on sheet
    // `pageNumber`, and a document of `pageCount` sheets, each with that
    // header and footer (see SheetFrame) around what `body` places. Raise
    // what prepare() raises for the header and footer.
    QRectF bodyArea(int pageNumber = 1, rtl::DateTime now = rtl::Now()) const;
    Document prepareSheets(int pageCount, const SheetBody& body,
                           rtl::DateTime now = rtl::Now()) const;

private:
    const PageTemplate& firstPage() const;

    ReportTemplate m_template;
    QList<DataSetBinding> m_dataSets;
};

}  // namespace report
