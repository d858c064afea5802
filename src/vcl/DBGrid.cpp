#include "vcl/DBGrid.h"

#include <QAccessible>
#include <QAction>
#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <QToolButton>

#include <algorithm>
#include <cmath>

#include "db/DataSet.h"
#include "db/DataSource.h"
#include "db/Field.h"
#include "db/TableModel.h"
#include "rtl/Exception.h"
#include "vcl/Dialogs.h"
#include "vcl/Style.h"

namespace vcl {

namespace {

// What an editor showed when it opened: only a change is written back, so
// that leaving a cell untouched neither edits nor posts its row.
constexpr char kInitialText[] = "morvatInitialText";

// Fields without a size (numbers, dates) get this many digits by default.
constexpr int kDefaultDigits = 10;
constexpr int kCellMargin = 4;

// The average character width, in pixels at 96 dpi, of the 8-point default
// font the original platform's column widths were measured in.
constexpr double kDesignAverageCharWidth = 5.0;

// What a frameless line edit keeps free of text on each side, and beside
// each of its action buttons.
constexpr int kLineEditTextMargin = 2;
constexpr int kLineEditButtonMargin = 4;

// The width `editor` needs to show `text` whole with its own parts.
int editorWidthFor(const QWidget& editor, const QString& text)
{
    if (const auto* combo = qobject_cast<const QComboBox*>(&editor))
        return combo->sizeHint().width();
    const auto* edit = qobject_cast<const QLineEdit*>(&editor);
    if (!edit)
        return 0;
    int buttons = 0;
    for (const QToolButton* button : edit->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
        buttons += button->width() + kLineEditButtonMargin;
    // The cursor after the last character takes a pixel too.
    return edit->fontMetrics().horizontalAdvance(text) + 2 * kLineEditTextMargin + 1 + buttons;
}

QIcon ellipsisIcon()
{
    QPixmap image(16, 16);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    for (int dot = 0; dot < 3; ++dot)
        painter.fillRect(3 + dot * 4, 11, 2, 2, Qt::black);
    painter.end();
    return QIcon(image);
}

// Builds each cell's editor from its column: a combo box of the pick list,
// a line edit with the ellipsis action, or a plain line edit; and paints a
// column's colour under its cells.
class GridDelegate : public QStyledItemDelegate {
public:
    explicit GridDelegate(DBGrid& grid) : QStyledItemDelegate(&grid), m_grid(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override
    {
        const DBGridColumn* column = m_grid.columnAt(index.column());
        if (column && !column->pickList.isEmpty()) {
            auto* combo = new QComboBox(parent);
            combo->addItems(column->pickList);
            // A choice is the end of the edit, as in the platform's grid.
            connect(combo, &QComboBox::activated, this, [this, combo] {
                auto* self = const_cast<GridDelegate*>(this);
                emit self->commitData(combo);
                emit self->closeEditor(combo, QAbstractItemDelegate::SubmitModelCache);
            });
            return combo;
        }
        auto* edit = new QLineEdit(parent);
        edit->setFrame(false);
        if (column && column->ellipsis) {
            QAction* button = edit->addAction(ellipsisIcon(), QLineEdit::TrailingPosition);
            button->setObjectName(QStringLiteral("ellipsis"));
            button->setToolTip(QStringLiteral("..."));
            connect(button, &QAction::triggered, this, [this, edit] {
                auto* self = const_cast<GridDelegate*>(this);
                // The button's action writes the field itself; the text
                // typed so far would overwrite it.
                emit self->closeEditor(edit, QAbstractItemDelegate::RevertModelCache);
                m_grid.editButtonClick();
            });
        }
        return edit;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        const QString text = index.data(Qt::EditRole).toString();
        editor->setProperty(kInitialText, text);
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            combo->setCurrentIndex(choiceOf(*combo, text));
            return;
        }
        if (auto* edit = qobject_cast<QLineEdit*>(editor))
            edit->setText(text);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override
    {
        const QString initial = editor->property(kInitialText).toString();
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            if (combo->currentIndex() >= 0 && combo->currentIndex() != choiceOf(*combo, initial))
                model->setData(index, combo->currentText());
            return;
        }
        if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
            if (edit->text() != initial)
                model->setData(index, edit->text());
        }
    }

    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override
    {
        QStyledItemDelegate::updateEditorGeometry(editor, option, index);
        QRect bounds = editor->geometry();
        bounds.setWidth(
            std::max(bounds.width(), editorWidthFor(*editor, index.data(Qt::EditRole).toString())));
        // Past the grid's right edge, it moves left as far as the grid allows.
        const int overflow = bounds.right() - editor->parentWidget()->width() + 1;
        if (overflow > 0)
            bounds.moveLeft(std::max(0, bounds.left() - overflow));
        editor->setGeometry(bounds);
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const DBGridColumn* column = m_grid.columnAt(index.column());
        if (column && column->color.isValid())
            option->backgroundBrush = column->color;
    }

private:
    // The pick-list entry a stored value stands for: the one that begins
    // with it ("S" for "S - Si"), or none.
    static int choiceOf(const QComboBox& combo, const QString& value)
    {
        if (value.isEmpty())
            return -1;
        for (int i = 0; i < combo.count(); ++i) {
            if (combo.itemText(i).startsWith(value))
                return i;
        }
        return -1;
    }

    DBGrid& m_grid;
};

// The row titles, as the table view makes them, except that they leave
// their highlight alone while the grid follows the cursor quietly: finding a
// row's place takes the header over every row after each insert. The grid
// repaints them with itself afterwards.
class RowHeader : public QHeaderView {
public:
    RowHeader(const bool& quiet, QWidget* parent)
        : QHeaderView(Qt::Vertical, parent), m_quiet(quiet)
    {
        setSectionsClickable(true);
        setHighlightSections(true);
    }

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& old) override
    {
        if (!m_quiet)
            QHeaderView::currentChanged(current, old);
    }

    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override
    {
        if (!m_quiet)
            QHeaderView::selectionChanged(selected, deselected);
    }

private:
    const bool& m_quiet;
};

}  // namespace

