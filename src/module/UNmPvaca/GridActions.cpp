/*
 * Gives a grid its context menu and shortcuts for marking rows, setting dates, searching,
 * exporting and printing, and keeps a count of marked rows in the status bar. The commands work on
 * lists of visible row numbers, either all rows or the selected ones. Changes go through
 * writeRows, which writes by way of the grid's table model with the controls disabled and then
 * puts the selection back. The table's change signals lead to a fresh count, so the commands never
 * update the summary themselves. The grid may have no table or a closed one, and the commands then
 * have nothing to work on.
 */
#include "module/UNmPvaca/GridActions.h"

#include <QAction>
#include <QDate>
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>

#include <numeric>

#include "db/CsvWriter.h"
#include "db/DataSet.h"
#include "db/Field.h"
#include "db/TableModel.h"
#include "report/ListReport.h"
#include "report/OutputGuard.h"
#include "report/SafeFile.h"
#include "rtl/DateTime.h"
#include "rtl/Exception.h"
#include "rtl/NumberFormat.h"
#include "vcl/DBGrid.h"
#include "vcl/Dialogs.h"

using namespace Qt::StringLiterals;

namespace UNmPvaca {

namespace {

// The field that holds a row's mark: "S" is marked, and anything else counts as unmarked.
const QString kMark = u"PRO_CESA"_s;
const QString kDays = u"DIA_PEND"_s;
// What a clerk knows a row by: the employee's code and names, the contract.
const QStringList kSearched{u"COD_EMPL"_s, u"NOM_EMPL"_s, u"APE_EMPL"_s, u"NRO_CONT"_s};
const QString kFindCaption = u"Buscar"_s;
constexpr int kTitleMargin = 6;    // pixels beside a column's title on paper
constexpr int kSummaryMargin = 8;  // pixels

// The grid's selection as plain cell ranges: a model reset (the controls
// coming back after a loop) drops the view's own, whose indexes it voids.
class KeptSelection {
public:
    // Both corners are inclusive, in the range as in the rectangle: columns 2 to 4 of rows 5 to 9
    // become left 2, right 4, top 5, bottom 9. Nothing here points into the model, so the copy
    // survives a reset.
    explicit KeptSelection(const QItemSelectionModel& selection)
    {
        for (const QItemSelectionRange& range : selection.selection())
            m_ranges << QRect(QPoint(range.left(), range.top()),
                              QPoint(range.right(), range.bottom()));
    }

