#pragma once

#include <QColor>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QModelIndex>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTableView>

#include <functional>

class QAction;

namespace db {
class DataSet;
class DataSource;
class Field;
class TableModel;
}  // namespace db

namespace vcl {

// One column of a data grid, bound to a field by name.
struct DBGridColumn {
    QString fieldName;
    // Pixels in the original platform's default font (see designedWidth); -1
    // takes the default width (defaultColumnWidth).
    int width = -1;
    bool readOnly = false;  // the cell is shown but not edited here
    QColor color;           // cell background; invalid keeps the grid's
    QStringList pickList;   // choices offered by the cell's editor; empty: typed
    bool ellipsis = false;  // the cell's editor carries an ellipsis button
};

// The data grid: a table view over the dataset of a data source, one row
// per visible row of the dataset, the columns given (every field without
// columns), each titled with its field's display label. The current cell
// follows the dataset's cursor and moving the current cell moves the cursor
// (settling a pending edit first; when the dataset refuses, the failure goes
// to the standard error display and the current cell returns to the cursor).
//
// Looks: the background is the system's tooltip colour, titles are Arial
// 11 px in black, a column's colour paints its cells.
//
// A cell's editor is at least as wide as the cell's text and the editor's
// own parts (the ellipsis button, a combo box's arrow and widest choice)
// need; wider than its cell, it reaches over the next cells, kept inside the
// grid where it can be.
//
// Editing writes through db::TableModel: a value the field refuses (a text
// that is not a date in a date field) keeps the cell's old value and goes
// to the standard error display (vcl::Dialogs) with the field's conversion
// message. A pick-list cell is edited with a combo box of its choices; the
// choice is stored as the field takes the chosen text (a field of one
// character keeps its first letter: "S - Si" stores "S"). The editor of an
// ellipsis column carries a "..." button (the action named "ellipsis");
// pressing it drops what was typed and runs onEditButtonClick with the grid
// as sender, under vcl::runGuarded, on the cursor's row.
//
// Rows are selected as a spreadsheet's are (click, Shift, Ctrl, a row's
// title); the current cell is the dataset's cursor. A column the user widens
// or narrows keeps that width, by field name, across opens and closes until
// the widths are restored (the titles' menu "Restaurar anchos originales",
// the action named "restoreWidths").
class DBGrid : public QTableView {
    Q_OBJECT

public:
    using NotifyEvent = std::function<void(QObject& sender)>;

    explicit DBGrid(QWidget* parent = nullptr);
    ~DBGrid() override;

    NotifyEvent onEditButtonClick;

    db::DataSource* dataSource() const;
    void setDataSource(db::DataSource* source);
    // The data source's dataset, or null.
    db::DataSet* dataSet() const;

    const QList<DBGridColumn>& columns() const { return m_columns; }
    void setColumns(const QList<DBGridColumn>& columns);
    // The column at a visible index, or null.
    const DBGridColumn* columnAt(int index) const;

    // The field of the current column, or null.
    db::Field* selectedField() const;

    // The width a column without one gets: its title, or the field's size
    // in digits (ten for fields without a size), whichever is wider, in the
    // grid's fonts, plus a margin.
    int defaultColumnWidth(int column) const;
    // The width of a column designed `width` pixels wide in the original
    // platform's default font: scaled by the ratio of the average character
    // width of the grid's font to that font's, so that the texts it was
    // measured for fit again.
    int designedWidth(int width) const;

    // Runs the ellipsis button's action for the current cell, as pressing
    // the button does; nothing on a column without one.
    void editButtonClick();

    // Dataset positions of the rows with a selected cell, ascending, each once.
    QList<int> selectedRows() const;

    // Pixel widths the user gave columns, by field name (letter case as the
    // column names it); setting them applies them to the columns shown.
    const QHash<QString, int>& userWidths() const { return m_userWidths; }
    void setUserWidths(const QHash<QString, int>& widths);
    // Forgets the user's widths and shows the columns' own again.
    void restoreDesignWidths();

    db::TableModel& tableModel() const { return *m_model; }

signals:
    // The user resized a column, or the widths were restored.
    void userWidthsChanged();

protected:
    void changeEvent(QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override;

private:
    void applyColumns();
    void applyWidths();
    void rememberUserWidth(int column, int width);
    void watchModel();
    void followCursor();
    void showCurrent();
    void reportRejectedEdit(const QString& message);

    db::TableModel* m_model;
    db::DataSource* m_source = nullptr;
    QList<DBGridColumn> m_columns;
    QHash<QString, int> m_userWidths;
    bool m_applyingWidths = false;    // section sizes set here are not the user's
    QPointer<db::DataSet> m_watched;  // the dataset whose cursor the grid follows
    QMetaObject::Connection m_cursorWatch;
    // Set while the grid moves its current cell itself, and while the model
    // changes its rows (the view then shifts its current cell on its own);
    // the cursor is not moved then.
    bool m_following = false;
    bool m_restructuring = false;
    // Set while the grid follows the cursor without repainting or scrolling
    // (each needs the rows' positions, which the vertical header works out
    // afresh, over every row, after each insert; the header's highlight
    // needs them even while the grid is hidden); showCurrent does both once
    // when control is back in the event loop.
    bool m_quietFollow = false;
    bool m_showPending = false;
};

}  // namespace vcl
