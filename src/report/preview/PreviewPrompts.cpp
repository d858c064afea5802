/*
 * Answers the preview's questions with Qt's standard modal dialogs, each call returning once the
 * user has closed its dialog.
 */
#include "report/preview/PreviewPrompts.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>

namespace report {

// Defined here, out of line, to give the class's virtual table one home.
PreviewPrompts::~PreviewPrompts() = default;

QString QtPreviewPrompts::saveFileName(QWidget* parent, const QString& caption,
                                       const QString& suggestedName, const QString& filter)
{
    return QFileDialog::getSaveFileName(parent, caption, suggestedName, filter);
}

QString QtPreviewPrompts::openFileName(QWidget* parent, const QString& caption,
                                       const QString& filter)
{
    return QFileDialog::getOpenFileName(parent, caption, QString(), filter);
}

bool QtPreviewPrompts::setUpPrinter(QWidget* parent, QPrinter& printer, int pageCount)
{
    QPrintDialog dialog(&printer, parent);
    // Page numbers count from 1 here, unlike the preview's own indexes.
    dialog.setMinMax(1, pageCount);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange);
    return dialog.exec() == QDialog::Accepted;
}

void QtPreviewPrompts::showError(QWidget* parent, const QString& message)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), message, QMessageBox::Ok,
                    parent);
    // Without this Qt may take a message containing tags for rich text and hide part of it.
    box.setTextFormat(Qt::PlainText);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("Aceptar"));
    box.exec();
}

}  // namespace report