    // Restores by position, so it suits operations that keep the rows in their order. A range that
    // no longer fits is dropped whole, not cut down: rows 5 to 9 are lost if only 8 rows remain.
    void restore(QItemSelectionModel& selection) const
    {
        const QAbstractItemModel& model = *selection.model();
        QItemSelection kept;
        for (const QRect& range : m_ranges) {
            if (range.bottom() < model.rowCount() && range.right() < model.columnCount())
                kept.select(model.index(range.top(), range.left()),
                            model.index(range.bottom(), range.right()));
        }
        // Replaces whatever is selected by now, and clears it if no range was kept.
        selection.select(kept, QItemSelectionModel::ClearAndSelect);
    }

private:
    QList<QRect> m_ranges;
};

}  // namespace

// The grid owns this object and the menu, and the status bar owns the label. The table is taken
// once, here, and may be null. The menu has to exist before buildActions fills it, and the last
// call sets the first text, as the signals only report later changes.
GridActions::GridActions(vcl::DBGrid& grid, QStatusBar& statusBar, const QString& listTitle)
    : QObject(&grid),
      m_grid(grid),
      m_table(grid.dataSet()),
      m_menu(new QMenu(&grid)),
      m_summary(new QLabel(&statusBar)),
      m_listTitle(listTitle)
{
    m_menu->setObjectName(u"gridMenu"_s);
    m_summary->setObjectName(u"LblMarcados"_s);
    // The bar has no size grip: the text would touch the window's edge.
    m_summary->setContentsMargins(0, 0, kSummaryMargin, 0);
    statusBar.addPermanentWidget(m_summary);
    buildActions();
    // Without this policy Qt does not emit the signal connected next.
    m_grid.setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scrolling view the reported point is relative to its viewport, not to the whole widget
    // with its headers, so it is mapped from there.
    connect(&m_grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { m_menu->popup(m_grid.viewport()->mapToGlobal(at)); });
    watchRows();
    showSummary();
}

GridActions::~GridActions() = default;

// Creates one command and puts it in both the grid and the menu. The name becomes the object name
// by which action() finds it, so it must be unique among the commands.
QAction* GridActions::addAction(const char* name, const QString& text, const QKeySequence& shortcut,
                                void (GridActions::*handler)())
{
    auto* entry = new QAction(text, this);
    entry->setObjectName(QString::fromLatin1(name));
    entry->setShortcut(shortcut);
    // The shortcut works only while the grid or one of its children has the focus, which leaves
    // the same keys free for the rest of the window.
    entry->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // A handler can throw, as columnOf does, and Qt does not support exceptions leaving a slot, so
    // each one runs inside runGuarded.
    connect(entry, &QAction::triggered, this,
            [this, handler] { vcl::runGuarded([this, handler] { (this->*handler)(); }); });
    m_grid.addAction(entry);
    m_menu->addAction(entry);
    m_actions << entry;
    return entry;
}

// The order of the calls is the order of the menu. Empty braces in place of a key sequence mean
// that the command has no shortcut.
void GridActions::buildActions()
{
    addAction("markAll", u"Marcar todos"_s, {}, &GridActions::markAll);
    addAction("unmarkAll", u"Desmarcar todos"_s, {}, &GridActions::unmarkAll);
    addAction("markSelected", u"Marcar seleccionados"_s, {}, &GridActions::markSelected);
    m_menu->addSeparator();
    addAction("startDate", u"Fecha de inicio de disfrute para los seleccionados..."_s, {},
              &GridActions::startDateOnSelected);
    addAction("paymentDate", u"Fecha de pago para los seleccionados..."_s, {},
              &GridActions::paymentDateOnSelected);
    m_menu->addSeparator();
    addAction("find", u"Buscar..."_s, QKeySequence::Find, &GridActions::find);
    addAction("findNext", u"Buscar siguiente"_s, QKeySequence::FindNext, &GridActions::findAgain);
    m_menu->addSeparator();
    addAction("exportAll", u"Exportar a CSV..."_s, {}, &GridActions::exportAll);
    addAction("exportSelected", u"Exportar seleccionados a CSV..."_s, {},
              &GridActions::exportSelected);
    addAction("printAll", u"Imprimir lista..."_s, QKeySequence::Print, &GridActions::printAll);
    addAction("printSelected", u"Imprimir seleccionados..."_s, {}, &GridActions::printSelected);
    m_menu->addSeparator();
    addAction("calendar", u"Calendario de vacaciones..."_s,
              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), &GridActions::showCalendar);
}

void GridActions::showCalendar()
{
    // The callback is optional; while none is set the command does nothing.
    if (onCalendar)
        onCalendar();
}

// Spans the visible rows' FEC_INDI dates, from the earliest day to the end of the latest day's
// month. Dates of 12 March and 20 May give 12 March to 31 May. Null dates are skipped, and if none
// is left, or there is no open table, the default range for today is used.
CalendarRange GridActions::calendarRange(QDate today) const
{
    QDate first;
    QDate last;
    const db::Field* start = m_table ? m_table->findField(u"FEC_INDI"_s) : nullptr;
    if (start && m_table->active()) {
        for (int row = 0; row < m_table->visibleRowCount(); ++row) {
            const rtl::Variant value = start->valueAt(row);
            if (value.isNull())
                continue;
            const QDate day = rtl::toQDate(value.toDouble());
            first = first.isValid() ? std::min(first, day) : day;
            last = last.isValid() ? std::max(last, day) : day;
        }
    }
    if (!first.isValid())
        return defaultCalendarRange(today);
    // Going to the first of the next month and back one day finds the month's end whatever its
    // length, in February and December too.
    return {first, QDate(last.year(), last.month(), 1).addMonths(1).addDays(-1)};
}

QList<QAction*> GridActions::actions() const
{
    return m_actions;
}

QAction* GridActions::action(const QString& objectName) const
{
    for (QAction* entry : m_actions) {
        if (entry->objectName() == objectName)
            return entry;
    }
    return nullptr;
}

QList<int> GridActions::allRows() const
{
    QList<int> rows(m_table && m_table->active() ? m_table->visibleRowCount() : 0);
    std::iota(rows.begin(), rows.end(), 0);
    return rows;
}

// With nothing selected the current row stands in, so the commands for selected rows still act on
// the row under the cursor. The list is empty only if there is no such row either.
QList<int> GridActions::selectedRows() const
{
    QList<int> rows = m_grid.selectedRows();
    if (rows.isEmpty() && m_table && m_table->currentPosition() >= 0)
        rows << m_table->currentPosition();
    return rows;
}

