#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QPrinter>
#include <QScreen>
#include <QScrollArea>
#include <QTemporaryDir>

#include "ReportTestSupport.h"
#include "report/DocumentFile.h"
#include "report/Report.h"
#include "report/preview/PageView.h"
#include "report/preview/PreviewPrompts.h"
#include "report/preview/PreviewWindow.h"
#include "rtl/FormatSettings.h"

using namespace Qt::StringLiterals;

namespace {

using namespace report;

// Answers the preview's questions from queues and records what it showed.
class ScriptedPrompts : public PreviewPrompts {
public:
    QString saveFileName(QWidget*, const QString& caption, const QString& suggested,
                         const QString&) override
    {
        // Records the caption and the suggested name in one text, such as "Exportar a PDF |
        // name.pdf", so a test can check both at once.
        asked.append(caption + u" | "_s + suggested);
        // Answers are used up from the front, in the order in which the test triggers its actions.
        // With none left the empty path stands for a cancelled dialog.
        return savePaths.isEmpty() ? QString() : savePaths.takeFirst();
    }
    QString openFileName(QWidget*, const QString& caption, const QString&) override
    {
        asked.append(caption);
        return openPaths.isEmpty() ? QString() : openPaths.takeFirst();
    }
    bool setUpPrinter(QWidget*, QPrinter& printer, int pageCount) override
    {
        asked.append(u"Imprimir %1"_s.arg(pageCount));
        // Sends the print job to a PDF file, so that its pages can be counted afterwards without a
        // printer.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printerFile);
        // With no file set the answer is false, as if the user had closed the print dialog.
        return !printerFile.isEmpty();
    }
    void showError(QWidget*, const QString& message) override { errors.append(message); }

    QStringList savePaths;
    QStringList openPaths;
    QString printerFile;
    QStringList asked;
    QStringList errors;
};

// The window is given the address of m_prompts, so m_prompts is declared before it and destroyed
// after it. The number and date settings come first of all, so they are in force while the
// constructor prepares the report.
class PreviewTest : public testing::Test {
protected:
    // A hundred local messages make the document run over several pages; the single server message
    // follows them and gives the exports a text to look for.
    PreviewTest() : m_data(messages(100), {u"<b>1</b>  Falla del servidor"_s})
    {
        Report report(reporttest::errorReportTemplate());
        report.setDataSet(u"CdsRptErrores"_s, m_data.local.get());
        report.setDataSet(u"QryGnDloge"_s, m_data.server.get());
        report.setDataSet(u"QryGnEmpre"_s, m_data.company.get());
        // The window receives the prepared document, while the report itself ends with this
        // constructor. The tables live on in m_data.
        m_window = std::make_unique<PreviewWindow>(report.prepare(), &m_prompts);
        m_window->resize(900, 700);
        m_window->show();
    }

    static QStringList messages(int count)
    {
        QStringList list;
        for (int i = 1; i <= count; ++i) {
            // The first arg fills the lowest-numbered place, so i = 1 gives code 80001 with
            // "número 1", and i = 100 gives 80100 with "número 100".
            list.append(u"<b>%1</b>  Mensaje local número %2"_s.arg(80000 + i).arg(i));
        }
        return list;
    }

    // Finds the action by its object name. The ASSERT leaves this helper but not the calling test,
    // which goes on after the recorded failure.
    void trigger(const char* action)
    {
        auto* found = m_window->findChild<QAction*>(QString::fromLatin1(action));
        ASSERT_NE(found, nullptr) << action;
        found->trigger();
    }

    PageView& view() { return *m_window->findChild<PageView*>(); }

