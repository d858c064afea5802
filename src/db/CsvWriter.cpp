#include "db/CsvWriter.h"

#include <QStringList>

#include <utility>

#include "db/DataSet.h"
#include "db/Field.h"
#include "rtl/DateTime.h"
#include "rtl/FormatSettings.h"
#include "rtl/NumberFormat.h"

using namespace Qt::Literals::StringLiterals;

namespace db {

namespace {

// A spreadsheet reads a cell that begins with one of these as a formula (or
// drops the blank); the apostrophe marks it as text there. A text that
// begins with an apostrophe gets one too, so that reading strips exactly
// what writing added.
bool needsTextMark(const QString& text)
{
    static const QString starters = u"=+-@\t\r'"_s;
    return !text.isEmpty() && starters.contains(text.front());
}

QString quoted(const QString& cell)
{
    const bool needs = cell.contains(u',') || cell.contains(u'"') || cell.contains(u'\n') ||
                       cell.contains(u'\r') ||
                       (!cell.isEmpty() && (cell.front().isSpace() || cell.back().isSpace()));
    if (!needs)
        return cell;
    QString text = cell;
    text.replace(u"\""_s, u"\"\""_s);
    return u'"' + text + u'"';
}

}  // namespace

QString csvCell(const Field& field, const rtl::Variant& value)
{
    if (value.isEmptyOrNull())
        return {};
    const FieldType type = field.dataType();
    if (isDateType(type))
        return csvDate(value.toDate());
    if (isIntegerType(type))
        return QString::number(value.toInt64());
    if (isFloatType(type))
        return csvNumber(value.toDouble());
    if (type == FieldType::Boolean)
        return value.toBool() ? u"true"_s : u"false"_s;
    const QString text = value.toString();
    return needsTextMark(text) ? u'\'' + text : text;
}

QString csvDate(rtl::DateTime value)
{
    const rtl::DateParts day = rtl::DecodeDate(value);
    QString text = u"%1-%2-%3"_s.arg(day.year, 4, 10, QChar(u'0'))
                       .arg(day.month, 2, 10, QChar(u'0'))
                       .arg(day.day, 2, 10, QChar(u'0'));
    const rtl::TimeParts time = rtl::DecodeTime(value);
    if (time.hour != 0 || time.minute != 0 || time.second != 0 || time.ms != 0) {
        text += u" %1:%2:%3"_s.arg(time.hour, 2, 10, QChar(u'0'))
                    .arg(time.minute, 2, 10, QChar(u'0'))
                    .arg(time.second, 2, 10, QChar(u'0'));
    }
    return text;
}

// The grid's digits (15 significant, trailing zeros dropped) with the
// decimal point the file's readers expect: a sum such as 0.5999999999999996
// is written 0.6, as the clerk saw it.
QString csvNumber(double value)
{
    static const rtl::FormatSettings cNotation = [] {
        rtl::FormatSettings settings;
        settings.decimalSeparator = u'.';
        return settings;
    }();
    return rtl::FloatToStr(value, cNotation);
}

QString csvText(const QString& cell)
{
    return cell.size() > 1 && cell.front() == u'\'' && needsTextMark(cell.mid(1)) ? cell.mid(1)
                                                                                  : cell;
}

namespace {

// Lines gathered as UTF-8 and handed on in pieces of kCsvPieceBytes.
class CsvLines {
public:
    CsvLines(QList<const Field*> fields, CsvSink sink)
        : m_fields(std::move(fields)), m_sink(std::move(sink))
    {
        for (const Field* field : m_fields)
            m_cells << quoted(field->fieldName());
        addLine();
    }

    void addRow(int position)
    {
        for (const Field* field : m_fields)
            m_cells << quoted(csvCell(*field, field->valueAt(position)));
        addLine();
    }

    void finish()
    {
        if (!m_pending.isEmpty())
            m_sink(m_pending);
        m_pending.clear();
    }

private:
    // A line is converted with its end, so that the pieces join into the
    // bytes of the whole text converted at once.
    void addLine()
    {
        m_pending += (m_cells.join(u',') + u'\n').toUtf8();
        m_cells.clear();
        if (m_pending.size() >= kCsvPieceBytes) {
            m_sink(m_pending);
            m_pending.clear();
        }
    }

    QList<const Field*> m_fields;
    CsvSink m_sink;
    QStringList m_cells;
    QByteArray m_pending;
};

// A sink that gathers the pieces into `bytes`.
CsvSink appendingTo(QByteArray& bytes)
{
    return [&bytes](const QByteArray& piece) { bytes += piece; };
}

}  // namespace

QByteArray rowsCsv(const QList<const Field*>& fields, const QList<int>& positions)
{
    QByteArray bytes;
    CsvLines lines(fields, appendingTo(bytes));
    for (int position : positions)
        lines.addRow(position);
    lines.finish();
    return bytes;
}

void writeDataSetCsv(const DataSet& dataSet, const CsvSink& sink)
{
    CsvLines lines({dataSet.fields().cbegin(), dataSet.fields().cend()}, sink);
    const int rows = dataSet.active() ? dataSet.visibleRowCount() : 0;
    for (int position = 0; position < rows; ++position)
        lines.addRow(position);
    lines.finish();
}

QByteArray dataSetCsv(const DataSet& dataSet)
{
    QByteArray bytes;
    writeDataSetCsv(dataSet, appendingTo(bytes));
    return bytes;
}

}  // namespace db
