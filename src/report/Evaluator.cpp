/*
 * Turns the names in a memo into fields and declared variables, then into printed text, in three
 * steps. compile() resolves the names once; readValues() takes the current field and variable
 * values into a flat list; evaluate() joins them with the literals and the page, line, date and
 * time. The last two walk the same segments in the same order, and that order alone ties a value
 * to its place. Pictures go a separate way, through a cache kept by field and row.
 */
#include "report/Evaluator.h"

#include <algorithm>

#include "db/Field.h"
#include "report/ReportError.h"
#include "rtl/DateFormat.h"

namespace report {

// Must count the same kinds that readValues() appends for. A text with two literals, a page number
// and two fields counts 2.
std::size_t CompiledText::valueCount() const
{
    return static_cast<std::size_t>(
        std::count_if(segments.cbegin(), segments.cend(), [](const Segment& segment) {
            return segment.source.kind == MemoSegment::Kind::Field ||
                   segment.source.kind == MemoSegment::Kind::Variable;
        }));
}

Evaluator::Evaluator(QList<DataSetBinding> dataSets, QList<ReportVariable> variables,
                     GetValueEvent getValue, rtl::DateTime now)
    : m_dataSets(std::move(dataSets)),
      m_variables(std::move(variables)),
      m_getValue(std::move(getValue)),
      m_now(now)
{
}

const db::DataSet* Evaluator::dataSet(const QString& name, const QString& objectName) const
{
    for (const DataSetBinding& binding : m_dataSets) {
        if (binding.name.compare(name, Qt::CaseInsensitive) != 0) {
            continue;
        }
        // The QPointer turns null when its dataset is destroyed; leaving the loop then gives the
        // same error as a name that was not bound.
        if (!binding.dataSet) {
            break;
        }
        if (!binding.dataSet->active()) {
            throw ETemplateError(QStringLiteral("El conjunto de datos '%1' de %2 no está abierto")
                                     .arg(name, objectName));
        }
        return binding.dataSet;
    }
    throw ETemplateError(
        QStringLiteral("El conjunto de datos '%1' de %2 no está asignado al reporte")
            .arg(name, objectName));
}

const db::Field* Evaluator::field(const QString& dataSetName, const QString& fieldName,
                                  const QString& objectName) const
{
    // dataSet() throws rather than returning null, so its result can be used directly.
    const db::Field* field = dataSet(dataSetName, objectName)->findField(fieldName);
    if (!field) {
        throw ETemplateError(QStringLiteral("El campo '%1' de %2 no existe en '%3'")
                                 .arg(fieldName, objectName, dataSetName));
    }
    return field;
}

// The result holds bare pointers to fields, so it is usable only while their datasets keep those
// fields.
CompiledText Evaluator::compile(const QString& text, const QString& objectName) const
{
    CompiledText compiled;
    for (MemoSegment& segment : parseMemoText(text, objectName)) {
        CompiledText::Segment resolved{segment};
        if (segment.kind == MemoSegment::Kind::Field) {
            resolved.field = field(segment.text, segment.field, objectName);
        } else if (segment.kind == MemoSegment::Kind::Variable) {
            const auto declared = std::find_if(
                m_variables.cbegin(), m_variables.cend(), [&](const ReportVariable& variable) {
                    return variable.name.compare(segment.text, Qt::CaseInsensitive) == 0;
                });
            if (declared == m_variables.cend()) {
                throw ETemplateError(
                    QStringLiteral("La variable '%1' de %2 no está declarada en el reporte")
                        .arg(segment.text, objectName));
            }
            // The declared spelling is kept, not the memo's, so a value event can compare names
            // exactly even where a memo writes them in another case.
            resolved.variable = declared->name;
        }
        compiled.segments.append(std::move(resolved));
    }
    return compiled;
}

void Evaluator::readValues(const CompiledText& text, const PrintPosition& position,
                           std::vector<PrintedValue>& values) const
{
    for (const CompiledText::Segment& segment : text.segments) {
        if (segment.source.kind == MemoSegment::Kind::Field) {
            values.emplace_back(fieldText(*segment.field, position));
        } else if (segment.source.kind == MemoSegment::Kind::Variable) {
            // A new Empty value for each variable, so nothing carries over from the one before.
            // Without a handler, or when the handler sets nothing, the variable prints as "".
            rtl::Variant value;
            if (m_getValue) {
                m_getValue(segment.variable, value);
            }
            values.emplace_back(value.isEmptyOrNull() ? QString() : value.toString());
        }
    }
}

// `values` is a reference to the caller's pointer, which ends just past this text's values, so
// that several memos can share one list. The list must still hold valueCount() entries from there,
// all of them strings.
QString Evaluator::evaluate(const CompiledText& text, const PrintPosition& position,
                            const PrintedValue*& values) const
{
    QString printed;
    for (const CompiledText::Segment& segment : text.segments) {
        switch (segment.source.kind) {
            case MemoSegment::Kind::Literal:
                printed += segment.source.text;
                break;
            case MemoSegment::Kind::Field:
            case MemoSegment::Kind::Variable:
                printed += std::get<QString>(*values++);
                break;
            case MemoSegment::Kind::System:
                // Not taken from `values`: the page and line belong to the position, so they are
                // worked out when the text is put together.
                printed += systemText(segment.source.system, position);
                break;
        }
    }
    return printed;
}

QString Evaluator::fieldText(const db::Field& field, const PrintPosition& position) const
{
    // A band walks its dataset by row without moving the cursor, so asString() would give the
    // cursor's row for all lines. Printing row 4 while the cursor is on row 0 must read row 4.
    if (field.dataSet() == position.dataSet) {
        return field.asStringAt(position.row);
    }
    return field.asString();
}

QString Evaluator::systemText(SystemValue value, const PrintPosition& position) const
{
    switch (value) {
        case SystemValue::Page:
            return QString::number(position.page);
        case SystemValue::Line:
            return QString::number(position.line);
        case SystemValue::Date:
            // The moment is fixed at construction, so the pages of one report agree on date and
            // time however long printing takes.
            return rtl::DateToStr(m_now);
        case SystemValue::Time:
            return rtl::FormatDateTime(QStringLiteral("tt"), m_now);
    }
    return {};
}

QImage Evaluator::picture(const db::Field& field, const PrintPosition& position) const
{
    // The key uses the row really read, so a logo from a dataset outside the band is found again
    // on later lines while that dataset's cursor stays put.
    const int row =
        field.dataSet() == position.dataSet ? position.row : field.dataSet()->currentPosition();
    const QPair<const db::Field*, int> key(&field, row);
    if (const auto cached = m_pictures.constFind(key); cached != m_pictures.cend()) {
        return *cached;
    }
    // A negative row means there is no record to read; it gives a null image instead of reaching
    // valueAt().
    const rtl::Variant value = row < 0 ? rtl::Variant::Null() : field.valueAt(row);
    QImage image;
    if (!value.isEmptyOrNull()) {
        image.loadFromData(value.toByteArray());
    }
    // Null images are stored too, so an empty or unreadable blob is not read again for the same
    // row.
    m_pictures.insert(key, image);
    return image;
}

}  // namespace report