    rtl::ScopedFormatSettings m_settings{rtl::FormatSettings::spanishColombia()};
    reporttest::ErrorReportData m_data;
    ScriptedPrompts m_prompts;
    std::unique_ptr<PreviewWindow> m_window;
    QTemporaryDir m_dir;
};

TEST_F(PreviewTest, PagesAreBrowsedFromTheToolBarWithinTheDocument)
{
    const int pages = m_window->document().pageCount();
    // The steps go forward twice from the first page, so index 2 must exist.
    ASSERT_GE(pages, 3);
    EXPECT_EQ(m_window->windowTitle(), u"Reporte de Errores de MNmPvaca"_s);
    // The steps run in order, each from the page the one before left. Going back from the first
    // page or forward from the last must stay there.
    const struct {
        const char* action;
        int page;
    } steps[] = {{"actionPrevious", 0},     {"actionNext", 1},         {"actionNext", 2},
                 {"actionLast", pages - 1}, {"actionNext", pages - 1}, {"actionFirst", 0},
                 {"actionPrevious", 0}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.action);
        trigger(step.action);
        EXPECT_EQ(m_window->currentPage(), step.page);
        EXPECT_EQ(view().page(), step.page);
        EXPECT_EQ(m_window->statusText(), u"Página %1 de %2"_s.arg(step.page + 1).arg(pages));
    }
}

// The offscreen screen is 800 x 600, smaller than a page at 100 %.
TEST(PreviewWindowGeometry, OpensWithinTheScreensAvailableArea)
{
    PreviewWindow window(Document{});
    window.show();
    const QRect available = window.screen()->availableGeometry();
    // On a screen taller than this a window sized for a full page could fit by chance and the test
    // would prove little.
    ASSERT_LT(available.height(), 1000);
    EXPECT_TRUE(available.contains(window.frameGeometry()))
        << window.frameGeometry().width() << " x " << window.frameGeometry().height() << " at "
        << window.frameGeometry().x() << ", " << window.frameGeometry().y();
    // A window shrunk to almost nothing would also lie within the screen, so at least half of the
    // height must be used.
    EXPECT_GT(window.height(), available.height() / 2);
}

TEST_F(PreviewTest, ZoomScalesThePageAndFitsTheWindow)
{
    // Taken at the zoom the window opens with, which has to be 100 % for the doubled width below
    // to match.
    const QSize real = view().sizeHint();
    m_window->setZoom(2.0);
    EXPECT_NEAR(view().sizeHint().width(), 2 * real.width(), 30);
    EXPECT_EQ(m_window->findChild<QComboBox*>(u"zoomBox"_s)->currentText(), u"200 %"_s);
    m_window->zoomOut();
    // One step out divides by 1.25: 2.0 becomes 1.6.
    EXPECT_NEAR(m_window->zoom(), 1.6, 1e-9);
    EXPECT_EQ(m_window->findChild<QComboBox*>(u"zoomBox"_s)->currentText(), u"160 %"_s);

    // The order matters: "mucho" is not a number and must leave the zoom at the 0.75 set by the
    // text before it.
    for (const auto& [typed, zoom] :
         {std::pair{u"130"_s, 1.3}, {u"75 %"_s, 0.75}, {u"mucho"_s, 0.75}}) {
        SCOPED_TRACE(typed.toStdString());
        m_window->applyZoomText(typed);
        EXPECT_NEAR(m_window->zoom(), zoom, 1e-9);
    }

    auto* scroll = m_window->findChild<QScrollArea*>();
    m_window->fitPageWidth();
    EXPECT_NEAR(view().sizeHint().width(), scroll->viewport()->width(), 2);
    // The box also accepts the name of a fitting mode. The whole page must then fit in both
    // directions, within 2 pixels.
    m_window->applyZoomText(u"Página completa"_s);
    EXPECT_LE(view().sizeHint().height(), scroll->viewport()->height() + 2);
    EXPECT_LE(view().sizeHint().width(), scroll->viewport()->width() + 2);
}

