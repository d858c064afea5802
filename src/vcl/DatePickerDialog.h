#pragma once

#include <QDate>
#include <QDialog>

class QCalendarWidget;

namespace vcl {

// A month calendar with "Aceptar" and "Cancelar", in Spanish. Activating a
// day (double click, Enter) accepts it. The calendar's objectName is
// "calendar".
class DatePickerDialog : public QDialog {
    Q_OBJECT

public:
    DatePickerDialog(const QDate& initial, const QString& caption, QWidget* parent = nullptr);

    QDate selectedDate() const;
    QCalendarWidget* calendar() const { return m_calendar; }

private:
    QCalendarWidget* m_calendar;
};

}  // namespace vcl
