/*
 * Turns each page's positioned text lines into fixed-width text. The lines are grouped into rows
 * by height, set out at character columns within a row, and the page's shared blank columns are
 * then squeezed out. documentText() joins the pages in memory, while exportToText() writes them
 * one after another; both go through pageText(), so they give the same text.
 */
#include "report/TextExport.h"

#include <QList>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <vector>

#include "report/Document.h"
#include "report/SafeFile.h"

namespace report {

namespace {

// The middle and half height are those of the row's first line and stay fixed, so a row can't
// drift down as lines join it.
struct Row {
    double middle = 0.0;
    double halfHeight = 0.0;
    QList<PageTextLine> lines;
};

// Lines whose middles lie within half a line of each other share a row.
std::vector<Row> rowsOf(QList<PageTextLine> lines)
{
    std::stable_sort(lines.begin(), lines.end(), [](const PageTextLine& a, const PageTextLine& b) {
        return a.rect.center().y() < b.rect.center().y();
    });
    std::vector<Row> rows;
    for (PageTextLine& line : lines) {
        if (line.text.trimmed().isEmpty()) {
            continue;
        }
        const double middle = line.rect.center().y();
        if (rows.empty() || middle - rows.back().middle > rows.back().halfHeight) {
            rows.push_back({middle, line.rect.height() / 2, {}});
        }
        rows.back().lines.append(std::move(line));
    }
    return rows;
}

// Each line's text at its column, never over the text before it.
QString rowText(Row& row)
{
    std::stable_sort(
        row.lines.begin(), row.lines.end(),
        [](const PageTextLine& a, const PageTextLine& b) { return a.rect.left() < b.rect.left(); });
    QString text;
    for (const PageTextLine& line : row.lines) {
        const auto column =
            static_cast<qsizetype>(std::lround(line.rect.left() / kTextColumnWidth));
        // A line at pixel 70 belongs at column 10; if the row already holds 12 characters it
        // starts at 13 instead, which leaves one blank between them.
        const qsizetype at = text.isEmpty() ? column : std::max(column, text.size() + 1);
        text = text.leftJustified(at, u' ') + line.text;
    }
    return text;
}

// Works on the page as a whole, so columns stay aligned between rows: "  ab   c" over "  a    d"
// becomes "ab c" over "a  d".
QStringList withoutBlankColumns(const QStringList& rows)
{
    qsizetype width = 0;
    for (const QString& row : rows) {
        width = std::max(width, row.size());
    }
    std::vector<bool> keep(static_cast<std::size_t>(width), false);
    bool previousBlank = true;  // blank columns at the left edge go entirely
    for (qsizetype column = 0; column < width; ++column) {
        const bool blank = std::all_of(rows.cbegin(), rows.cend(), [&](const QString& row) {
            return column >= row.size() || row[column].isSpace();
        });
        // The first blank column of a run stays and the others go.
        keep[static_cast<std::size_t>(column)] = !blank || !previousBlank;
        previousBlank = blank;
    }
    QStringList narrowed;
    for (const QString& row : rows) {
        QString text;
        for (qsizetype column = 0; column < row.size(); ++column) {
            if (keep[static_cast<std::size_t>(column)]) {
                text += row[column];
            }
        }
        while (!text.isEmpty() && text.back().isSpace()) {
            text.chop(1);
        }
        narrowed.append(text);
    }
    return narrowed;
}

// One page of documentText(), with the form feed that starts it.
QString pageText(const Document& document, int page)
{
    QStringList rows;
    for (Row& row : rowsOf(document.textLines(page))) {
        rows.append(rowText(row));
    }
    QString text;
    if (page > 0) {
        text += u'\f';
    }
    for (const QString& row : withoutBlankColumns(rows)) {
        text += row + u'\n';
    }
    return text;
}

}  // namespace

QString documentText(const Document& document)
{
    QString text;
    for (int page = 0; page < document.pageCount(); ++page) {
        text += pageText(document, page);
    }
    return text;
}

// commit() comes after the last page, so an exception while writing leaves it uncalled.
void exportToText(const Document& document, const QString& path)
{
    AtomicFileWriter file(path);
    for (int page = 0; page < document.pageCount(); ++page) {
        file.write(pageText(document, page).toUtf8());
    }
    file.commit();
}

}  // namespace report
