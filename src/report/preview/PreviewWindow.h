#pragma once

#include <QDialog>
#include <QString>

#include <memory>

#include "report/Document.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QScrollArea;
class QSpinBox;

namespace report {

class PageView;
class PreviewPrompts;

// The report preview: one page at a time at a chosen zoom, with paging,
// search, printing, export to PDF and plain text, and saving and opening
// prepared reports. It is a plain dialog: a dialog service shows it (exec()
// or show()), and everything it asks the user goes through its prompts, so
// tests drive it without a modal dialog.
//
// Failures of printing, exports and files are shown through the prompts'
// error display; the window stays as it was.
//
// It opens at the size of a page at 100 % where the screen has room for
// it, else as large as the screen's available area allows, centred on it.
class PreviewWindow : public QDialog {
    Q_OBJECT

public:
    // `prompts` is not owned; null uses the system's dialogs.
    explicit PreviewWindow(Document document, PreviewPrompts* prompts = nullptr,
                           QWidget* parent = nullptr);
    ~PreviewWindow() override;

    const Document& document() const { return m_document; }

    // Pages from 0; indexes outside the document show the nearest page.
    int currentPage() const;
    void showPage(int index);
    void firstPage();
    void previousPage();
    void nextPage();
    void lastPage();

    // 1 = the page's real size on this screen.
    double zoom() const;
    void setZoom(double zoom);
    void zoomIn();
    void zoomOut();
    void fitPageWidth();
    void fitWholePage();
    // A choice of the zoom box ("150 %", "Ancho de página") or a typed
    // percentage ("130", "130 %"); anything else leaves the zoom as it was.
    void applyZoomText(const QString& text);

    // Moves to the next line after the last one found (from the current
    // page's top when the text changed) that contains `text`, ignoring case,
    // going on from the first page after the last; shows its page and marks
    // the line. False, with a note in the status line, when no line holds it.
    bool findNext(const QString& text);

    // The line of the last search hit on its page, in page pixels; empty when none.
    QRectF markedLine() const;
    // "Página 2 de 5", or the outcome of the last action.
    QString statusText() const;

    void print();
    void exportPdf();
    void exportText();
    void save();
    void open();

private:
    void fitToScreen();
    void buildToolBar();
    void setDocument(Document document);
    void refresh();
    QString askPath(const QString& caption, const QString& suffix, const QString& filter);
    void run(const QString& done, const std::function<void()>& action);

    Document m_document;
    PreviewPrompts* m_prompts;
    std::unique_ptr<PreviewPrompts> m_ownPrompts;
    PageView* m_view = nullptr;
    QScrollArea* m_scroll = nullptr;
    QSpinBox* m_pageBox = nullptr;
    QLabel* m_pageCount = nullptr;
    QComboBox* m_zoomBox = nullptr;
    QLineEdit* m_findBox = nullptr;
    QLabel* m_status = nullptr;
    QString m_note;
    QString m_lastSearch;
    int m_hitPage = -1;
    int m_hitLine = -1;
};

}  // namespace report
