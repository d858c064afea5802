#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

#include "rtl/Variant.h"

namespace db {

class DataSet;
class Field;

// Comma-separated text as the suite's programs write it: UTF-8, lines ending
// in "\n", a header of field names, a cell in double quotes when it holds a
// comma, a quote, a line break or blanks at its ends (a quote inside written
// twice).

// A field's value as a cell: dates YYYY-MM-DD, with " HH:MM:SS" when there
// is a time of day; numbers in C notation without grouping, floats with the
// grid's 15 significant digits; texts as they are, but one that begins with
// =, +, -, @, a tab, a carriage return or an apostrophe gets an apostrophe
// before it, so that a spreadsheet does not run it as a formula; null empty.
QString csvCell(const Field& field, const rtl::Variant& value);

// A text cell as read back: without the apostrophe csvCell put before it.
QString csvText(const QString& cell);

// A float as csvCell writes it.
QString csvNumber(double value);

// A date (and time of day) as csvCell writes it.
QString csvDate(rtl::DateTime value);

// The rows at the visible positions given, in that order, of `fields` (of
// one dataset), under a header of their names. The cursor does not move.
QByteArray rowsCsv(const QList<const Field*>& fields, const QList<int>& positions);

// The dataset's visible rows in its order, from its first, with a header of
// its field names in field order. The cursor does not move.
QByteArray dataSetCsv(const DataSet& dataSet);

// Receives a file's bytes in order, in pieces of whole lines.
using CsvSink = std::function<void(const QByteArray& piece)>;

// Pieces are handed on once they pass this size (by at most one line).
inline constexpr qsizetype kCsvPieceBytes = 64 * 1024;

// The bytes of dataSetCsv(), handed to `sink` piece by piece, so that a
// large dataset is written without its whole text in memory.
void writeDataSetCsv(const DataSet& dataSet, const CsvSink& sink);

}  // namespace db
