#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "rtl/Variant.h"

namespace db {
class DataSet;
class Field;
}  // namespace db

// Comma-separated files of the batch command: UTF-8, lines ending in "\n", a
// field in double quotes when it holds a comma, a quote, a line break or
// blanks at its ends (a quote inside written twice).
namespace batch {

// A field's value as a cell: dates YYYY-MM-DD, with " HH:MM:SS" when there
// is a time of day; numbers in C notation without grouping, floats with the
// grid's 15 significant digits; texts as they are, but one that begins with
// =, +, -, @, a tab, a carriage return or an apostrophe gets an apostrophe
// before it, so that a spreadsheet does not run it as a formula; null empty.
QString CsvCell(const db::Field& field, const rtl::Variant& value);

// A text cell as read back: without the apostrophe CsvCell put before it.
QString CsvText(const QString& cell);

// A float as CsvCell writes it.
QString CsvNumber(double value);

// The dataset's visible rows in its order, from its first, with a header of
// its field names in field order. The cursor does not move.
QByteArray DataSetCsv(const db::DataSet& dataSet);

// A file read as a header and rows, every row as wide as the header.
struct CsvTable {
    QStringList header;
    QList<QStringList> rows;
    QList<int> rowLines;  // the line of the file each row starts on

    // The column of `name` (letter case ignored), or -1.
    int column(const QString& name) const;
};

// The bounds of a file read: a clerk's selection of rows is far smaller;
// anything larger is another kind of file, or a device without end.
inline constexpr qsizetype kMaxCsvFileBytes = 64 * 1024 * 1024;
inline constexpr qsizetype kMaxCsvLineBytes = 64 * 1024;

// Reads `path`. Raises rtl::Exception, naming the file, when it cannot be
// read, is longer than kMaxCsvFileBytes, has a line (without its end) longer
// than kMaxCsvLineBytes, is not UTF-8, has no header, or has a row that is
// not as wide as the header or leaves a quote open (with its line number).
CsvTable ReadCsv(const QString& path);

// The text of one CSV line (no line end) parsed into cells; the same rules.
// Answers false when a quote is left open.
bool SplitCsvLine(const QString& line, QStringList& cells);

}  // namespace batch
