/*
 * Builds the preview window and keeps its controls, page view and search position in step. User
 * actions end in showPage(), setZoom() or run(), which change the state and then call refresh() to
 * write it back to the page box, zoom box and status line. The view holds a pointer to m_document,
 * so a new document is moved into that same member and everything derived from the old one is
 * reset. File and printer questions go through m_prompts, and run() turns failures of the work
 * that follows into a message.
 */
#include "report/preview/PreviewWindow.h"

#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include <array>
#include <functional>

#include "report/DocumentFile.h"
#include "report/PdfExport.h"
#include "report/Printing.h"
#include "report/TextExport.h"
#include "report/Units.h"
#include "report/preview/PageView.h"
#include "report/preview/PreviewPrompts.h"
#include "rtl/Exception.h"

namespace report {

namespace {

// Values of 0 and below are markers, not factors; applyZoomText() sorts them out before anything
// is scaled.
struct ZoomChoice {
    const char16_t* text;
    double zoom;  // 0: fit the width, -1: fit the whole page
};

constexpr std::array kZoomChoices{ZoomChoice{u"50 %", 0.5},
                                  ZoomChoice{u"75 %", 0.75},
                                  ZoomChoice{u"100 %", 1.0},
                                  ZoomChoice{u"150 %", 1.5},
                                  ZoomChoice{u"200 %", 2.0},
                                  ZoomChoice{u"Ancho de página", 0.0},
                                  ZoomChoice{u"Página completa", -1.0}};

// Zooming multiplies and divides by the same step, so 100 % goes to 125 % and back to 100 %, as
// long as the view's limits don't cut in.
constexpr double kZoomStep = 1.25;

// A Letter page at 100 % with the tool bar and the status line.
constexpr QSize kPreferredSize{900, 1000};
// Left free of the screen's available area for the window manager's frame
// and title bar, which are not known before the window is shown.
constexpr QSize kFrameAllowance{16, 40};

}  // namespace

// The order matters: buildToolBar() adds to the layout created just before it, and setDocument()
// comes last because it uses the view, the page box, the zoom box and the status label.
PreviewWindow::PreviewWindow(Document document, PreviewPrompts* prompts, QWidget* parent)
    : QDialog(parent), m_prompts(prompts)
{
    // Without prompts from the caller the window owns a set of its own; prompts passed in are not
    // owned and must outlive it.
    if (!m_prompts) {
        m_ownPrompts = std::make_unique<QtPreviewPrompts>();
        m_prompts = m_ownPrompts.get();
    }
    setSizeGripEnabled(true);
    fitToScreen();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    buildToolBar();
    m_view = new PageView;
    m_scroll = new QScrollArea;
    // The scroll area isn't told to resize its widget, so the view keeps the size its zoom asks
    // for and scroll bars appear when that is too large.
    m_scroll->setWidget(m_view);
    m_scroll->setAlignment(Qt::AlignHCenter);
    m_scroll->setBackgroundRole(QPalette::Dark);
    layout->addWidget(m_scroll, 1);
    m_status = new QLabel;
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setContentsMargins(6, 2, 6, 2);
    layout->addWidget(m_status);
    setDocument(std::move(document));
}

PreviewWindow::~PreviewWindow() = default;

// Shrinks the preferred size to what the screen offers and centres it, frame included. On an
// available area of 1366 x 728 the window becomes 900 x 688, 225 pixels from the left edge and at
// the top.
void PreviewWindow::fitToScreen()
{
    const QRect available = screen()->availableGeometry();
    resize(kPreferredSize.boundedTo(available.size() - kFrameAllowance));
    move(available.left() + (available.width() - width() - kFrameAllowance.width()) / 2,
         available.top() + (available.height() - height() - kFrameAllowance.height()) / 2);
}

void PreviewWindow::buildToolBar()
{
    auto* bar = new QToolBar;
    layout()->addWidget(bar);
    // SP_CustomBase serves as "no icon", so such actions show their text.
    const auto add = [&](const char* name, const QString& text, const QKeySequence& key,
                         void (PreviewWindow::*slot)(),
                         QStyle::StandardPixmap icon = QStyle::SP_CustomBase) {
        QAction* action = bar->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(key);
        if (icon != QStyle::SP_CustomBase) {
            action->setIcon(style()->standardIcon(icon));
        }
        // The lambda drops the `checked` argument that triggered() carries, as the slots take
        // none.
        connect(action, &QAction::triggered, this, [this, slot] { (this->*slot)(); });
    };
    add("actionPrint", QStringLiteral("Imprimir"), QKeySequence::Print, &PreviewWindow::print);
    add("actionExportPdf", QStringLiteral("Exportar a PDF"), {}, &PreviewWindow::exportPdf);
    add("actionExportText", QStringLiteral("Exportar a texto"), {}, &PreviewWindow::exportText);
    add("actionSave", QStringLiteral("Guardar"), QKeySequence::Save, &PreviewWindow::save);
    add("actionOpen", QStringLiteral("Abrir"), QKeySequence::Open, &PreviewWindow::open);
    bar->addSeparator();
    add("actionFirst", QStringLiteral("Primera página"), Qt::Key_Home, &PreviewWindow::firstPage,
        QStyle::SP_MediaSkipBackward);
    add("actionPrevious", QStringLiteral("Página anterior"), Qt::Key_PageUp,
        &PreviewWindow::previousPage, QStyle::SP_MediaSeekBackward);
    m_pageBox = new QSpinBox;
    m_pageBox->setObjectName(QStringLiteral("pageBox"));
    bar->addWidget(m_pageBox);
    // The box counts pages from 1, showPage() from 0.
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int page) { showPage(page - 1); });
    m_pageCount = new QLabel;
    bar->addWidget(m_pageCount);
    add("actionNext", QStringLiteral("Página siguiente"), Qt::Key_PageDown,
        &PreviewWindow::nextPage, QStyle::SP_MediaSeekForward);
    add("actionLast", QStringLiteral("Última página"), Qt::Key_End, &PreviewWindow::lastPage,
        QStyle::SP_MediaSkipForward);
    bar->addSeparator();
    add("actionZoomOut", QStringLiteral("Alejar"), QKeySequence::ZoomOut, &PreviewWindow::zoomOut);
    m_zoomBox = new QComboBox;
    m_zoomBox->setObjectName(QStringLiteral("zoomBox"));
    for (const ZoomChoice& choice : kZoomChoices) {
        m_zoomBox->addItem(QString::fromUtf16(choice.text), choice.zoom);
    }
    bar->addWidget(m_zoomBox);
    // Editable, so that any percentage can be typed besides the choices.
    m_zoomBox->setEditable(true);
    // Keeps typed percentages out of the list, which applyZoomText() relies on to tell choices
    // from typed text.
    m_zoomBox->setInsertPolicy(QComboBox::NoInsert);
    // textActivated is emitted for the user's input, not for setEditText(), so refresh() can
    // rewrite the box without zooming again.
    connect(m_zoomBox, &QComboBox::textActivated, this, &PreviewWindow::applyZoomText);
    add("actionZoomIn", QStringLiteral("Acercar"), QKeySequence::ZoomIn, &PreviewWindow::zoomIn);
    bar->addSeparator();
    m_findBox = new QLineEdit;
    m_findBox->setObjectName(QStringLiteral("findBox"));
    m_findBox->setPlaceholderText(QStringLiteral("Buscar"));
    m_findBox->setClearButtonEnabled(true);
    bar->addWidget(m_findBox);
    connect(m_findBox, &QLineEdit::returnPressed, this, [this] { findNext(m_findBox->text()); });
    QAction* find = bar->addAction(QStringLiteral("Buscar siguiente"));
    find->setObjectName(QStringLiteral("actionFindNext"));
    find->setShortcut(QKeySequence::FindNext);
    connect(find, &QAction::triggered, this, [this] { findNext(m_findBox->text()); });
    // This action has no button; adding it to the window is what makes its shortcut work.
    auto* focusFind = new QAction(this);
    focusFind->setShortcut(QKeySequence::Find);
    connect(focusFind, &QAction::triggered, m_findBox, qOverload<>(&QWidget::setFocus));
    addAction(focusFind);
}