DBGrid::DBGrid(QWidget* parent) : QTableView(parent), m_model(new db::TableModel(this))
{
    setVerticalHeader(new RowHeader(m_quietFollow, this));
    setModel(m_model);
    setItemDelegate(new GridDelegate(*this));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    QPalette colours = palette();
    colours.setColor(QPalette::Base, infoBackgroundColor());
    colours.setColor(QPalette::Text, Qt::black);
    setPalette(colours);

    QHeaderView* titles = horizontalHeader();
    titles->setFont(arialFont(11));
    QPalette titleColours = titles->palette();
    titleColours.setColor(QPalette::ButtonText, Qt::black);
    titleColours.setColor(QPalette::WindowText, Qt::black);
    titles->setPalette(titleColours);
    titles->setHighlightSections(false);
    titles->setMinimumSectionSize(8);
    titles->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    titles->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* restore = new QAction(QStringLiteral("Restaurar anchos originales"), titles);
    restore->setObjectName(QStringLiteral("restoreWidths"));
    titles->addAction(restore);
    connect(restore, &QAction::triggered, this, &DBGrid::restoreDesignWidths);
    connect(titles, &QHeaderView::sectionResized, this,
            [this](int column, int, int width) { rememberUserWidth(column, width); });
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 5);
    verticalHeader()->setMinimumSectionSize(fontMetrics().height() + 2);

    connect(m_model, &db::TableModel::editRejected, this, &DBGrid::reportRejectedEdit);
    watchModel();
}

DBGrid::~DBGrid() = default;

db::DataSource* DBGrid::dataSource() const
{
    return m_source;
}

void DBGrid::setDataSource(db::DataSource* source)
{
    m_source = source;
    m_model->setDataSource(source);
    applyColumns();
    followCursor();
}

db::DataSet* DBGrid::dataSet() const
{
    return m_model->dataSet();
}

void DBGrid::setColumns(const QList<DBGridColumn>& columns)
{
    m_columns = columns;
    applyColumns();
    followCursor();
}

const DBGridColumn* DBGrid::columnAt(int index) const
{
    return index >= 0 && index < m_columns.size() ? &m_columns[index] : nullptr;
}

db::Field* DBGrid::selectedField() const
{
    return m_model->fieldAt(currentIndex().column());
}

int DBGrid::defaultColumnWidth(int column) const
{
    const db::Field* field = m_model->fieldAt(column);
    if (!field)
        return horizontalHeader()->defaultSectionSize();
    const int digits = field->size() > 0 ? field->size() : kDefaultDigits;
    const int cells = fontMetrics().horizontalAdvance(QString(digits, u'0'));
    const int title =
        QFontMetrics(horizontalHeader()->font()).horizontalAdvance(field->displayLabel());
    return std::max(cells, title) + kCellMargin;
}

int DBGrid::designedWidth(int width) const
{
    return static_cast<int>(
        std::lround(width * QFontMetricsF(font()).averageCharWidth() / kDesignAverageCharWidth));
}

void DBGrid::editButtonClick()
{
    const DBGridColumn* current = columnAt(currentIndex().column());
    if (!current || !current->ellipsis || !onEditButtonClick)
        return;
    runGuarded([this] { onEditButtonClick(*this); });
}

