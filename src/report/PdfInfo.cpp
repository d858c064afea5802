/*
 * Builds the text of a PDF incremental update out of the trailer of the file it extends.
 * documentInfoUpdate() takes the object count, the root object and the last cross-reference offset
 * from there, then writes a new information object, a table for it and a trailer linked to the old
 * one. Its offsets count from the start of the whole file, so the result fits only directly after
 * exactly `pdfSize` bytes.
 */
#include "report/PdfInfo.h"

#include <QList>
#include <QPair>
#include <QRegularExpression>

namespace report {

namespace {

// A PDF text string: UTF-16 big-endian with its byte order mark, in hex, so
// that no character needs escaping.
QByteArray textString(const QString& text)
{
    // "A" becomes <FEFF0041>; a character beyond 16 bits comes as its two surrogates.
    QByteArray utf16("\xFE\xFF", 2);
    for (QChar c : text) {
        utf16.append(static_cast<char>(c.unicode() >> 8));
        utf16.append(static_cast<char>(c.unicode() & 0xFF));
    }
    return '<' + utf16.toHex().toUpper() + '>';
}

QByteArray number(qint64 value)
{
    return QByteArray::number(value);
}

}  // namespace

QByteArray documentInfoUpdate(const QByteArray& tail, qint64 pdfSize, const PdfDocumentInfo& info)
{
    static const QRegularExpression startXref(QStringLiteral(R"(startxref\s+(\d+)\s+%%EOF\s*$)"));
    static const QRegularExpression size(QStringLiteral(R"(/Size\s+(\d+))"));
    static const QRegularExpression root(QStringLiteral(R"(/Root\s+(\d+\s+\d+)\s+R)"));
    const qsizetype trailerAt = tail.lastIndexOf("trailer");
    if (trailerAt < 0) {
        return {};
    }
    const QString trailer = QString::fromLatin1(tail.mid(trailerAt));
    const QRegularExpressionMatch xrefMatch = startXref.match(trailer);
    const QRegularExpressionMatch sizeMatch = size.match(trailer);
    const QRegularExpressionMatch rootMatch = root.match(trailer);
    if (!xrefMatch.hasMatch() || !sizeMatch.hasMatch() || !rootMatch.hasMatch()) {
        return {};
    }
    // /Size is one more than the highest object number, so it is the first free one: with /Size 12
    // the new object is 12 and the new /Size 13.
    const qint64 object = sizeMatch.captured(1).toLongLong();

    const QList<QPair<QByteArray, QString>> entries{
        {"Title", info.title},
        {"Author", info.author},
        {"Subject", info.subject},
        {"Creator", info.creator},
        {"Producer", QStringLiteral("Qt %1").arg(QString::fromLatin1(qVersion()))}};
    // The added line break is part of the update, so the offsets below count it.
    QByteArray update = tail.endsWith('\n') ? QByteArray() : QByteArray("\n");
    const qint64 objectAt = pdfSize + update.size();
    update += number(object) + " 0 obj\n<<\n";
    for (const auto& [key, value] : entries) {
        if (!value.isEmpty()) {
            update += '/' + key + ' ' + textString(value) + '\n';
        }
    }
    update += "/CreationDate (D:" +
              info.created.toUTC().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() +
              "Z)\n>>\nendobj\n";
    const qint64 xrefAt = pdfSize + update.size();
    // Readers find entries by position, so each must be exactly 20 bytes: offset 5321 gives
    // "0000005321 00000 n " and the line break.
    update += "xref\n" + number(object) + " 1\n" +
              QByteArray::number(objectAt).rightJustified(10, '0') + " 00000 n \n";
    update += "trailer\n<<\n/Size " + number(object + 1) + "\n/Root " +
              rootMatch.captured(1).toLatin1() + " R\n/Info " + number(object) + " 0 R\n/Prev " +
              xrefMatch.captured(1).toLatin1() + "\n>>\nstartxref\n" + number(xrefAt) + "\n%%EOF\n";
    return update;
}

}  // namespace report
