#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "module/UNmPvaca/VacationCalendar.h"
#include "report/Document.h"

#include <functional>

class QAction;
class QLabel;
class QMenu;
class QStatusBar;

namespace db {
class DataSet;
class Field;
}  // namespace db

namespace vcl {
class DBGrid;
}

namespace UNmPvaca {

// What a clerk does with many rows of the vacation grid at once, from the
// grid's context menu (right button or the menu key) and shortcuts, with no
// control added to the form:
//   Marcar todos / Desmarcar todos / Marcar seleccionados   PRO_CESA "S" or "N"
//   Fecha de inicio de disfrute / Fecha de pago para los seleccionados...
//                              one date picked once, for every selected row
//   Buscar... (Ctrl+F), Buscar siguiente (F3)   code, names or contract
//   Exportar a CSV... / Exportar seleccionados a CSV...
//   Imprimir lista... (Ctrl+P) / Imprimir seleccionados...
//   Calendario de vacaciones... (Ctrl+Shift+C)   through the form's onCalendar
// and, in a label of the form's status bar, the count of the rows marked
// "S" and the sum of their DIA_PEND, kept current as rows change.
//
// "Selected" rows are the grid's (DBGrid::selectedRows), the cursor's row
// when none is. Values are written through the grid's model, cell by cell,
// as typing them writes them, so every field check applies; the work table's
// controls are disabled meanwhile and the grid's selection is kept. The
// first row the table refuses ends the loop: the model shows why, and the
// cursor stays on that row; rows before it keep their new value.
//
// Every action runs under vcl::runGuarded; dialogs go through vcl::Dialogs.
class GridActions : public QObject {
    Q_OBJECT

public:
    // For the grid's dataset as it is now (the work table); owned by the
    // grid. The label goes into `statusBar` as a permanent widget; printed
    // lists carry `listTitle`.
    GridActions(vcl::DBGrid& grid, QStatusBar& statusBar, const QString& listTitle);
    ~GridActions() override;

    // The context menu's entries in order (each named by objectName).
    QList<QAction*> actions() const;
    QAction* action(const QString& objectName) const;
    // The context menu, built once and owned by the grid.
    QMenu& contextMenu() const { return *m_menu; }

    // Marks (`marked`: "S", else "N") the rows at the dataset positions
    // given. Answers false when a row was refused.
    bool setMarks(const QList<int>& rows, bool marked);
    // Asks for one date (the picker captioned with the field's display
    // label, starting on the cursor row's date or today) and writes it to
    // `fieldName` of the selected rows. Answers false when cancelled or
    // refused.
    bool setDateOnSelected(const QString& fieldName);

    // Moves the cursor to the first row after it (going round to the first
    // row) whose employee code, names or contract, as the grid shows them,
    // contain `text` (letter case ignored); answers false, cursor unmoved,
    // when none does. The rows keep their order.
    bool findNext(const QString& text);
    // Asks for the text (offering the last one), then findNext; a text found
    // nowhere is said in an information box.
    void find();
    // findNext with the last text, or find() when there is none yet.
    void findAgain();

    // The rows at the dataset positions given, as lists of the texts the
    // grid's columns show, in column order.
    QList<QStringList> shownTexts(const QList<int>& rows) const;
    // The list report of those rows: the list's title, the columns' titles
    // and their widths in the grid.
    report::Document listDocument(const QList<int>& rows) const;
    // Shows the list of every row, or of the selected ones, in the preview
    // (from which it prints and exports).
    void printList(bool selectedOnly);

    // The rows at the dataset positions given as comma-separated text of the
    // grid's fields, in column order, as the batch command writes its lists.
    QByteArray csv(const QList<int>& rows) const;
    // Asks for a file name and writes every row, or the selected ones, to it
    // (through a temporary file that replaces it only once complete), then
    // says how many rows it wrote. A file of keptFiles() is refused
    // (rtl::EInOutError) before anything is written.
    void exportCsv(bool selectedOnly);
    // Files an export must never replace: the session's database.
    const QStringList& keptFiles() const { return m_keptFiles; }
    void setKeptFiles(const QStringList& files) { m_keptFiles = files; }

    // What "Calendario de vacaciones..." runs: the form shows the calendar
    // of its company for calendarRange(). Not given: the entry does nothing.
    std::function<void()> onCalendar;
    // From the earliest first day (FEC_INDI) of the loaded rows to the end of
    // the month of the latest, so the vacations they start show whole where
    // they can; defaultCalendarRange(today) when no row has one.
    CalendarRange calendarRange(QDate today) const;

    // Dataset positions of every row, and of the selected ones.
    QList<int> allRows() const;
    QList<int> selectedRows() const;

    // "Marcados: N    Días: D" for the rows marked "S".
    QString markedSummary() const;
    const QLabel& summaryLabel() const { return *m_summary; }

private:
    QAction* addAction(const char* name, const QString& text, const QKeySequence& shortcut,
                       void (GridActions::*handler)());
    void buildActions();
    bool writeRows(const QList<int>& rows, const QString& fieldName, const QVariant& value);
    int columnOf(const QString& fieldName) const;
    void watchRows();
    void showSummary();

    void markAll() { setMarks(allRows(), true); }
    void unmarkAll() { setMarks(allRows(), false); }
    void markSelected() { setMarks(selectedRows(), true); }
    void startDateOnSelected() { setDateOnSelected(QStringLiteral("FEC_INDI")); }
    void paymentDateOnSelected() { setDateOnSelected(QStringLiteral("FEC_PAGO")); }
    void exportAll() { exportCsv(false); }
    void exportSelected() { exportCsv(true); }
    void printAll() { printList(false); }
    void printSelected() { printList(true); }
    void showCalendar();

    vcl::DBGrid& m_grid;
    QPointer<db::DataSet> m_table;
    QList<QAction*> m_actions;
    QMenu* m_menu;
    QLabel* m_summary;
    QString m_listTitle;
    QStringList m_keptFiles;
    QString m_lastSearch;
};

}  // namespace UNmPvaca