QList<int> DBGrid::selectedRows() const
{
    QList<int> rows;
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows << row;
    }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void DBGrid::setUserWidths(const QHash<QString, int>& widths)
{
    m_userWidths = widths;
    applyWidths();
}

void DBGrid::restoreDesignWidths()
{
    m_userWidths.clear();
    applyWidths();
    emit userWidthsChanged();
}

void DBGrid::rememberUserWidth(int column, int width)
{
    const DBGridColumn* shown = columnAt(column);
    if (m_applyingWidths || !shown)
        return;
    m_userWidths.insert(shown->fieldName, width);
    emit userWidthsChanged();
}

void DBGrid::applyColumns()
{
    QStringList names;
    QStringList readOnly;
    for (const DBGridColumn& column : std::as_const(m_columns)) {
        names << column.fieldName;
        if (column.readOnly)
            readOnly << column.fieldName;
    }
    m_model->setReadOnlyFields(readOnly);
    m_model->setColumns(names);
    applyWidths();
}

// The header forgets its section sizes whenever the model resets (an open,
// a close, a filter).
void DBGrid::applyWidths()
{
    m_applyingWidths = true;
    for (int i = 0; i < m_model->columnCount(); ++i) {
        const DBGridColumn* column = columnAt(i);
        const int designed =
            column && column->width >= 0 ? designedWidth(column->width) : defaultColumnWidth(i);
        setColumnWidth(i, column ? m_userWidths.value(column->fieldName, designed) : designed);
    }
    m_applyingWidths = false;
}

// The view shifts its current cell on its own while rows come and go; only
// afterwards, with the rows settled, does the cursor say where it belongs.
void DBGrid::watchModel()
{
    const auto restructuring = [this] { m_restructuring = true; };
    const auto settled = [this] {
        m_restructuring = false;
        followCursor();
    };
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, restructuring);
    connect(m_model, &QAbstractItemModel::rowsAboutToBeInserted, this, restructuring);
    connect(m_model, &QAbstractItemModel::rowsAboutToBeRemoved, this, restructuring);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, settled);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, settled);
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        m_restructuring = false;
        applyWidths();
        followCursor();
    });
}

void DBGrid::followCursor()
{
    db::DataSet* ds = dataSet();
    if (m_restructuring || !ds)
        return;
    // The data source may have switched datasets since the last turn.
    if (ds != m_watched) {
        disconnect(m_cursorWatch);
        m_watched = ds;
        m_cursorWatch = connect(ds, &db::DataSet::currentChanged, this, [this] { followCursor(); });
    }
    const int row = ds->active() ? ds->currentPosition() : -1;
    if (row < 0 || row >= m_model->rowCount() || row == currentIndex().row())
        return;
    const int column = std::max(currentIndex().column(), 0);
    m_following = true;
    // Only painting and scrolling are left out: the view's other duties on
    // a move (closing an open editor, opening one on arrival, telling
    // assistive tools) take the ordinary way.
    m_quietFollow = state() != EditingState &&
                    !(editTriggers() & QAbstractItemView::CurrentChanged) &&
                    !QAccessible::isActive() && !indexWidget(currentIndex());
    setCurrentIndex(m_model->index(row, column));
    m_quietFollow = false;
    m_following = false;
}

// Once per event loop turn, however many rows the cursor went through.
void DBGrid::showCurrent()
{
    if (m_showPending)
        return;
    m_showPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_showPending = false;
            const QModelIndex current = currentIndex();
            if (current.isValid() && hasAutoScroll()) {
                // The scroll range has to take in the rows that came.
                executeDelayedItemsLayout();
                scrollTo(current);
            }
            viewport()->update();
            verticalHeader()->viewport()->update();
        },
        Qt::QueuedConnection);
}

void DBGrid::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        applyWidths();
}

void DBGrid::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    // Hidden, the view neither paints nor scrolls; it scrolls when shown.
    if (m_quietFollow && isVisible()) {
        showCurrent();
        return;
    }
    QTableView::selectionChanged(selected, deselected);
}

void DBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    if (m_quietFollow && isVisible()) {
        setAttribute(Qt::WA_InputMethodEnabled,
                     current.isValid() && (current.flags() & Qt::ItemIsEditable));
        showCurrent();
        return;
    }
    QTableView::currentChanged(current, previous);
    if (m_following || m_restructuring || !current.isValid())
        return;
    db::DataSet* ds = dataSet();
    if (!ds || !ds->active() || current.row() == ds->currentPosition())
        return;
    runGuarded([ds, row = current.row()] { ds->moveToShown(row); });
    followCursor();
}

void DBGrid::reportRejectedEdit(const QString& message)
{
    Dialogs::current().showException(rtl::Exception(message));
}

}  // namespace vcl
