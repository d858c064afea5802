/*
 * Presents a DataSet as a Qt table and writes edits back through it. The dataset's signals drive
 * the model: connectDataSet() ties each signal sent before a change to the matching begin call and
 * the one sent after it to the end call, the pairing Qt's models require. m_columns maps column
 * numbers to fields; refreshColumns() rebuilds it inside a model reset, and reading, flags and
 * writing find their field there through fieldAt(). setData() announces no change itself and
 * relies on the dataset's signals for that.
 */
#include "db/TableModel.h"

#include <QDate>
#include <QDateTime>

#include "db/DataSet.h"
#include "db/DataSource.h"
#include "db/Field.h"
#include "rtl/DateTime.h"
#include "rtl/Exception.h"

namespace db {

TableModel::TableModel(QObject* parent) : QAbstractTableModel(parent) {}

void TableModel::setDataSource(DataSource* source)
{
    // The old source must be let go first, or a later change of its dataset would replace the one
    // shown. Before the first call there is no connection and this does nothing.
    disconnect(m_sourceConnection);
    if (source)
        m_sourceConnection = connect(source, &DataSource::dataSetChanged, this,
                                     [this](DataSet* dataSet) { setDataSet(dataSet); });
    setDataSet(source ? source->dataSet() : nullptr);
}

void TableModel::setDataSet(DataSet* dataSet)
{
    beginResetModel();
    // Only the dataset's connections are dropped. m_sourceConnection has to survive, because this
    // method also runs from that very signal.
    for (const auto& connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_dataSet = dataSet;
    connectDataSet();
    refreshColumns();
    endResetModel();
}

void TableModel::setColumns(const QStringList& fieldNames)
{
    beginResetModel();
    m_columnNames = fieldNames;
    refreshColumns();
    endResetModel();
}

// flags() consults the list on each call, so it needs no rebuilding of the columns; nothing is
// announced to the views.
void TableModel::setReadOnlyFields(const QStringList& fieldNames)
{
    m_readOnlyNames = fieldNames;
}

// Call it between beginResetModel() and endResetModel(), since it can change the number of
// columns.
void TableModel::refreshColumns()
{
    m_columns.clear();
    if (!m_dataSet)
        return;
    if (m_columnNames.isEmpty()) {
        for (Field* field : m_dataSet->fields())
            m_columns.append(field);
        return;
    }
    // Each listed name takes a column whatever the lookup returns, so positions follow
    // m_columnNames. A null entry shows no header and no text and cannot be selected.
    for (const QString& name : std::as_const(m_columnNames))
        m_columns.append(m_dataSet->findField(name));
}

void TableModel::connectDataSet()
{
    DataSet* ds = m_dataSet;
    if (!ds)
        return;
    m_connections = {
        connect(ds, &DataSet::aboutToReset, this, [this] { beginResetModel(); }),
        connect(ds, &DataSet::reset, this,
                [this] {
                    // The fields are looked up again before the reset ends, because views ask for
                    // columns and cells as soon as it does.
                    refreshColumns();
                    endResetModel();
                }),
        connect(ds, &DataSet::rowAboutToBeInserted, this,
                [this](int row) { beginInsertRows({}, row, row); }),
        connect(ds, &DataSet::rowInserted, this, [this] { endInsertRows(); }),
        connect(ds, &DataSet::rowAboutToBeRemoved, this,
                [this](int row) { beginRemoveRows({}, row, row); }),
        connect(ds, &DataSet::rowRemoved, this, [this] { endRemoveRows(); }),
        connect(ds, &DataSet::rowChanged, this,
                [this](int row) {
                    // A negative row or an empty column list would make invalid indexes. The whole
                    // row is announced, not the one cell that changed.
                    if (row >= 0 && !m_columns.isEmpty())
                        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
                }),
        connect(ds, &QObject::destroyed, this, [this] { setDataSet(nullptr); }),
    };
}

Field* TableModel::fieldAt(int column) const
{
    // An invalid index has column -1 and ends here. A column in range can still give null, as the
    // QPointer empties when its field is destroyed.
    if (column < 0 || column >= m_columns.size())
        return nullptr;
    return m_columns[column];
}

int TableModel::rowCount(const QModelIndex& parent) const
{
    // A table has no child rows, so a valid parent gets 0, as does a dataset that is missing or
    // closed.
    if (parent.isValid() || !m_dataSet || !m_dataSet->active())
        return 0;
    return m_dataSet->visibleRowCount();
}

int TableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant TableModel::data(const QModelIndex& index, int role) const
{
    const Field* field = fieldAt(index.column());
    // The row is checked against the current count, since an index may be older than the last
    // change.
    if (!field || (role != Qt::DisplayRole && role != Qt::EditRole) || index.row() >= rowCount())
        return {};
    // A grid paints outside any guard: a cell that cannot be shown is blank.
    try {
        return field->asStringAt(index.row());
    } catch (const rtl::Exception&) {
        return {};
    }
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    const Field* field = fieldAt(section);
    return field ? QVariant(field->displayLabel()) : QVariant();
}

Qt::ItemFlags TableModel::flags(const QModelIndex& index) const
{
    const Field* field = fieldAt(index.column());
    if (!field)
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // setData() asks flags() as well, so this condition decides both what a view offers for
    // editing and what can be written.
    if (!field->readOnly() && field->fieldKind() == FieldKind::Data &&
        !m_readOnlyNames.contains(field->fieldName(), Qt::CaseInsensitive))
        flags |= Qt::ItemIsEditable;
    return flags;
}

namespace {

// Chooses the setter by the type held in the variant. An invalid variant clears the field, and
// types without a case, texts among them, go through setAsString().
void assign(Field& field, const QVariant& value)
{
    switch (value.typeId()) {
        case QMetaType::UnknownType:
            field.clear();
            break;
        case QMetaType::QDate:
            field.setAsDateTime(rtl::fromQDate(value.toDate()));
            break;
        case QMetaType::QDateTime:
            field.setAsDateTime(rtl::fromQDateTime(value.toDateTime()));
            break;
        case QMetaType::Bool:
            field.setAsBoolean(value.toBool());
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            field.setAsLargeInt(value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            field.setAsFloat(value.toDouble());
            break;
        default:
            field.setAsString(value.toString());
            break;
    }
}

}  // namespace

// A row already in edit or insert mode (a row the grid is entering) takes
// the value into its pending record and is posted when the cursor leaves it;
// any other row is edited and posted at once.
bool TableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    Field* field = fieldAt(index.column());
    if (role != Qt::EditRole || !field || !(flags(index) & Qt::ItemIsEditable) ||
        index.row() >= rowCount())
        return false;
    // The pointer is set here: without a dataset rowCount() is 0 and the test above has returned.
    DataSet& ds = *m_dataSet;
    const bool editing = ds.state() == DataSetState::Edit || ds.state() == DataSetState::Insert;
    // Both parts are needed: with row 3 being edited, a write to row 5 is not pending and gets its
    // own move, edit and post.
    const bool pending = editing && ds.currentPosition() == index.row();
    try {
        if (!pending) {
            ds.moveToShown(index.row());
            ds.edit();
        }
        assign(*field, value);
        if (!pending)
            ds.post();
        return true;
    } catch (const rtl::Exception& error) {
        // Only an edit begun here is undone; cancelling a pending row would throw away the other
        // values entered in it.
        if (!pending && ds.active())
            ds.cancel();
        emit editRejected(error.message());
        return false;
    }
}

}  // namespace db