// Starts the window afresh on `document`: first page, 100 %, no search and no note.
void PreviewWindow::setDocument(Document document)
{
    m_document = std::move(document);
    setWindowTitle(m_document.title());
    m_view->setDocument(&m_document);
    m_lastSearch.clear();
    // A hit is a page and line index into the old document and means nothing in the new one.
    m_hitPage = m_hitLine = -1;
    // Changing the range may change the box's value, which would otherwise call showPage() halfway
    // through the reset.
    const QSignalBlocker blocker(m_pageBox);
    // An empty document still gets the range 1 to 1.
    m_pageBox->setRange(1, std::max(1, m_document.pageCount()));
    m_pageCount->setText(QStringLiteral(" de %1 ").arg(m_document.pageCount()));
    setZoom(1.0);
    showPage(0);
}

int PreviewWindow::currentPage() const
{
    return m_view->page();
}

// Accepts indexes outside the document, since the view clamps them; the page buttons count on
// this. It also clears the note, so code that wants to show one must set it afterwards.
void PreviewWindow::showPage(int index)
{
    if (m_view->page() != index) {
        m_view->setMark({});
    }
    m_view->setPage(index);
    m_note.clear();
    refresh();
}

void PreviewWindow::firstPage()
{
    showPage(0);
}

// On the first page this asks for -1, which the view turns back into 0.
void PreviewWindow::previousPage()
{
    showPage(currentPage() - 1);
}

