#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>

#include <functional>
#include <variant>
#include <vector>

#include "db/DataSet.h"
#include "report/MemoText.h"
#include "report/Template.h"
#include "rtl/DateTime.h"
#include "rtl/Variant.h"

namespace db {
class Field;
}

namespace report {

// Called for every report variable an expression prints; sets `value`, which
// arrives Empty. Names are spelled as the template declares them.
using GetValueEvent = std::function<void(const QString& name, rtl::Variant& value)>;

// A report dataset name bound to a dataset (not owned).
struct DataSetBinding {
    QString name;
    QPointer<db::DataSet> dataSet;
};

// Where a band is being printed: the page, and inside a data band its
// dataset, the visible row (from 0) and the line number (row + 1).
struct PrintPosition {
    int page = 1;
    const db::DataSet* dataSet = nullptr;
    int row = -1;
    int line = 0;
};

// What a field or variable of a memo prints, or what a picture shows, read
// once from the data and the value event, so that a page can be laid out
// again without reading them.
using PrintedValue = std::variant<QString, QImage>;

// A memo's text with its names resolved.
struct CompiledText {
    struct Segment {
        MemoSegment source;
        const db::Field* field = nullptr;  // Field segments
        QString variable;                  // Variable segments: the declared name
    };
    QList<Segment> segments;

    // How many values Evaluator::readValues() reads for it.
    std::size_t valueCount() const;
};

// Resolves the names a template uses against the bound datasets and the
// declared variables, and gives expressions their values while printing.
// Datasets are read without moving their cursors.
class Evaluator {
public:
    Evaluator(QList<DataSetBinding> dataSets, QList<ReportVariable> variables,
              GetValueEvent getValue, rtl::DateTime now);

    // Raise ETemplateError naming `objectName` for a dataset that is not
    // bound (or was destroyed) or not open, a field it lacks, or an
    // undeclared variable. Names compare without regard to case.
    const db::DataSet* dataSet(const QString& name, const QString& objectName) const;
    const db::Field* field(const QString& dataSetName, const QString& fieldName,
                           const QString& objectName) const;
    CompiledText compile(const QString& text, const QString& objectName) const;

    // What the text's fields and variables print, appended to `values` in
    // the text's order: dataset fields read at the position's row when they
    // belong to its dataset, else at their dataset's current row; Null
    // values print as "". Raises what the value event raises.
    void readValues(const CompiledText& text, const PrintPosition& position,
                    std::vector<PrintedValue>& values) const;
    // The printed text, its fields and variables taken in order from
    // `values` as readValues() gave them (`values` is moved past them), its
    // page, line, date and time from the position and the moment.
    QString evaluate(const CompiledText& text, const PrintPosition& position,
                     const PrintedValue*& values) const;
    // The picture in a blob field; a null image when the field is empty or
    // holds no image Qt can read. Each distinct row is decoded once.
    QImage picture(const db::Field& field, const PrintPosition& position) const;

private:
    QString fieldText(const db::Field& field, const PrintPosition& position) const;
    QString systemText(SystemValue value, const PrintPosition& position) const;

    QList<DataSetBinding> m_dataSets;
    QList<ReportVariable> m_variables;
    GetValueEvent m_getValue;
    rtl::DateTime m_now;
    mutable QHash<QPair<const db::Field*, int>, QImage> m_pictures;
};

}  // namespace report