// Writing goes through the grid's model, so a field can be written only if the grid shows it as a
// column; otherwise this throws.
int GridActions::columnOf(const QString& fieldName) const
{
    const db::TableModel& model = m_grid.tableModel();
    for (int column = 0; column < model.columnCount(); ++column) {
        if (model.fieldAt(column)->fieldName() == fieldName)
            return column;
    }
    throw rtl::Exception(u"La cuadrícula no muestra el campo %1"_s.arg(fieldName));
}

// Writes one value to a field of the given rows. Having nothing to write counts as success. The
// first refused row stops the loop: rows written before it keep the new value, and the cursor is
// not moved back.
bool GridActions::writeRows(const QList<int>& rows, const QString& fieldName, const QVariant& value)
{
    if (!m_table || !m_table->active() || rows.isEmpty())
        return true;
    db::TableModel& model = m_grid.tableModel();
    const int column = columnOf(fieldName);
    db::DataSet& table = *m_table;
    // An edit still open on the current row is settled before the position is noted and other rows
    // are visited.
    table.checkBrowseMode();
    const int back = table.currentPosition();
    const KeptSelection selection(*m_grid.selectionModel());
    bool written = true;
    {
        // The end of this block brings the controls back, which resets the model and voids the
        // view's selection. That is why the selection is copied before the block and restored
        // after it, while the cursor returns inside it, unseen.
        const db::DisabledControls quiet(table);
        for (int row : rows) {
            written = model.setData(model.index(row, column), value);
            if (!written)
                break;
        }
        if (written)
            table.moveTo(back);
    }
    selection.restore(*m_grid.selectionModel());
    return written;
}

bool GridActions::setMarks(const QList<int>& rows, bool marked)
{
    return writeRows(rows, kMark, marked ? u"S"_s : u"N"_s);
}

// Proposes the current row's date, or today if it has none, and writes the chosen day to all the
// selected rows. The result is false for an empty table, a cancelled dialog or a refused row.
bool GridActions::setDateOnSelected(const QString& fieldName)
{
    if (!m_table || !m_table->active() || m_table->isEmpty())
        return false;
    const db::Field& field = *m_table->fieldByName(fieldName);
    const rtl::DateTime initial = field.isNull() ? rtl::Date() : field.asDateTime();
    const std::optional<rtl::DateTime> day =
        vcl::Dialogs::current().pickDate(initial, field.displayLabel());
    // A cancelled dialog gives no day, and the short circuit then keeps writeRows from running.
    return day && writeRows(selectedRows(), fieldName, rtl::toQDate(*day));
}

bool GridActions::findNext(const QString& text)
{
    const int count = m_table && m_table->active() ? m_table->visibleRowCount() : 0;
    if (text.isEmpty() || count == 0)
        return false;
    QList<const db::Field*> searched;
    for (const QString& name : kSearched)
        searched << m_table->fieldByName(name);
    // The search begins after the current row, wraps round and tries the current row last: with 5
    // rows and the cursor on 3, it visits 4, 0, 1, 2 and 3. A position below zero starts it at row
    // 0.
    const int from = std::max(m_table->currentPosition(), -1) + 1;
    for (int step = 0; step < count; ++step) {
        const int row = (from + step) % count;
        for (const db::Field* field : std::as_const(searched)) {
            // Each field is searched on its own, so a text that runs from the first names into the
            // last names matches nothing.
            if (field->asStringAt(row).contains(text, Qt::CaseInsensitive)) {
                m_table->moveTo(row);
                return true;
            }
        }
    }
    return false;
}

void GridActions::find()
{
    const std::optional<QString> text = vcl::Dialogs::current().inputText(
        kFindCaption, u"Identificación, nombres, apellidos o contrato:"_s, m_lastSearch);
    if (!text || text->isEmpty())
        return;
    // Stored only after a non-empty answer, so cancelling keeps the earlier text for the next
    // repeat.
    m_lastSearch = *text;
    findAgain();
}

void GridActions::findAgain()
{
    // With no text to repeat, the user is asked for one. The two methods call each other only
    // once, because find returns here only with a text that is not empty.
    if (m_lastSearch.isEmpty()) {
        find();
        return;
    }
    if (!findNext(m_lastSearch))
        vcl::Dialogs::current().information(u"Ningún registro contiene \"%1\"."_s.arg(m_lastSearch),
                                            kFindCaption);
}