void PreviewWindow::nextPage()
{
    showPage(currentPage() + 1);
}

void PreviewWindow::lastPage()
{
    showPage(m_document.pageCount() - 1);
}

double PreviewWindow::zoom() const
{
    return m_view->zoom();
}

void PreviewWindow::setZoom(double zoom)
{
    m_view->setZoom(zoom);
    refresh();
}

void PreviewWindow::zoomIn()
{
    setZoom(zoom() * kZoomStep);
}

void PreviewWindow::zoomOut()
{
    setZoom(zoom() / kZoomStep);
}

// The grey border keeps its width at any zoom, so it is taken off the viewport before the ratio is
// formed. With a sheet 800 pixels wide at zoom 1, a 24-pixel border and a viewport of 1024, the
// zoom becomes 1000 / 800 = 1.25.
void PreviewWindow::fitPageWidth()
{
    const QRectF sheet = m_view->toWidget({QPointF(), m_document.sheetSize()});
    const double room =
        m_scroll->viewport()->width() - (m_view->sizeHint().width() - sheet.width());
    setZoom(zoom() * room / sheet.width());
}

void PreviewWindow::fitWholePage()
{
    const QRectF sheet = m_view->toWidget({QPointF(), m_document.sheetSize()});
    const QSizeF border = m_view->sizeHint().toSizeF() - sheet.size();
    const double byWidth = (m_scroll->viewport()->width() - border.width()) / sheet.width();
    const double byHeight = (m_scroll->viewport()->height() - border.height()) / sheet.height();
    // The smaller factor wins, so that the sheet fits both ways: 1.2 by width and 0.7 by height
    // gives 0.7.
    setZoom(zoom() * std::min(byWidth, byHeight));
}

// Handles both a picked choice and typed text. "75 %" is found in the list and applies its stored
// factor; "130" or "130 %" is not, and is read as a number, giving 1.3.
void PreviewWindow::applyZoomText(const QString& text)
{
    const int choice = m_zoomBox->findText(text);
    const double chosen = choice >= 0 ? m_zoomBox->itemData(choice).toDouble() : 0.0;
    bool typed = false;
    const double percent = QString(text).remove(u'%').trimmed().toDouble(&typed);
    if (choice >= 0 && chosen > 0) {
        setZoom(chosen);
    } else if (choice >= 0) {
        chosen == 0 ? fitPageWidth() : fitWholePage();
    } else if (typed && percent > 0) {
        setZoom(percent / 100);
    } else {
        // Unusable input changes nothing; refresh() puts the current percentage back in the box.
        refresh();
    }
}

// Searches line by line, so a text that runs across two lines isn't found. Repeating the same
// text, in whatever case, goes on after the last hit, even if another page has been shown since; a
// new text starts at the top of the current page.
bool PreviewWindow::findNext(const QString& text)
{
    if (text.isEmpty() || m_document.pageCount() == 0) {
        return false;
    }
    if (text.compare(m_lastSearch, Qt::CaseInsensitive) != 0 || m_hitPage < 0) {
        m_lastSearch = text;
        m_hitPage = currentPage();
        m_hitLine = -1;
    }
    const int pages = m_document.pageCount();
    for (int step = 0; step <= pages; ++step) {
        const int page = (m_hitPage + step) % pages;
        const QList<PageTextLine> lines = m_document.textLines(page);
        const int from = step == 0 ? m_hitLine + 1 : 0;
        for (int line = from; line < lines.size(); ++line) {
            if (lines[line].text.contains(text, Qt::CaseInsensitive)) {
                m_hitPage = page;
                m_hitLine = line;
                // The page must change before the mark is set, because showPage() removes the mark
                // when moving to another page.
                showPage(page);
                m_view->setMark(lines[line].rect);
                const QRectF onScreen = m_view->toWidget(lines[line].rect);
                // The horizontal margin is half the line's width plus 20, so the scroll area tries
                // to show the whole line and not just its centre.
                m_scroll->ensureVisible(static_cast<int>(onScreen.center().x()),
                                        static_cast<int>(onScreen.center().y()),
                                        static_cast<int>(onScreen.width() / 2) + 20, 60);
                return true;
            }
        }
    }
    // Makes the next search start from the page then shown, even for the same text.
    m_hitPage = -1;
    m_note = QStringLiteral("No se encontró \"%1\"").arg(text);
    refresh();
    return false;
}

