/*
 * Lays a calendar above Ok and Cancel buttons and ends the dialog through QDialog's accept and
 * reject. The chosen day stays in the calendar, where selectedDate reads it.
 */
#include "vcl/DatePickerDialog.h"

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include "vcl/Dialogs.h"

namespace vcl {

DatePickerDialog::DatePickerDialog(const QDate& initial, const QString& caption, QWidget* parent)
    : QDialog(parent), m_calendar(new QCalendarWidget(this))
{
    setWindowTitle(caption.isEmpty() ? QStringLiteral("Seleccione la fecha") : caption);
    m_calendar->setObjectName(QStringLiteral("calendar"));
    m_calendar->setLocale(QLocale(QLocale::Spanish, QLocale::Colombia));
    m_calendar->setGridVisible(true);
    m_calendar->setSelectedDate(initial);
    connect(m_calendar, &QCalendarWidget::activated, this, &QDialog::accept);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Captions come from DialogButtonText, so they read in Spanish whatever Qt translation is
    // loaded.
    buttons->button(QDialogButtonBox::Ok)->setText(DialogButtonText(DialogButton::Ok));
    buttons->button(QDialogButtonBox::Cancel)->setText(DialogButtonText(DialogButton::Cancel));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_calendar);
    layout->addWidget(buttons);
}

// Cancelling does not put the initial date back, so the dialog's result has to be checked before
// this value is used.
QDate DatePickerDialog::selectedDate() const
{
    return m_calendar->selectedDate();
}

}  // namespace vcl
