#pragma once

#include <QString>

class QPrinter;
class QWidget;

namespace report {

// What a preview window asks of its user besides the window itself: where
// to write or read a file, which printer and pages to print, and reading a
// failure. The Qt implementation shows the standard dialogs; a host with a
// dialog service of its own, or a test, supplies another.
class PreviewPrompts {
public:
    virtual ~PreviewPrompts();

    // A path to write, or empty when cancelled; `filter` as QFileDialog takes it.
    virtual QString saveFileName(QWidget* parent, const QString& caption,
                                 const QString& suggestedName, const QString& filter) = 0;
    // A path to read, or empty when cancelled.
    virtual QString openFileName(QWidget* parent, const QString& caption,
                                 const QString& filter) = 0;
    // Lets the user choose the printer, pages and copies of a document of
    // `pageCount` pages; false when cancelled.
    virtual bool setUpPrinter(QWidget* parent, QPrinter& printer, int pageCount) = 0;
    // Shows a failure's message (Spanish, plain text).
    virtual void showError(QWidget* parent, const QString& message) = 0;
};

// The system's file and print dialogs and a message box.
class QtPreviewPrompts final : public PreviewPrompts {
public:
    QString saveFileName(QWidget* parent, const QString& caption, const QString& suggestedName,
                         const QString& filter) override;
    QString openFileName(QWidget* parent, const QString& caption, const QString& filter) override;
    bool setUpPrinter(QWidget* parent, QPrinter& printer, int pageCount) override;
    void showError(QWidget* parent, const QString& message) override;
};

}  // namespace report