// One line per row and one text per grid column, in the model's order; listDocument builds its
// columns in that same order, and the two must stay in step.
QList<QStringList> GridActions::shownTexts(const QList<int>& rows) const
{
    const db::TableModel& model = m_grid.tableModel();
    QList<const db::Field*> fields;
    for (int column = 0; column < model.columnCount(); ++column)
        fields << model.fieldAt(column);
    QList<QStringList> texts;
    texts.reserve(rows.size());
    for (int row : rows) {
        QStringList line;
        line.reserve(fields.size());
        for (const db::Field* field : std::as_const(fields))
            line << field->asStringAt(row);
        texts << line;
    }
    return texts;
}

report::Document GridActions::listDocument(const QList<int>& rows) const
{
    const db::TableModel& model = m_grid.tableModel();
    const QFontMetrics titles(m_grid.horizontalHeader()->font());
    QList<report::ListColumn> columns;
    for (int column = 0; column < model.columnCount(); ++column) {
        // On paper every title is read whole, also where the grid cuts it.
        const QString title = model.fieldAt(column)->displayLabel();
        // The wider of the two wins: a title 90 pixels wide over a column of 80 gives 96, the
        // title plus its margin, while a column of 120 stays at 120.
        columns << report::ListColumn{
            title,
            std::max(m_grid.columnWidth(column), titles.horizontalAdvance(title) + kTitleMargin)};
    }
    return report::prepareList(m_listTitle, columns, shownTexts(rows));
}

void GridActions::printList(bool selectedOnly)
{
    if (!m_table || !m_table->active())
        return;
    vcl::Dialogs::current().showReportPreview(
        listDocument(selectedOnly ? selectedRows() : allRows()));
}

// Exports the columns the grid shows, in its order; fields of the table without a column are left
// out.
QByteArray GridActions::csv(const QList<int>& rows) const
{
    const db::TableModel& model = m_grid.tableModel();
    QList<const db::Field*> fields;
    for (int column = 0; column < model.columnCount(); ++column)
        fields << model.fieldAt(column);
    return db::rowsCsv(fields, rows);
}

void GridActions::exportCsv(bool selectedOnly)
{
    if (!m_table || !m_table->active())
        return;
    const QString caption = u"Exportar a CSV"_s;
    const std::optional<QString> path = vcl::Dialogs::current().saveFileName(
        caption, u"vacaciones.csv"_s, u"Archivos CSV (*.csv);;Todos los archivos (*)"_s);
    if (!path)
        return;
    const QList<int> rows = selectedOnly ? selectedRows() : allRows();
    // The path is checked before anything is written, and the success message below is reached
    // only if neither the check nor the writing throws.
    report::checkOutputs({{caption, *path}}, m_keptFiles);
    report::writeFileAtomically(*path, csv(rows));
    vcl::Dialogs::current().information(
        u"Se exportaron %1 registros a %2."_s.arg(rows.size()).arg(*path), caption);
}

// Goes through all visible rows each time and keeps no running total. Marked rows with 15, 7.5 and
// no pending days give 3 marked and 22.5 days, since a missing figure adds zero but its row still
// counts.
QString GridActions::markedSummary() const
{
    int marked = 0;
    double days = 0;
    if (m_table && m_table->active()) {
        const db::Field& mark = *m_table->fieldByName(kMark);
        const db::Field& pending = *m_table->fieldByName(kDays);
        const int count = m_table->visibleRowCount();
        for (int row = 0; row < count; ++row) {
            // A row typed in through the navigator may hold neither yet.
            const rtl::Variant choice = mark.valueAt(row);
            if (choice.isEmptyOrNull() || choice.toString() != u"S")
                continue;
            ++marked;
            const rtl::Variant value = pending.valueAt(row);
            days += value.isEmptyOrNull() ? 0.0 : value.toDouble();
        }
    }
    return u"Marcados: %1    Días: %2"_s.arg(marked).arg(rtl::FormatFloat(u"#,##0.##"_s, days));
}

void GridActions::showSummary()
{
    m_summary->setText(markedSummary());
}

// While the controls are disabled the table says nothing, and at the end
// that it changed wholesale: a loop over every row costs one count.
void GridActions::watchRows()
{
    if (!m_table)
        return;
    db::DataSet* table = m_table;
    // Each signal triggers a full recount, so the summary stays right without knowing which row
    // changed or what it held before.
    const auto recount = [this] { showSummary(); };
    connect(table, &db::DataSet::rowChanged, this, recount);
    connect(table, &db::DataSet::rowInserted, this, recount);
    connect(table, &db::DataSet::rowRemoved, this, recount);
    connect(table, &db::DataSet::reset, this, recount);
}

}  // namespace UNmPvaca
