// The calendar as a PDF: what a vacation costs the file and what a reader
// of the file still finds in it.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QtEndian>

#include "ReportTestSupport.h"
#include "report/CalendarItems.h"
#include "report/CalendarLayout.h"
#include "report/PdfExport.h"

namespace {

using namespace Qt::StringLiterals;
using report::CalendarData;

QDate jan(int day)
{
    return {2027, 1, day};
}

// January 2027 for Ana, away `days` days from Monday the 4th, and Luis,
// away on the 28th, on a sheet of its own.
report::Document calendar(int days)
{
    const CalendarData data{
        jan(1),
        jan(31),
        {{u"Grupo 1"_s,
          {{u"CC 1"_s, {{u"Ana"_s, {{jan(4), jan(3 + days)}}}, {u"Luis"_s, {{jan(28), jan(28)}}}}}},
          {}}}};
    const std::vector<report::CalendarSheet> sheets =
        report::layOutCalendar(data, {.body = {500.0, 140.0}});
    report::DocumentPage page;
    report::CalendarItems().place(sheets.at(0), {10.0, 10.0}, page);
    return report::Document(u"Calendario"_s, {150.0, 50.0}, {}, {page});
}

// The text objects of the file's page contents, which are the streams with
// fonts set in them.
qsizetype textObjects(const QByteArray& pdf)
{
    qsizetype count = 0;
    for (qsizetype start = pdf.indexOf("stream\n"); start >= 0;) {
        start += 7;
        const qsizetype end = pdf.indexOf("endstream", start);
        const QByteArray stream = pdf.mid(start, end - start);
        if (stream.startsWith('\x78')) {  // zlib's header: a compressed stream
            // qUncompress takes the size to expect first, as a hint it grows.
            QByteArray packed(4, '\0');
            qToBigEndian(static_cast<quint32>(16 * stream.size()), packed.data());
            const QByteArray content = qUncompress(packed + stream);
            if (content.contains(" Tf ")) {
                count += content.count("\nBT\n");
            }
        }
        start = pdf.indexOf("stream\n", end + 9);
    }
    return count;
}

// The day marks pdftotext reads on the line of `name`.
qsizetype marksOf(const QString& name, const QByteArray& pdf)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(u"calendario.pdf"_s));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(pdf) == pdf.size());
    file.close();
    const QString text =
        reporttest::runTool(u"pdftotext"_s, {u"-layout"_s, file.fileName(), u"-"_s});
    for (const QString& line : text.split(u'\n')) {
        if (line.trimmed().startsWith(name))
            return line.count(u'V');
    }
    return -1;
}

TEST(CalendarPdf, AVacationsDaysCostNoTextObjectOfTheirOwnAndEachShowsItsMark)
{
    const QByteArray shortOne = report::pdfBytes(calendar(2));
    const QByteArray longOne = report::pdfBytes(calendar(20));
    EXPECT_GT(textObjects(shortOne), 0);
    EXPECT_EQ(textObjects(longOne), textObjects(shortOne));
    EXPECT_EQ(marksOf(u"Ana"_s, shortOne), 2);
    EXPECT_EQ(marksOf(u"Ana"_s, longOne), 20);
    EXPECT_EQ(marksOf(u"Luis"_s, longOne), 1);
}

}  // namespace