TEST_F(PreviewTest, FindGoesFromHitToHitAcrossPagesAndWrapsAround)
{
    // Typed in capitals, accented letter included, to show that the search ignores case.
    EXPECT_TRUE(m_window->findNext(u"NÚMERO 99"_s));
    const int hitPage = m_window->currentPage();
    EXPECT_GT(hitPage, 0);
    const QRectF first = m_window->markedLine();
    EXPECT_FALSE(first.isEmpty());
    const auto lines = m_window->document().textLines(hitPage);
    // Finds the line of the page with the marked rectangle and checks its text, so the mark is
    // proven to lie on the hit itself.
    EXPECT_TRUE(std::any_of(lines.cbegin(), lines.cend(), [&](const PageTextLine& line) {
        return line.rect == first && line.text.endsWith(u"número 99"_s);
    }));

    // "número 1" is in lines 1, 10..19 and 100: the search walks forward and
    // comes back to the first hit.
    m_window->firstPage();
    QList<int> pages;
    QList<QRectF> hits;
    // The hits are 1 + 10 + 1 = 12 lines, so the 13th search, at index 12, must land on the first
    // hit again.
    for (int i = 0; i < 13; ++i) {
        ASSERT_TRUE(m_window->findNext(u"número 1"_s));
        pages.append(m_window->currentPage());
        hits.append(m_window->markedLine());
    }
    EXPECT_TRUE(std::is_sorted(pages.cbegin(), pages.cbegin() + 12));
    EXPECT_EQ(pages[12], pages[0]);
    EXPECT_EQ(hits[12], hits[0]);
    // The second hit must have another rectangle: the search moves from line to line and does not
    // mark the same one again.
    EXPECT_NE(hits[1], hits[0]);

    EXPECT_FALSE(m_window->findNext(u"no aparece en ningún lado"_s));
    EXPECT_TRUE(m_window->statusText().endsWith(u"No se encontró \"no aparece en ningún lado\""_s));
}

TEST_F(PreviewTest, ExportsAndSavingWriteWhereTheUserSaysAndReportFailures)
{
    const QString pdf = m_dir.filePath(u"errores"_s);
    const QString text = m_dir.filePath(u"errores.txt"_s);
    const QString saved = m_dir.filePath(u"errores.mrp"_s);
    // One path for each save below, in the order of the triggers. The first has no suffix, and the
    // export is expected to add ".pdf"; the last lies in a folder that does not exist.
    m_prompts.savePaths = {pdf, text, saved, m_dir.filePath(u"no/existe.pdf"_s)};
    trigger("actionExportPdf");
    trigger("actionExportText");
    trigger("actionSave");
    EXPECT_TRUE(m_prompts.errors.isEmpty()) << m_prompts.errors.join(u'\n').toStdString();
    EXPECT_TRUE(m_window->statusText().endsWith(u"Guardado en "_s + saved));
    // The dash makes pdftotext write to its standard output, which runTool returns.
    EXPECT_TRUE(reporttest::runTool(u"pdftotext"_s, {pdf + u".pdf"_s, u"-"_s})
                    .contains(u"Falla del servidor"_s));
    QFile textFile(text);
    ASSERT_TRUE(textFile.open(QIODevice::ReadOnly));
    // The code and the message stand in plain text, without the bold tags of the source.
    EXPECT_TRUE(
        QString::fromUtf8(textFile.readAll()).contains(u"80100  Mensaje local número 100"_s));
    EXPECT_EQ(loadDocument(saved).pageCount(), m_window->document().pageCount());
    EXPECT_EQ(m_prompts.asked.first(), u"Exportar a PDF | Reporte de Errores de MNmPvaca.pdf"_s);

    // Uses up the last path, whose missing folder makes the export fail.
    trigger("actionExportPdf");
    ASSERT_EQ(m_prompts.errors.size(), 1);
    EXPECT_TRUE(m_prompts.errors[0].startsWith(u"No se pudo guardar el archivo"_s));
    trigger("actionExportText");  // cancelled: nothing asked of the disk, nothing shown
    EXPECT_EQ(m_prompts.errors.size(), 1);
}

