#include "batch/Csv.h"

#include <QFile>
#include <QStringDecoder>

#include "db/DataSet.h"
#include "db/Field.h"
#include "rtl/DateTime.h"
#include "rtl/Exception.h"
#include "rtl/NumberFormat.h"

using namespace Qt::Literals::StringLiterals;

namespace batch {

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

QString isoDate(rtl::DateTime value)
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

// The bytes of `path`, within the bounds.
QByteArray readBounded(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw rtl::Exception(u"No se puede leer el archivo %1: %2"_s.arg(path, file.errorString()));
    }
    // Read in pieces and measured as it comes, so that a device without end
    // (/dev/zero, a FIFO that never closes) is refused at its first long
    // line instead of filling the memory.
    constexpr qint64 kPieceBytes = 64 * 1024;
    QByteArray bytes;
    int lineNumber = 1;
    qsizetype lineBytes = 0;
    for (;;) {
        const QByteArray piece = file.read(kPieceBytes);
        if (piece.isEmpty())
            break;
        for (const char c : piece) {
            if (c == '\n') {
                ++lineNumber;
                lineBytes = 0;
            } else if (++lineBytes > kMaxCsvLineBytes) {
                throw rtl::Exception(
                    u"El archivo %1 tiene una línea de más de %2 KiB (línea %3)"_s.arg(path)
                        .arg(kMaxCsvLineBytes / 1024)
                        .arg(lineNumber));
            }
        }
        if (bytes.size() + piece.size() > kMaxCsvFileBytes) {
            throw rtl::Exception(
                u"El archivo %1 pasa de %2 MiB"_s.arg(path).arg(kMaxCsvFileBytes / (1024 * 1024)));
        }
        bytes += piece;
    }
    if (file.error() != QFileDevice::NoError) {
        throw rtl::Exception(u"No se puede leer el archivo %1: %2"_s.arg(path, file.errorString()));
    }
    return bytes;
}

}  // namespace

QString CsvCell(const db::Field& field, const rtl::Variant& value)
{
    if (value.isEmptyOrNull())
        return {};
    const db::FieldType type = field.dataType();
    if (db::IsDateType(type))
        return isoDate(value.toDate());
    if (db::IsIntegerType(type))
        return QString::number(value.toInt64());
    if (db::IsFloatType(type))
        return CsvNumber(value.toDouble());
    if (type == db::FieldType::Boolean)
        return value.toBool() ? u"true"_s : u"false"_s;
    const QString text = value.toString();
    return needsTextMark(text) ? u'\'' + text : text;
}

// The grid's digits (15 significant, trailing zeros dropped) with the
// decimal point the file's readers expect: a sum such as 0.5999999999999996
// is written 0.6, as the clerk saw it.
QString CsvNumber(double value)
{
    static const rtl::FormatSettings cNotation = [] {
        rtl::FormatSettings settings;
        settings.decimalSeparator = u'.';
        return settings;
    }();
    return rtl::FloatToStr(value, cNotation);
}

QString CsvText(const QString& cell)
{
    return cell.size() > 1 && cell.front() == u'\'' && needsTextMark(cell.mid(1)) ? cell.mid(1)
                                                                                  : cell;
}

QByteArray DataSetCsv(const db::DataSet& dataSet)
{
    QString text;
    QStringList cells;
    for (const db::Field* field : dataSet.fields())
        cells << quoted(field->fieldName());
    text += cells.join(u',') + u'\n';
    if (dataSet.active()) {
        const int rows = dataSet.visibleRowCount();
        for (int position = 0; position < rows; ++position) {
            cells.clear();
            for (const db::Field* field : dataSet.fields())
                cells << quoted(CsvCell(*field, field->valueAt(position)));
            text += cells.join(u',') + u'\n';
        }
    }
    return text.toUtf8();
}

int CsvTable::column(const QString& name) const
{
    for (int i = 0; i < header.size(); ++i) {
        if (header[i].trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool SplitCsvLine(const QString& line, QStringList& cells)
{
    cells.clear();
    QString cell;
    bool inQuotes = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (inQuotes) {
            if (c == u'"') {
                if (i + 1 < line.size() && line[i + 1] == u'"') {
                    cell += u'"';
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                cell += c;
            }
        } else if (c == u'"') {
            inQuotes = true;
        } else if (c == u',') {
            cells << cell;
            cell.clear();
        } else {
            cell += c;
        }
    }
    cells << cell;
    return !inQuotes;
}

CsvTable ReadCsv(const QString& path)
{
    const QByteArray bytes = readBounded(path);
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw rtl::Exception(u"El archivo %1 no está en UTF-8"_s.arg(path));
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);

    // Lines may end in LF or CR LF; a quoted cell may span lines.
    CsvTable table;
    QString pending;
    int lineNumber = 0;
    int startLine = 0;
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        ++lineNumber;
        QString line = lines[i];
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (pending.isEmpty())
            startLine = lineNumber;
        else
            pending += u'\n';
        pending += line;
        QStringList cells;
        if (!SplitCsvLine(pending, cells)) {
            if (i + 1 == lines.size()) {
                throw rtl::Exception(
                    u"El archivo %1 deja una comilla abierta en la línea %2"_s.arg(path).arg(
                        startLine));
            }
            continue;
        }
        const bool blank = pending.trimmed().isEmpty();
        pending.clear();
        if (blank)
            continue;
        if (table.header.isEmpty()) {
            table.header = cells;
            continue;
        }
        if (cells.size() != table.header.size()) {
            throw rtl::Exception(
                u"El archivo %1 tiene %2 columnas en la línea %3 y %4 en el "
                u"encabezado"_s.arg(path)
                    .arg(cells.size())
                    .arg(startLine)
                    .arg(table.header.size()));
        }
        table.rows << cells;
        table.rowLines << startLine;
    }
    if (table.header.isEmpty())
        throw rtl::Exception(u"El archivo %1 no tiene encabezado"_s.arg(path));
    return table;
}

}  // namespace batch
