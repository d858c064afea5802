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
// is a time of day; numbers in C notation without grouping, floats in their
// shortest form that reads back exactly; texts as they are; null empty.
QString CsvCell(const db::Field& field, const rtl::Variant& value);

// The dataset's visible rows in its order, from its first, with a header of
// its field names in field order. The cursor does not move.
QByteArray DataSetCsv(const db::DataSet& dataSet);

// A file read as a header and rows, every row as wide as the header.
struct CsvTable {
    QStringList header;
    QList<QStringList> rows;

    // The column of `name` (letter case ignored), or -1.
    int column(const QString& name) const;
};

// Reads `path`. Raises rtl::Exception, naming the file, when it cannot be
// read, is not UTF-8, has no header, or has a row that is not as wide as
// the header or leaves a quote open (with its line number).
CsvTable ReadCsv(const QString& path);

// The text of one CSV line (no line end) parsed into cells; the same rules.
// Answers false when a quote is left open.
bool SplitCsvLine(const QString& line, QStringList& cells);

}  // namespace batch
