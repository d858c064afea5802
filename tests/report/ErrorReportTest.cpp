/*
 * Lays out an error report and checks the result through its outputs: PDF text read back with
 * command-line tools, rendered pixels, plain text, a printed page range, and a saved file that is
 * loaded again. Each test calls the fixture's prepare first, which fills the data sets and the
 * document that the exports and checks then share; files go to a temporary folder of that test.
 * FileSizeLimit makes writes fail on purpose, so the tests can see that a failed export leaves the
 * earlier file as it was.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <csignal>

#include "ReportTestSupport.h"
#include "db/Field.h"
#include "report/DocumentFile.h"
#include "report/PdfExport.h"
#include "report/Printing.h"
#include "report/Report.h"
#include "report/TextExport.h"
#include "rtl/DateTime.h"
#include "rtl/Exception.h"
#include "rtl/FormatSettings.h"

using namespace Qt::StringLiterals;

namespace {

using namespace report;
using reporttest::findLine;
using reporttest::runTool;
using reporttest::textItems;

// Numbers start at 80001 in every list: the first local message is "<b>80001</b>  Local número 1".
// A local and a server list therefore share their codes, and the prefix tells them apart.
QStringList messages(int count, const QString& prefix)
{
    QStringList list;
    for (int i = 1; i <= count; ++i) {
        list.append(u"<b>%1</b>  %2 número %3"_s.arg(80000 + i).arg(prefix).arg(i));
    }
    return list;
}

// The error report over a small fixture: the local list, the server's log
// and one company with its logo, with the variables the library gives it.
class ErrorReportTest : public testing::Test {
protected:
    // Must run before anything that uses m_data or m_document. The report receives raw pointers
    // while m_data owns the data sets, so they have to live as long as the report may be prepared
    // again.
    void prepare(const QStringList& local, const QStringList& server)
    {
        m_data = std::make_unique<reporttest::ErrorReportData>(local, server);
        m_report.setDataSet(u"CdsRptErrores"_s, m_data->local.get());
        m_report.setDataSet(u"QryGnDloge"_s, m_data->server.get());
        m_report.setDataSet(u"QryGnEmpre"_s, m_data->company.get());
        // Stands in for the program's variables. A name that matches none of these leaves `value`
        // as it came.
        m_report.onGetValue = [](const QString& name, rtl::Variant& value) {
            if (name == u"gStCodUsua"_s) {
                value = rtl::Variant(u"ADMIN"_s);
            } else if (name == u"gStNomProg"_s) {
                value = rtl::Variant(u"MNmPvaca"_s);
            } else if (name == u"gStTituloReporte"_s) {
                value = rtl::Variant(u"Reporte de Errores de MNmPvaca"_s);
            } else if (name == u"gStRptDefinicion"_s) {
                value = rtl::Variant(QString());
            }
        };
        // A fixed moment in place of the clock, so the tests can expect "05/03/2024" and
        // "14:07:09" to the letter.
        m_document = m_report.prepare(rtl::EncodeDate(2024, 3, 5) + rtl::EncodeTime(14, 7, 9, 0));
    }

    // Writes to the same path on each call and exports m_document as it stands, so a changed
    // report has to be prepared again first.
    QString writePdf()
    {
        const QString path = m_dir.filePath(u"errores.pdf"_s);
        exportToPdf(m_document, path);
        return path;
    }

    // Pages count from 1. Equal -f and -l limit the output to that page, -layout keeps the printed
    // columns side by side, and "-" sends the text to standard output.
    static QString pdfText(const QString& path, int page)
    {
        return runTool(u"pdftotext"_s, {u"-layout"_s, u"-f"_s, QString::number(page), u"-l"_s,
                                        QString::number(page), path, u"-"_s});
    }

    // Declared first, so the Colombian formats are in force before the report's template is built
    // and until the other members are gone. The expected dates, day before month, depend on it.
    rtl::ScopedFormatSettings m_settings{rtl::FormatSettings::spanishColombia()};
    Report m_report{reporttest::errorReportTemplate()};
    std::unique_ptr<reporttest::ErrorReportData> m_data;
    Document m_document;
    QTemporaryDir m_dir;
};

TEST_F(ErrorReportTest, PdfShowsHeaderLocalThenServerMessagesAndFooterOnEveryPage)
{
    prepare(messages(70, u"Local"_s), messages(3, u"Servidor"_s));
    // With a single page the checks below would not show that header and footer repeat.
    ASSERT_GE(m_document.pageCount(), 2);
    const QString path = writePdf();

    const QString info = runTool(u"pdfinfo"_s, {path});
    EXPECT_TRUE(info.contains(u"Title:           Reporte de Errores de MNmPvaca"_s))
        << info.toStdString();
    EXPECT_TRUE(info.contains(u"Author:          FastReport"_s)) << info.toStdString();
    EXPECT_TRUE(info.contains(u"Subject:         FastReport PDF export"_s)) << info.toStdString();
    EXPECT_TRUE(info.contains(u"Pages:           %1"_s.arg(m_document.pageCount())))
        << info.toStdString();
    // Letter paper: 8.5 x 11 inches at 72 points per inch.
    EXPECT_TRUE(info.contains(u"Page size:       612 x 792 pts (letter)"_s)) << info.toStdString();

    // pdftotext narrows runs of blanks: compare texts with single blanks.
    QString all;
    for (int page = 1; page <= m_document.pageCount(); ++page) {
        SCOPED_TRACE(page);
        const QString text = pdfText(path, page);
        for (const QString& expected :
             {u"EMPRESA DEMO S.A."_s, u"NIT: 890900608"_s, u"Página: %1"_s.arg(page),
              u"Fecha: 05/03/2024"_s, u"Hora: 14:07:09"_s, u"Reporte de Errores de MNmPvaca"_s,
              u"Morvat: MNmPvaca"_s, u"Usuario: ADMIN"_s}) {
            EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << " in\n"
                                                 << text.toStdString();
        }
        // The added blank keeps the last word of a page apart from the first of the next.
        all += text.simplified() + u' ';
    }
    // Starting at -1 lets a message at position 0 pass. Positions must rise strictly, which proves
    // the order, and a missing message gives -1 and fails the same comparison.
    qsizetype previous = -1;
    for (const QString& message : messages(70, u"Local"_s) + messages(3, u"Servidor"_s)) {
        // Brings the message to the form it has in `all`: "<b>80001</b>  Local número 1" loses its
        // three-character opening tag and its closing one, and the double blank becomes one, which
        // leaves "80001 Local número 1".
        const QString printed = message.sliced(3).replace(u"</b>"_s, QString()).simplified();
        const qsizetype at = all.indexOf(printed);
        EXPECT_GT(at, previous) << printed.toStdString();
        previous = at;
    }
    EXPECT_FALSE(all.contains(u"<b>"_s));
}

TEST_F(ErrorReportTest, OddLinesPrintOnLightGreyAndTheLogoIsDrawn)
{
    prepare(messages(4, u"Local"_s), messages(3, u"Servidor"_s));
    // At 96 dots per inch one pixel of the image is one unit of the document, so item rectangles
    // serve directly as pixel coordinates below.
    const QImage page = reporttest::renderPdfPage(writePdf(), 1, 96);
    ASSERT_FALSE(page.isNull());
    // The server's lines start again at 1 and so with grey, whatever the number of local lines
    // before them.
    const struct {
        QString memo;
        int line;
        bool grey;
    } cases[] = {{u"QryErroresTEX_EROR"_s, 1, true},
                 {u"QryErroresTEX_EROR"_s, 2, false},
                 {u"QryErroresTEX_EROR"_s, 3, true},
                 {u"QryErroresTEX_EROR"_s, 4, false},
                 {u"Memo7"_s, 1, true},
                 {u"Memo7"_s, 2, false},
                 {u"Memo7"_s, 3, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.memo.toStdString() + std::to_string(c.line));
        const TextItem item = *findLine(m_document, c.memo, c.line).item;
        // Right of the short message, where only the background shows.
        const QPoint probe(static_cast<int>(item.clip.right() - 20),
                           static_cast<int>(item.clip.center().y()));
        const QColor pixel = page.pixelColor(probe);
        const int expected = c.grey ? 233 : 255;
        // A margin of 2 per channel allows for rounding while drawing and still tells grey 233
        // from white 255.
        EXPECT_NEAR(pixel.red(), expected, 2);
        EXPECT_NEAR(pixel.green(), expected, 2);
        EXPECT_NEAR(pixel.blue(), expected, 2);
    }
    const DocumentPage first = m_document.page(0);
    // Takes the first image on the page as the logo; an image placed before it in the report would
    // be probed instead.
    const auto logo =
        std::find_if(first.items.cbegin(), first.items.cend(),
                     [](const PageItem& item) { return std::holds_alternative<ImageItem>(item); });
    ASSERT_NE(logo, first.items.cend());
    const QColor centre = page.pixelColor(std::get<ImageItem>(*logo).target.center().toPoint());
    // Little red and nearly full blue is the colour of the fixture's logo, which neither blank
    // paper nor the grey background could give.
    EXPECT_LT(centre.red(), 20);
    EXPECT_GT(centre.blue(), 235);
}

TEST_F(ErrorReportTest, EmptyListsStillPrintHeaderAndFooter)
{
    prepare({}, {});
    // No messages still means one page, not an empty document.
    ASSERT_EQ(m_document.pageCount(), 1);
    EXPECT_TRUE(textItems(m_document, 0, u"QryErroresTEX_EROR"_s).empty());
    const QString text = pdfText(writePdf(), 1);
    for (const QString& expected : {u"EMPRESA DEMO S.A."_s, u"Página: 1"_s, u"Usuario: ADMIN"_s}) {
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString();
    }
}

TEST_F(ErrorReportTest, MarkupPrintsTheCodeBoldAndBadTagsAsText)
{
    // The first message is well formed. The second opens a <b> that it never closes and uses an
    // unknown tag, and it must come out letter by letter.
    prepare({u"<b>80012</b>  Contrato sin calendario"_s, u"<b>sin cierre y <x>etiqueta</x>"_s}, {});
    const RichText first = findLine(m_document, u"QryErroresTEX_EROR"_s, 1).item->text->text();
    // Both runs are indexed next, so a different count has to stop the test here. The two blanks
    // after the code belong to the plain run.
    ASSERT_EQ(first.runs.size(), 2);
    EXPECT_EQ(first.runs[0], (StyledRun{u"80012"_s, TextStyle::Bold}));
    EXPECT_EQ(first.runs[1], (StyledRun{u"  Contrato sin calendario"_s, {}}));
    const QString text = pdfText(writePdf(), 1);
    EXPECT_TRUE(text.contains(u"<b>sin cierre y <x>etiqueta</x>"_s)) << text.toStdString();
    // Reads the file that writePdf has just left in the folder. A font with "Bold" in its name
    // shows that the style reached the PDF and not just the laid-out text.
    EXPECT_TRUE(runTool(u"pdffonts"_s, {m_dir.filePath(u"errores.pdf"_s)}).contains(u"Bold"_s));
}

TEST_F(ErrorReportTest, AGrownCompanyNameShiftsTheLinesUnderIt)
{
    prepare({}, {});
    // The title's place while the company name takes one line, kept for comparison once the name
    // wraps.
    const double oneLine = textItems(m_document, 0, u"Memo2"_s)[0].box.top();
    m_data->company->edit();
    m_data->company->fieldByName(u"NOM_EMPR"_s)
        ->setAsString(
            u"EMPRESA DE NOMBRE MUY LARGO QUE NO CABE EN UNA SOLA LÍNEA DEL ENCABEZADO S.A.S."_s);
    m_data->company->post();
    // The document is a finished layout, so the edited name shows up after preparing again. The
    // same data sets are still connected to the report.
    m_document = m_report.prepare();
    const TextItem name = textItems(m_document, 0, u"QryGnEmpreNOM_EMPR"_s)[0];
    // If the longer name still fitted on one line, nothing would have to move and the checks below
    // would prove little.
    ASSERT_GT(name.text->lineCount(), 1);
    const TextItem nit = textItems(m_document, 0, u"QryGnEmpreNIT_EMPR"_s)[0];
    const TextItem title = textItems(m_document, 0, u"Memo2"_s)[0];
    const TextItem page = textItems(m_document, 0, u"SysMemo1"_s)[0];
    EXPECT_NEAR(nit.box.top(), name.box.bottom(), 0.01);
    EXPECT_NEAR(title.box.top(), nit.box.bottom(), 0.01);
    EXPECT_GT(title.box.top(), oneLine);
    // The page number does not move with the name: 10 mm plus 0.8 cm at 96 units per inch is 37.80
    // + 30.24, about 68.03.
    EXPECT_NEAR(page.box.top(), 10.0 / 25.4 * 96.0 + 0.8 / 2.54 * 96.0, 0.01);
}

TEST_F(ErrorReportTest, TextExportKeepsRowsAndColumnsWithoutEmptyLines)
{
    prepare(messages(70, u"Local"_s), messages(2, u"Servidor"_s));
    const QString text = documentText(m_document);
    const QStringList pages = text.split(u'\f');
    // Form feeds stand between pages and not after the last, or the split would give one piece too
    // many.
    ASSERT_EQ(pages.size(), m_document.pageCount());
    for (qsizetype page = 0; page < pages.size(); ++page) {
        SCOPED_TRACE(page);
        QStringList lines = pages[page].split(u'\n');
        // A page ends with a line break, which leaves an empty last piece. Taking it off here
        // keeps it out of the check for blank lines.
        ASSERT_EQ(lines.takeLast(), QString());
        for (const QString& line : lines) {
            EXPECT_FALSE(line.trimmed().isEmpty());
            EXPECT_FALSE(line.endsWith(u' '));
        }
        // At least one line of the page begins in the first column, so no blank margin is left in
        // front of the whole page.
        EXPECT_TRUE(std::any_of(lines.cbegin(), lines.cend(),
                                [](const QString& line) { return !line.startsWith(u' '); }));
        // Company number and page number sit at the same height on paper and have to share a line
        // of text. Pages count from 0 here and from 1 in print.
        EXPECT_TRUE(
            lines.filter(u"NIT: 890900608"_s).first().contains(u"Página: %1"_s.arg(page + 1)));
        EXPECT_TRUE(lines.last().contains(u"Morvat: MNmPvaca"_s));
        EXPECT_TRUE(lines.last().contains(u"Usuario: ADMIN"_s));
    }
    // The two blanks after the code lie in columns that other lines of the
    // page may or may not use (that depends on the font's widths), so the
    // narrowing of blank columns may leave one of them or both.
    EXPECT_TRUE(pages[0].contains(QRegularExpression(u"\n80001 {1,2}Local número 1\n"_s)))
        << pages[0].toStdString();
    // Searched in the whole text, because the page where the server's messages land depends on the
    // length of the local list. The line breaks on both sides ask for a line with nothing else in
    // it.
    EXPECT_TRUE(text.contains(QRegularExpression(u"\n80002 {1,2}Servidor número 2\n"_s)));

    const QString path = m_dir.filePath(u"errores.txt"_s);
    exportToText(m_document, path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file holds the same text as documentText gives, encoded as UTF-8.
    EXPECT_EQ(QString::fromUtf8(file.readAll()), text);
}

TEST_F(ErrorReportTest, PrintingDrawsThePagesOfTheChosenRange)
{
    prepare(messages(70, u"Local"_s), {});
    ASSERT_GE(m_document.pageCount(), 2);
    QPrinter printer(QPrinter::HighResolution);
    // Printing to a PDF file needs no real printer and lets the tools read the result.
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString path = m_dir.filePath(u"impreso.pdf"_s);
    printer.setOutputFileName(path);
    printer.setPrintRange(QPrinter::PageRange);
    // Second page alone. The range takes effect together with the PageRange setting above.
    printer.setFromTo(2, 2);
    printDocument(m_document, printer);
    // The line break after the 1 keeps a count such as 10 or 12 from matching.
    EXPECT_TRUE(runTool(u"pdfinfo"_s, {path}).contains(u"Pages:           1\n"_s));
    const QString text = pdfText(path, 1);
    // The single printed page still carries number 2: page numbers belong to the document and are
    // not counted anew for the range.
    EXPECT_TRUE(text.contains(u"Página: 2"_s)) << text.toStdString();
    EXPECT_EQ(printer.docName(), u"Reporte de Errores de MNmPvaca"_s);
}

// Writes cannot grow a file past this size while it lives, not even as root.
class FileSizeLimit {
public:
    // Lowers just the soft limit and leaves the hard one alone, so the destructor may raise it
    // again without privileges. The limit holds for the whole process, so an object of this class
    // should live no longer than the write under test.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_previous);
        // Writing past the limit raises SIGXFSZ, which by default ends the process. With the
        // signal ignored the write fails with an error instead, and the exporter has to report it.
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_previous;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        // The limit goes back before the handler, so the signal stays ignored for as long as the
        // low limit is in force.
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_handler);
    }

private:
    rlimit m_previous{};
    void (*m_handler)(int);
};

TEST_F(ErrorReportTest, AnExportThatCannotBeWrittenSaysWhyAndKeepsTheOldFile)
{
    prepare(messages(5, u"Local"_s), {});
    const QString existing = m_dir.filePath(u"anterior.pdf"_s);
    const QByteArray old("contenido anterior");
    {
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(old);
    }
    using Export = void (*)(const Document&, const QString&);
    // Lambdas without captures convert to a plain function pointer, which lets both exporters run
    // through the same cases.
    const Export exports[] = {[](const Document& d, const QString& p) { exportToPdf(d, p); },
                              [](const Document& d, const QString& p) { exportToText(d, p); }};
    // Each reason is a piece of the message that tells this failure from the others. The last case
    // is the one that aims at an existing file, whose content is checked at the end.
    const struct {
        const char* name;
        QString path;
        QString reason;
        bool limitSize;
    } cases[] = {
        {"missing folder", m_dir.filePath(u"no/existe/r.pdf"_s), u"no existe"_s, false},
        {"a folder", m_dir.path(), u"es una carpeta"_s, false},
        {"no path", QString(), u"no se indicó"_s, false},
        {"disk full", existing, u"escritura"_s, true},
    };
    for (const Export write : exports) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            // Empty unless the case asks for it, and destroyed at the end of each round, so the
            // limit covers one write and its checks.
            std::optional<FileSizeLimit> limit;
            if (c.limitSize) {
                // Eight bytes are less than either export needs, and less than the 18 of the old
                // content.
                limit.emplace(8);
            }
            try {
                write(m_document, c.path);
                // Reached when the write raised nothing, which is a failure in all four cases.
                ADD_FAILURE() << "written";
            } catch (const rtl::EInOutError& error) {
                EXPECT_TRUE(error.message().startsWith(u"No se pudo guardar el archivo"_s))
                    << error.what();
                EXPECT_TRUE(error.message().contains(c.reason)) << error.what();
            }
        }
    }
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), old);
    // One name in the folder after both exporters have failed: no partial or temporary file is
    // left behind.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{u"anterior.pdf"_s});
}

// The dates are the only bytes that differ between two writes of a document.
QByteArray withoutDates(QByteArray pdf)
{
    static const QRegularExpression date(u"\\(D:[0-9Z+'-]*\\)"_s);
    // Latin-1 turns each byte into one character and back, so the binary streams of the PDF
    // survive the replacement.
    QString latin = QString::fromLatin1(pdf);
    latin.replace(date, u"(D:)"_s);
    return latin.toLatin1();
}

// The number after `key` in the PDF's last trailer.
qsizetype lastTrailerNumber(const QByteArray& pdf, const QByteArray& key)
{
    // The last occurrence belongs to the trailer appended at the end. The number may follow on the
    // same line, as with /Size, or on the next one, as with startxref; trimming removes the blank
    // or line break in between. A missing key gives -1.
    const qsizetype at = pdf.lastIndexOf(key);
    return at < 0 ? -1 : pdf.mid(at + key.size()).trimmed().split('\n').first().toLongLong();
}

TEST_F(ErrorReportTest, ALongPdfIsWrittenAsItIsDrawnWithItsInformationAtTheEnd)
{
    prepare(messages(3000, u"Local"_s), {});
    const QString path = m_dir.filePath(u"errores.pdf"_s);
    exportToPdf(m_document, path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    file.close();
    // Over 196608 bytes, so the file cannot have gone out as a single piece of 64 KiB, and it is
    // also well above the limit set further down.
    ASSERT_GT(written.size(), 3 * 64 * 1024) << "too short to need several pieces";
    // Exporting to a file and building the bytes in memory must agree byte for byte, apart from
    // the dates.
    EXPECT_EQ(withoutDates(written), withoutDates(pdfBytes(m_document)));

    // The appended cross-reference table and the earlier one it chains to
    // lie where the last trailer says, and so does the information object.
    const qsizetype xref = lastTrailerNumber(written, "startxref");
    EXPECT_TRUE(written.mid(xref).startsWith("xref\n")) << xref;
    EXPECT_TRUE(written.mid(lastTrailerNumber(written, "/Prev")).startsWith("xref\n"));
    const QByteArray entry = written.mid(xref).split('\n').at(2);
    // /Size is one more than the highest object number, so with a /Size of 57 the newest object is
    // 56 and its offset must lead to "56 0 obj".
    const QByteArray object = QByteArray::number(lastTrailerNumber(written, "/Size") - 1);
    EXPECT_TRUE(written.mid(entry.left(10).toLongLong()).startsWith(object + " 0 obj\n"));
    const QString info = runTool(u"pdfinfo"_s, {path});
    EXPECT_TRUE(info.contains(u"Author:          FastReport"_s)) << info.toStdString();
    EXPECT_TRUE(info.contains(u"Pages:           %1"_s.arg(m_document.pageCount())));

    // A write that fails once many pieces are out keeps the complete file.
    {
        // 102400 bytes, about half of the least size asserted above, so the failure comes in the
        // middle of the writing. The block lifts the limit before the file is read again.
        FileSizeLimit limit(100 * 1024);
        EXPECT_THROW(exportToPdf(m_document, path), rtl::EInOutError);
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file is opened afresh, so this is what lies at the path after the failed export: the
    // complete earlier PDF.
    EXPECT_EQ(file.readAll(), written);
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{u"errores.pdf"_s});
}

TEST_F(ErrorReportTest, ASavedReportOpensAgainAsItWasLaidOut)
{
    prepare(messages(50, u"Local"_s), messages(2, u"Servidor"_s));
    const QString path = m_dir.filePath(u"errores.mrp"_s);
    saveDocument(m_document, path);
    const Document loaded = loadDocument(path);

    EXPECT_EQ(loaded.title(), m_document.title());
    EXPECT_EQ(loaded.paperSizeMm(), m_document.paperSizeMm());
    EXPECT_EQ(loaded.marginsMm(), m_document.marginsMm());
    // Also guards the loop, which uses the loaded document's page numbers on both documents.
    ASSERT_EQ(loaded.pageCount(), m_document.pageCount());
    for (int page = 0; page < loaded.pageCount(); ++page) {
        SCOPED_TRACE(page);
        const QList<PageTextLine> expected = m_document.textLines(page);
        const QList<PageTextLine> actual = loaded.textLines(page);
        ASSERT_EQ(actual.size(), expected.size());
        for (qsizetype i = 0; i < actual.size(); ++i) {
            EXPECT_EQ(actual[i].text, expected[i].text);
            EXPECT_EQ(actual[i].rect, expected[i].rect);
        }
        const DocumentPage loadedPage = loaded.page(page);
        const DocumentPage preparedPage = m_document.page(page);
        ASSERT_EQ(loadedPage.items.size(), preparedPage.items.size());
        for (std::size_t i = 0; i < loadedPage.items.size(); ++i) {
            const PageItem& a = loadedPage.items[i];
            const PageItem& b = preparedPage.items[i];
            // Both items must be of the same kind before std::get reads `b` as the kind found in
            // `a`; otherwise it would throw std::bad_variant_access.
            ASSERT_EQ(a.index(), b.index());
            if (const auto* text = std::get_if<TextItem>(&a)) {
                EXPECT_EQ(text->fill, std::get<TextItem>(b).fill);
                // Compares the styled text itself, runs and styles included, and not the pointers,
                // which differ between a loaded and a prepared document.
                EXPECT_EQ(text->text->text(), std::get<TextItem>(b).text->text());
            } else {
                // Whatever is not text is taken for an image here, so a further kind of item would
                // need a branch of its own.
                EXPECT_EQ(std::get<ImageItem>(a).image, std::get<ImageItem>(b).image);
            }
        }
    }
    EXPECT_EQ(documentText(loaded), documentText(m_document));
}

TEST_F(ErrorReportTest, ADamagedSavedReportIsRefused)
{
    prepare(messages(3, u"Local"_s), {});
    const QString path = m_dir.filePath(u"errores.mrp"_s);
    saveDocument(m_document, path);
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    QByteArray hugeCount = bytes;
    // The page count follows the magic, version, title, paper and margins.
    const qsizetype pageCountAt = bytes.indexOf(QByteArray::fromHex("00000001"), 30);
    // Three messages fit on one page, so the count is stored as a big-endian 1. The search starts
    // at byte 30 so that an equal run of bytes nearer the start is not taken for it.
    ASSERT_GT(pageCountAt, 0);
    // 2147483647 pages, the largest signed 32-bit number, in a file that holds one. The loader has
    // to answer with its own error and not with a failed allocation.
    hugeCount.replace(pageCountAt, 4, QByteArray::fromHex("7FFFFFFF"));
    // Half a file and a file with one byte too many are both refused, so the content has to end
    // exactly where the document does.
    const struct {
        const char* name;
        QByteArray content;
    } cases[] = {{"empty", {}},
                 {"not a report", QByteArray("%PDF-1.4 no es un reporte")},
                 {"truncated", bytes.first(bytes.size() / 2)},
                 {"extra bytes", bytes + QByteArray("x")},
                 {"huge count", hugeCount}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString damaged = m_dir.filePath(u"danado.mrp"_s);
        QFile file(damaged);
        // The cases share one file name, so each must clear what the one before it wrote.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.content);
        // Closing writes out the buffered bytes before loadDocument opens the file by its path.
        file.close();
        try {
            loadDocument(damaged);
            ADD_FAILURE() << "loaded";
        } catch (const rtl::EInOutError& error) {
            EXPECT_TRUE(error.message().contains(u"no es un reporte guardado o está dañado"_s))
                << error.what();
        }
    }
    // A file that does not exist raises the same type of exception; its message is not checked.
    EXPECT_THROW(loadDocument(m_dir.filePath(u"no-existe.mrp"_s)), rtl::EInOutError);
}

}  // namespace
