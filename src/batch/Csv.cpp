/*
 * Reads a comma-separated file into a header and rows of equal width. readCsv() takes the bytes
 * from readBounded(), decodes them as a whole and gives the text line by line to splitCsvLine(),
 * adding further lines while a quote is open. Whatever does not fit raises an exception naming the
 * file, so a caller gets a complete table or none.
 */
#include "batch/Csv.h"

#include <QFile>
#include <QStringDecoder>

#include "rtl/Exception.h"

using namespace Qt::Literals::StringLiterals;

namespace batch {

namespace {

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
    // Carries over from piece to piece, so a line that crosses a 64 KiB read is still measured
    // whole.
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
        // Checked before the piece is added, so the buffer does not grow past the bound; a file of
        // exactly 64 MiB passes.
        if (bytes.size() + piece.size() > kMaxCsvFileBytes) {
            throw rtl::Exception(
                u"El archivo %1 pasa de %2 MiB"_s.arg(path).arg(kMaxCsvFileBytes / (1024 * 1024)));
        }
        bytes += piece;
    }
    // An empty read means either the end or a failure, and only the error state tells them apart.
    if (file.error() != QFileDevice::NoError) {
        throw rtl::Exception(u"No se puede leer el archivo %1: %2"_s.arg(path, file.errorString()));
    }
    return bytes;
}

}  // namespace

// If two header cells have the same name, the first one wins.
int CsvTable::column(const QString& name) const
{
    for (int i = 0; i < header.size(); ++i) {
        if (header[i].trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Scans once, with one flag for being inside quotes, where commas are plain text. For example,
// a,"b ""c""", gives three cells: a, then b "c", then an empty one.
bool splitCsvLine(const QString& line, QStringList& cells)
{
    cells.clear();
    QString cell;
    bool inQuotes = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (inQuotes) {
            if (c == u'"') {
                // A doubled quote stands for one quote character; the extra step skips its second
                // half, which would otherwise close the cell.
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
    // The last cell has no comma after it, so n separating commas give n + 1 cells and an empty
    // line gives one empty cell.
    cells << cell;
    return !inQuotes;
}

CsvTable readCsv(const QString& path)
{
    const QByteArray bytes = readBounded(path);
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        throw rtl::Exception(u"El archivo %1 no está en UTF-8"_s.arg(path));
    // Left in place, the mark would become part of the first column's name and column() would not
    // find it.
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
        // Empty means a new record starts here: text held back for an open quote contains at least
        // that quote.
        if (pending.isEmpty())
            startLine = lineNumber;
        else
            pending += u'\n';
        pending += line;
        QStringList cells;
        if (!splitCsvLine(pending, cells)) {
            // No line is left that could close the quote, so the error names the line where the
            // record began.
            if (i + 1 == lines.size()) {
                throw rtl::Exception(
                    u"El archivo %1 deja una comilla abierta en la línea %2"_s.arg(path).arg(
                        startLine));
            }
            continue;
        }
        // Taken before pending is cleared. Lines of blanks are skipped, but a lone comma or ""
        // counts as a record.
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
