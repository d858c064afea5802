/*
 * Turns each dialog request into a modal Qt dialog over the active window, and the user's reaction
 * into the service's own values. Each call runs its dialog to the end before reading it, so
 * nothing is kept between calls. A dialog left without accepting comes back as an empty optional;
 * a message box has no such result and falls back to the button dismissAnswer picks.
 */
#include "vcl/QtDialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <array>
#include <utility>

#include "report/preview/PreviewWindow.h"
#include "vcl/DatePickerDialog.h"
#include "vcl/QbeDialog.h"

namespace vcl {

namespace {

// messageBox goes through this table to add the buttons, to find the escape button and to read the
// answer, so a button without a row here would be neither shown nor reported.
constexpr std::array<std::pair<DialogButton, QMessageBox::StandardButton>, 4> kButtons = {{
    {DialogButton::Ok, QMessageBox::Ok},
    {DialogButton::Cancel, QMessageBox::Cancel},
    {DialogButton::Yes, QMessageBox::Yes},
    {DialogButton::No, QMessageBox::No},
}};

QMessageBox::Icon qtIcon(DialogIcon icon)
{
    switch (icon) {
        case DialogIcon::Information:
            return QMessageBox::Information;
        case DialogIcon::Warning:
            return QMessageBox::Warning;
        case DialogIcon::Error:
            return QMessageBox::Critical;
        case DialogIcon::Question:
            return QMessageBox::Question;
        case DialogIcon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

// The platform breaks lines at a lone CR as well; Qt's labels only at LF.
QString displayLines(QString text)
{
    // Pairs go first: with the lone CR replaced first, "a\r\nb" would get two line feeds and show
    // a blank line.
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
}

QWidget* dialogParent()
{
    // Null while no window of the application is active; the dialog then opens without a parent.
    return QApplication::activeWindow();
}

}  // namespace

DialogButton QtDialogs::messageBox(const MessageRequest& request)
{
    QMessageBox box(qtIcon(request.icon), request.caption, displayLines(request.text),
                    QMessageBox::NoButton, dialogParent());
    // Without this Qt guesses the format, and a message that looks like markup would be drawn as
    // rich text.
    box.setTextFormat(Qt::PlainText);
    for (const auto& [ours, theirs] : kButtons) {
        if (request.buttons.testFlag(ours))
            box.addButton(theirs)->setText(DialogButtonText(ours));
    }
    const DialogButton dismissed = dismissAnswer(request.buttons);
    for (const auto& [ours, theirs] : kButtons) {
        if (ours == dismissed)
            box.setEscapeButton(box.button(theirs));
    }
    box.exec();
    for (const auto& [ours, theirs] : kButtons) {
        // button() is null for a button that was not added, so without the null check a box closed
        // with no button clicked would match the first absent row: Ok on a Yes/No box.
        if (box.clickedButton() && box.clickedButton() == box.button(theirs))
            return ours;
    }
    return dismissed;
}

std::optional<rtl::DateTime> QtDialogs::pickDate(rtl::DateTime initial, const QString& caption)
{
    DatePickerDialog dialog(rtl::toQDate(initial), caption, dialogParent());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return rtl::fromQDate(dialog.selectedDate());
}

std::optional<QList<db::QbeCondition>> QtDialogs::queryByExample(const QList<db::QbeField>& fields,
                                                                 const QString& caption)
{
    QbeDialog dialog(fields, caption, dialogParent());
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.conditions();
}

void QtDialogs::showReportPreview(const report::Document& document)
{
    report::PreviewWindow preview(document, nullptr, dialogParent());
    preview.exec();
}

std::optional<QString> QtDialogs::inputText(const QString& caption, const QString& label,
                                            const QString& initial)
{
    bool accepted = false;
    const QString text = QInputDialog::getText(dialogParent(), caption, label, QLineEdit::Normal,
                                               initial, &accepted);
    // The flag decides, not the text: OK on an empty field is an answer, the empty string.
    if (!accepted)
        return std::nullopt;
    return text;
}

std::optional<QString> QtDialogs::saveFileName(const QString& caption, const QString& suggested,
                                               const QString& filter)
{
    const QString path = QFileDialog::getSaveFileName(dialogParent(), caption, suggested, filter);
    // There is no separate flag here: a cancel arrives as an empty path.
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

}  // namespace vcl
