#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "db/CsvWriter.h"

// Comma-separated files of the batch command: UTF-8, lines ending in "\n", a
// field in double quotes when it holds a comma, a quote, a line break or
// blanks at its ends (a quote inside written twice). They are written as the
// vacation form exports its grid, by the dataset layer's writer.
namespace batch {

using db::csvCell;
using db::csvDate;
using db::csvNumber;
using db::csvText;
using db::writeDataSetCsv;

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
CsvTable readCsv(const QString& path);

// The text of one CSV line (no line end) parsed into cells; the same rules.
// Answers false when a quote is left open.
bool splitCsvLine(const QString& line, QStringList& cells);

}  // namespace batch