// Empty unless the page of the last hit is the one shown. The rectangle is looked up again from
// the hit's indexes, in page pixels.
QRectF PreviewWindow::markedLine() const
{
    if (m_hitPage < 0 || m_hitPage != currentPage()) {
        return {};
    }
    return m_document.textLines(m_hitPage).value(m_hitLine).rect;
}

QString PreviewWindow::statusText() const
{
    return m_status->text();
}

void PreviewWindow::refresh()
{
    // Otherwise setValue() could lead back into showPage(), which clears the note before it is
    // displayed.
    const QSignalBlocker blocker(m_pageBox);
    m_pageBox->setValue(currentPage() + 1);
    m_zoomBox->setEditText(QStringLiteral("%1 %").arg(qRound(zoom() * 100)));
    const QString page =
        QStringLiteral("Página %1 de %2").arg(currentPage() + 1).arg(m_document.pageCount());
    m_status->setText(m_note.isEmpty() ? page : page + QStringLiteral(" — ") + m_note);
}

// Suggests the document's title as the name and returns an empty path when cancelled. The suffix
// is added just where the name has none: "informe" becomes "informe.pdf", while "informe.txt"
// stays.
QString PreviewWindow::askPath(const QString& caption, const QString& suffix, const QString& filter)
{
    QString path =
        m_prompts->saveFileName(this, caption, m_document.title() + u'.' + suffix, filter);
    if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty()) {
        path += u'.' + suffix;
    }
    return path;
}

// Carries out `action` and reports how it went: `done` in the status line, or the failure's
// message in a dialog. Exceptions of other types pass through to the caller.
void PreviewWindow::run(const QString& done, const std::function<void()>& action)
{
    try {
        action();
        // Set after the action, because opening a document clears the note on its way through
        // showPage().
        m_note = done;
    } catch (const rtl::Exception& failure) {
        m_note.clear();
        m_prompts->showError(this, failure.message());
    }
    refresh();
}

void PreviewWindow::print()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(m_document.title());
    // Set before the dialog, so that it opens with the document's own paper and margins.
    printer.setPageLayout(m_document.pageLayout());
    if (m_prompts->setUpPrinter(this, printer, m_document.pageCount())) {
        run(QStringLiteral("Enviado a la impresora"), [&] { printDocument(m_document, printer); });
    }
}

void PreviewWindow::exportPdf()
{
    const QString path = askPath(QStringLiteral("Exportar a PDF"), QStringLiteral("pdf"),
                                 QStringLiteral("Documento PDF (*.pdf)"));
    if (!path.isEmpty()) {
        run(QStringLiteral("Exportado a %1").arg(path), [&] { exportToPdf(m_document, path); });
    }
}

void PreviewWindow::exportText()
{
    const QString path = askPath(QStringLiteral("Exportar a texto"), QStringLiteral("txt"),
                                 QStringLiteral("Texto (*.txt)"));
    if (!path.isEmpty()) {
        run(QStringLiteral("Exportado a %1").arg(path), [&] { exportToText(m_document, path); });
    }
}

void PreviewWindow::save()
{
    const QString suffix = QString::fromLatin1(kDocumentFileSuffix);
    const QString path = askPath(QStringLiteral("Guardar reporte"), suffix,
                                 QStringLiteral("Reporte preparado (*.%1)").arg(suffix));
    if (!path.isEmpty()) {
        run(QStringLiteral("Guardado en %1").arg(path), [&] { saveDocument(m_document, path); });
    }
}

void PreviewWindow::open()
{
    const QString path = m_prompts->openFileName(
        this, QStringLiteral("Abrir reporte"),
        QStringLiteral("Reporte preparado (*.%1)").arg(QString::fromLatin1(kDocumentFileSuffix)));
    if (!path.isEmpty()) {
        // Loading finishes before setDocument() is entered, so a file that fails to load leaves
        // the current document on show. The note is empty because the new page and title speak for
        // themselves.
        run(QString(), [&] { setDocument(loadDocument(path)); });
    }
}

}  // namespace report
