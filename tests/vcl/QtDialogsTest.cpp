/*
 * Runs the dialogs of vcl::QtDialogs for real and plays the user's part. The dialog calls block
 * until their dialog closes, so a test first arms whenModal with what the user would do and only
 * then makes the call. The armed action runs inside the dialog's own event loop, checks what is
 * shown, and ends the dialog by a click, a key, accept or reject. The test then compares the value
 * that the blocked call returned.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <functional>

#include "report/preview/PreviewWindow.h"
#include "rtl/DateTime.h"
#include "rtl/FormatSettings.h"
#include "vcl/DatePickerDialog.h"
#include "vcl/QbeDialog.h"
#include "vcl/QtDialogs.h"

using namespace Qt::StringLiterals;
using vcl::DialogButton;

namespace {

// Acts on the next modal dialog of type W once it is up, from the event loop
// that dialog runs; a dialog that does not come, or is not a W, fails the
// test and is closed so that nothing hangs.
template <class W>
void whenModal(std::function<void(W&)> act)
{
    // On the heap because whenModal returns before the dialog exists; the timer deletes itself
    // once it has acted or given up.
    auto* poll = new QTimer;
    // The ten seconds count from the arming, not from the moment a dialog appears.
    auto deadline = std::make_shared<QDeadlineTimer>(10000);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, deadline, act] {
        QWidget* modal = QApplication::activeModalWidget();
        // No dialog and a dialog of another type both give null here, so either one is polled
        // again until the deadline.
        if (auto* dialog = qobject_cast<W*>(modal)) {
            poll->deleteLater();
            act(*dialog);
            return;
        }
        if (deadline->hasExpired()) {
            poll->deleteLater();
            ADD_FAILURE() << "the expected modal dialog did not come up";
            if (modal)
                modal->close();
        }
    });
    poll->start(5);
}

// Matches the whole caption and gives null when no button bears it.
QPushButton* buttonWithText(QMessageBox& box, const QString& text)
{
    for (QAbstractButton* button : box.buttons()) {
        if (button->text() == text)
            return qobject_cast<QPushButton*>(button);
    }
    return nullptr;
}

}  // namespace

TEST(QtDialogs, MessageBoxShowsPlainLinesSpanishButtonsAndAnswersTheClick)
{
    struct Case {
        vcl::DialogButtons buttons;
        QStringList shown;  // captions, sorted
        QString click;      // empty: dismissed with Escape
        DialogButton answer;
    };
    // The Escape rows show what dismissal means: Cancel where it is offered, and Ok where Ok is
    // the sole button.
    const Case cases[] = {
        {DialogButton::Yes | DialogButton::No, {u"No"_s, u"Sí"_s}, u"Sí"_s, DialogButton::Yes},
        {DialogButton::Yes | DialogButton::No, {u"No"_s, u"Sí"_s}, u"No"_s, DialogButton::No},
        {DialogButton::Ok | DialogButton::Cancel,
         {u"Aceptar"_s, u"Cancelar"_s},
         QString(),
         DialogButton::Cancel},
        {DialogButton::Ok, {u"Aceptar"_s}, {}, DialogButton::Ok},
    };
    vcl::QtDialogs dialogs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.click.toStdString());
        QStringList shownButtons;
        // Armed before messageBox, which does not return until the box is closed. Capturing by
        // reference works because the action runs during that call, while this iteration's locals
        // still live.
        whenModal<QMessageBox>([&](QMessageBox& box) {
            EXPECT_EQ(box.windowTitle(), u"Programación"_s);
            // The lone CR and the CRLF sent below each arrive as one line feed, and the tags stay
            // literal text.
            EXPECT_EQ(box.text(), u"Línea 1\nLínea 2 <b>3</b>\nFin"_s);
            EXPECT_EQ(box.textFormat(), Qt::PlainText);
            EXPECT_EQ(box.icon(), QMessageBox::Question);
            for (QAbstractButton* button : box.buttons())
                shownButtons << button->text();
            if (c.click.isEmpty()) {
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QApplication::sendEvent(&box, &escape);
            } else {
                buttonWithText(box, c.click)->click();
            }
        });
        const DialogButton answer = dialogs.messageBox(
            {vcl::DialogKind::Confirmation, u"Programación"_s,
             u"Línea 1\rLínea 2 <b>3</b>\r\nFin"_s, vcl::DialogIcon::Question, c.buttons});
        EXPECT_EQ(answer, c.answer);
        // Sorted so that the order in which the box lists its buttons does not matter.
        shownButtons.sort();
        EXPECT_EQ(shownButtons, c.shown);
    }
}

TEST(QtDialogs, DatePickerStartsOnTheInitialDayAndAnswersTheChosenOne)
{
    vcl::QtDialogs dialogs;
    whenModal<vcl::DatePickerDialog>([](vcl::DatePickerDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), u"Fecha de inicio"_s);
        EXPECT_EQ(dialog.calendar()->selectedDate(), QDate(2024, 3, 15));
        dialog.calendar()->setSelectedDate(QDate(2024, 4, 2));
        dialog.accept();
    });
    // The added half is noon of 15 March: the calendar must still open on that day, and the answer
    // is the plain date 2 April.
    EXPECT_EQ(dialogs.pickDate(rtl::EncodeDate(2024, 3, 15) + 0.5, u"Fecha de inicio"_s),
              rtl::EncodeDate(2024, 4, 2));

    whenModal<vcl::DatePickerDialog>([](vcl::DatePickerDialog& dialog) { dialog.reject(); });
    EXPECT_EQ(dialogs.pickDate(rtl::EncodeDate(2024, 3, 15), {}), std::nullopt);
}

TEST(QtDialogs, QueryByExampleRefusesABadValueAndAnswersTheCorrectedOne)
{
    // Pinned so that day/month/year input and the Spanish error do not depend on the machine's
    // settings.
    rtl::ScopedFormatSettings pinned(rtl::FormatSettings::spanishColombia());
    vcl::QtDialogs dialogs;
    const QList<db::QbeField> fields = {
        {u"fec_ingr"_s, u"Fecha Inicio"_s, db::FieldType::DateTime}};
    whenModal<vcl::QbeDialog>([](vcl::QbeDialog& dialog) {
        // The editor is found by object name, the field's name followed by ".value".
        auto* editor = dialog.findChild<QLineEdit*>(u"fec_ingr.value"_s);
        auto* accept = dialog.findChild<QPushButton*>(u"accept"_s);
        editor->setText(u"30/02/2021"_s);
        accept->click();
        // February has no 30th, so accepting must leave the dialog open with the refused text
        // quoted in the error.
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.errorText(), u"'30/02/2021' no es una fecha y hora válida"_s);
        editor->setText(u"28/02/2021"_s);
        accept->click();
    });
    const auto answer = dialogs.queryByExample(fields, u"Contratos"_s);
    ASSERT_TRUE(answer.has_value());
    // The test leaves the operator alone, so Equal is what the dialog starts with; the second
    // value stays empty.
    const QList<db::QbeCondition> expected = {{u"fec_ingr"_s,
                                               db::QbeOperator::Equal,
                                               rtl::Variant::FromDate(rtl::EncodeDate(2021, 2, 28)),
                                               {}}};
    EXPECT_EQ(*answer, expected);

    whenModal<vcl::QbeDialog>(
        [](vcl::QbeDialog& dialog) { dialog.findChild<QPushButton*>(u"cancel"_s)->click(); });
    EXPECT_EQ(dialogs.queryByExample(fields, {}), std::nullopt);
}

TEST(QtDialogs, ReportPreviewOpensTheEnginesPreviewOnTheDocument)
{
    vcl::QtDialogs dialogs;
    const report::Document document(u"Reporte de Errores de MNmPvaca"_s, QSizeF(215.9, 279.4),
                                    QMarginsF(10, 10, 10, 10),
                                    std::vector<report::DocumentPage>(3));
    // No document has -1 pages, so a preview that never came up cannot pass for a count.
    int pagesShown = -1;
    whenModal<report::PreviewWindow>([&](report::PreviewWindow& preview) {
        EXPECT_EQ(preview.windowTitle(), document.title());
        pagesShown = preview.document().pageCount();
        // Ends the modal loop; without it showReportPreview would not return.
        preview.reject();
    });
    dialogs.showReportPreview(document);
    EXPECT_EQ(pagesShown, 3);
}