TEST_F(PreviewTest, OpeningAReportReplacesTheShownOneUnlessTheFileIsDamaged)
{
    const QString small = m_dir.filePath(u"pequeno.mrp"_s);
    {
        // With a single local message the report fits on one page, which tells it apart from the
        // one on show. The table must live until prepare has run.
        auto local = reporttest::textTable(u"CdsRptErrores"_s, u"TXT_ERRO"_s, {u"uno"_s});
        Report report(reporttest::errorReportTemplate());
        report.setDataSet(u"CdsRptErrores"_s, local.get());
        report.setDataSet(u"QryGnDloge"_s, m_data.server.get());
        report.setDataSet(u"QryGnEmpre"_s, m_data.company.get());
        saveDocument(report.prepare(), small);
    }
    const QString damaged = m_dir.filePath(u"danado.mrp"_s);
    QFile file(damaged);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("MVRP basura");
    // Closing writes out the buffered bytes, so the window reads the complete damaged file.
    file.close();
    const int pages = m_window->document().pageCount();
    // Leaves the first page, so that page 0 after the second opening shows that the position was
    // reset.
    m_window->lastPage();

    // The damaged file comes first: the window must report it and keep the present document before
    // the good file replaces it.
    m_prompts.openPaths = {damaged, small};
    trigger("actionOpen");
    ASSERT_EQ(m_prompts.errors.size(), 1);
    EXPECT_TRUE(m_prompts.errors[0].contains(u"no es un reporte guardado o está dañado"_s));
    EXPECT_EQ(m_window->document().pageCount(), pages);
    trigger("actionOpen");
    EXPECT_EQ(m_window->document().pageCount(), 1);
    EXPECT_EQ(m_window->currentPage(), 0);
    EXPECT_EQ(m_window->statusText(), u"Página 1 de 1"_s);
}

TEST_F(PreviewTest, PrintingGoesToThePrinterTheUserChose)
{
    m_prompts.printerFile = m_dir.filePath(u"impresora.pdf"_s);
    trigger("actionPrint");
    // The print dialog is asked for once and is told the number of pages.
    EXPECT_EQ(m_prompts.asked, QStringList{u"Imprimir %1"_s.arg(m_window->document().pageCount())});
    EXPECT_TRUE(reporttest::runTool(u"pdfinfo"_s, {m_prompts.printerFile})
                    .contains(u"Pages:           %1\n"_s.arg(m_window->document().pageCount())));
    // Without a file name the prompt answers false. The first output is removed beforehand, so a
    // file found afterwards could only come from printing in spite of the cancel.
    m_prompts.printerFile.clear();
    QFile::remove(m_dir.filePath(u"impresora.pdf"_s));
    trigger("actionPrint");
    EXPECT_FALSE(QFile::exists(m_dir.filePath(u"impresora.pdf"_s)));
}

TEST_F(PreviewTest, ThePageViewDrawsTheLaidOutPage)
{
    m_window->setZoom(1.0);
    const QImage shot = view().grab().toImage();
    const Document& document = m_window->document();
    const struct {
        int line;
        int expected;
    } probes[] = {{1, 233}, {2, 255}};
    for (const auto& probe : probes) {
        SCOPED_TRACE(probe.line);
        const TextItem item =
            *reporttest::findLine(document, u"QryErroresTEX_EROR"_s, probe.line).item;
        const QRectF onScreen = view().toWidget(item.clip);
        // Samples 20 pixels in from the right edge at mid height, where the short message has
        // ended and the background shows.
        const QColor pixel = shot.pixelColor(QPoint(static_cast<int>(onScreen.right() - 20),
                                                    static_cast<int>(onScreen.center().y())));
        EXPECT_NEAR(pixel.red(), probe.expected, 2);
        EXPECT_NEAR(pixel.blue(), probe.expected, 2);
    }
}

}  // namespace
