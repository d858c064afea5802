/*
 * Keeps a table in memory with a cursor, the editing of one row at a time, a filter and signals
 * for the controls that show it. Opening turns a packet into a Binding first and only then
 * installs it over the present data. Cells live in m_store, m_rows holds pointers to them in
 * storage order, and with a filter in force m_view lists the indexes in m_rows of the rows shown;
 * public positions count shown rows and pass through storageIndex(). While a row is edited
 * m_editRow points to its cells, in a copy for Edit and in the stored row itself for Insert. Moves
 * of the cursor settle a pending edit through checkBrowseMode() first.
 */
#include "db/DataSet.h"

#include <algorithm>
#include <utility>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "db/Field.h"
#include "db/Filter.h"
#include "db/Messages.h"
#include "rtl/Exception.h"

namespace db {

namespace {

// A single shared null cell, so that cellAt() can return a reference even where there is no cell.
const Cell& nullCell()
{
    static const Cell null;
    return null;
}

// Stands in for the values that a packet row shorter than its columns does not hold.
const rtl::Variant& nullVariant()
{
    static const rtl::Variant null = rtl::Variant::Null();
    return null;
}

}  // namespace

// What a packet becomes before it replaces the dataset's data: the fields in
// order (dynamic ones still owned here), the converted rows and the filter
// resolved for them.
struct DataSet::Binding {
    QList<Field*> fields;
    // Owns the dynamic fields until install() takes them over, so an opening that fails takes them
    // away with the Binding.
    std::vector<std::unique_ptr<Field>> created;
    int columnCount = 0;
    RowStore store;
    std::deque<Cell*> rows;
    std::unique_ptr<Filter> filter;
};

DataSet::DataSet(QObject* owner) : QObject(owner)
{
    watchOwner();
}

DataSet::~DataSet()
{
    m_destroying = true;
    // Fields that outlive the dataset are left without a pointer to it. The dynamic ones are
    // destroyed after this body, together with the members, and by then have no dataset either.
    for (Field* field : std::as_const(m_fields)) {
        field->m_dataSet = nullptr;
        field->m_column = -1;
    }
    m_fields.clear();
}

// The owner's destroyed() comes before it deletes its children, which is the
// moment from which no handler of the owner may run any more.
void DataSet::watchOwner()
{
    if (m_ownerDestroying)
        return;
    QObject* owner = parent();
    if (owner == m_watchedOwner)
        return;
    // Without this, the death of a former owner would silence the events of a dataset that now
    // belongs to another.
    if (m_watchedOwner)
        disconnect(m_watchedOwner, &QObject::destroyed, this, nullptr);
    m_watchedOwner = owner;
    if (owner)
        connect(owner, &QObject::destroyed, this, [this] { m_ownerDestroying = true; });
}

bool DataSet::destroying() const
{
    return m_destroying || m_ownerDestroying;
}

// Calls a handler unless the dataset or its owner is being destroyed. The owner is looked up again
// each time because the parent may have changed since the last event.
void DataSet::fire(const NotifyEvent& event)
{
    watchOwner();
    if (event && !destroying())
        event(*this);
}

void DataSet::raise(const QString& what) const
{
    throw rtl::EDatabaseError(what);
}

void DataSet::checkActive() const
{
    if (!active())
        raise(messages::closed(objectName()));
}

void DataSet::checkInactive() const
{
    if (active())
        raise(messages::open(objectName()));
}

// Rows are inserted and fields written in tight loops; a signal nobody
// listens to should cost a test, not a call into the meta-object system.
// The count may stay above the real number (Qt does not report every
// disconnection), which only means emitting to nobody.
void DataSet::connectNotify(const QMetaMethod&)
{
    ++m_listeners;
}

void DataSet::disconnectNotify(const QMetaMethod&)
{
    if (m_listeners > 0)
        --m_listeners;
}

// Emits the signal given as template argument, but only when somebody may be listening and the
// controls are not disabled. Changes made while they are disabled are not queued; enableControls()
// announces a full reset instead.
template <auto Signal, typename... Args>
void DataSet::notify(Args... args)
{
    if (m_listeners > 0 && m_controlsDisabled == 0)
        (this->*Signal)(args...);
}

void DataSet::disableControls()
{
    // Sent before the counter rises, since notify() is silent from then on. It pairs with the
    // reset that the last enableControls() sends.
    if (m_controlsDisabled == 0)
        notify<&DataSet::aboutToReset>();
    ++m_controlsDisabled;
}

// Calls nest: after two disableControls() the first enable only lowers the count from 2 to 1, and
// the second one notifies. A call too many does nothing.
void DataSet::enableControls()
{
    if (m_controlsDisabled == 0)
        return;
    if (--m_controlsDisabled > 0)
        return;
    // What changed in the meantime is unknown to the listeners, so rows, cursor and state are all
    // announced anew.
    notify<&DataSet::reset>();
    notify<&DataSet::currentChanged>(m_current);
    notify<&DataSet::stateChanged>();
}

void DataSet::setState(DataSetState state)
{
    if (state == m_state)
        return;
    m_state = state;
    notify<&DataSet::stateChanged>();
}

// ---- open state

void DataSet::setActive(bool active)
{
    if (active)
        open();
    else
        close();
}

void DataSet::open()
{
    if (active())
        return;
    openWith(fetchPacket());
}

// Discards a pending edit instead of posting it. The handler runs last, when rows and dynamic
// fields are gone and the state is already Inactive.
void DataSet::close()
{
    if (!active())
        return;
    notify<&DataSet::aboutToReset>();
    dropRows();
    m_useView = false;
    releaseFields();
    setState(DataSetState::Inactive);
    notify<&DataSet::reset>();
    fire(afterClose);
}

// Persistent fields stay attached but lose their column until the next opening; dynamic ones are
// let go and destroyed.
void DataSet::releaseFields()
{
    QList<Field*> kept;
    for (Field* field : std::as_const(m_fields)) {
        field->m_column = -1;
        if (field->m_persistent)
            kept.append(field);
        else
            field->m_dataSet = nullptr;
    }
    // The list is replaced before the dynamic fields are destroyed, so m_fields never holds a
    // pointer to a dead field.
    m_fields = kept;
    m_dynamicFields.clear();
    m_columnCount = 0;
}

// Does the work of opening that may raise (matching columns, converting values, resolving the
// filter) without touching the rows on show, so a failed opening leaves them as they were.
DataSet::Binding DataSet::bind(DataPacket& packet)
{
    Binding binding;
    for (Field* field : std::as_const(m_fields)) {
        if (field->m_persistent)
            binding.fields.append(field);
    }
    // Only a dataset without persistent fields gets one dynamic field for each packet column.
    // Otherwise the persistent ones decide what is kept.
    if (binding.fields.isEmpty()) {
        for (const FieldDef& def : std::as_const(packet.fields)) {
            auto field = std::make_unique<Field>(def);
            field->m_dataSet = this;
            binding.fields.append(field.get());
            binding.created.push_back(std::move(field));
        }
    }

    // Column of the packet that feeds each data field, in column order.
    std::vector<Field*> dataFields;
    // Runs parallel to dataFields. With persistent fields B and A over a packet with columns A, B
    // and C, sources is {1, 0}: each stored row has two cells, B first, and C is dropped.
    std::vector<int> sources;
    for (Field* field : std::as_const(binding.fields)) {
        // Lookup fields take no cell in the row, so they need no column in the packet.
        if (field->m_kind == FieldKind::Lookup)
            continue;
        const auto found =
            std::find_if(packet.fields.cbegin(), packet.fields.cend(), [&](const FieldDef& def) {
                return def.name.compare(field->fieldName(), Qt::CaseInsensitive) == 0;
            });
        if (found == packet.fields.cend())
            raise(messages::fieldNotFound(field->fieldName(), objectName()));
        dataFields.push_back(field);
        sources.push_back(static_cast<int>(found - packet.fields.cbegin()));
    }
    binding.columnCount = static_cast<int>(dataFields.size());
    binding.store = RowStore(binding.columnCount);

    for (std::size_t r = 0; r < packet.rows.size(); ++r) {
        const PacketRows::ConstRow source = std::as_const(packet.rows)[r];
        Cell* row = binding.store.allocate();
        binding.rows.push_back(row);
        for (std::size_t c = 0; c < dataFields.size(); ++c) {
            const auto from = static_cast<std::size_t>(sources[c]);
            // A packet row may be shorter than the column list; the cells it lacks are stored as
            // null.
            const rtl::Variant& value = from < source.size() ? source[from] : nullVariant();
            try {
                row[c] = Cell(dataFields[c]->toStored(value));
            } catch (const rtl::Exception& error) {
                // The conversion error does not know the field, so it is raised again with the
                // field's name.
                raise(messages::invalidFieldValue(dataFields[c]->fieldName(), error.message()));
            }
        }
        // The packet outlives the opening (afterOpen runs before openWith
        // returns), so its rows' memory goes back as soon as they are stored.
        packet.rows.releaseBefore(r + 1);
    }

    if (m_filtered && m_filter) {
        // A new filter is built from the text instead of resolving m_filter, which still serves
        // the rows now open and must stay as it is if this opening fails.
        binding.filter = std::make_unique<Filter>(m_filterText);
        binding.filter->resolve(binding.fields, objectName());
    }
    return binding;
}

namespace {

// The allocator keeps the blocks a large packet's rows leave behind
// resident, for its own later use; trimming gives their pages back to the
// system.
void releaseFreedPacket(DataPacket& packet)
{
    constexpr std::size_t kLargePacketRows = 8192;
    // Asked before the rows are replaced, because afterwards the packet is empty.
    const bool large = packet.rows.size() >= kLargePacketRows;
    packet.rows = PacketRows();
#if defined(__GLIBC__)
    if (large)
        malloc_trim(0);
#else
    Q_UNUSED(large);
#endif
}

}  // namespace

void DataSet::openWith(DataPacket packet)
{
    // The order matters: bind() may raise and has to come while the old data is still in place.
    // Only when it has succeeded are the old rows closed and the new ones installed.
    Binding binding = bind(packet);
    releaseFreedPacket(packet);
    if (active())
        close();
    install(std::move(binding));
    fire(afterOpen);
}

// Puts a finished Binding in place of the dataset's data. Matching and conversion are already
// done; what is left is moving, numbering and notifying.
void DataSet::install(Binding&& binding)
{
    notify<&DataSet::aboutToReset>();
    m_fields = binding.fields;
    for (auto& created : binding.created)
        m_dynamicFields.push_back(std::move(created));
    int column = 0;
    // Numbers the columns as bind() laid out the cells, skipping lookups: data, lookup, data gives
    // 0, -1, 1. If the two orders differed, fields would read each other's cells.
    for (Field* field : std::as_const(m_fields))
        field->m_column = field->m_kind == FieldKind::Lookup ? -1 : column++;
    m_columnCount = binding.columnCount;
    m_rows = std::move(binding.rows);
    m_store = std::move(binding.store);
    // With no new filter the old one stays; bind() makes one only when filtering is on.
    if (binding.filter)
        m_filter = std::move(binding.filter);
    m_buffer.clear();
    m_editRow = nullptr;
    m_modified = false;
    // Comes before rebuildView(), which uses the filter only when the dataset is active.
    setState(DataSetState::Browse);
    rebuildView();
    notify<&DataSet::reset>();
    notify<&DataSet::currentChanged>(m_current);
}

// Empties rows, view and pending edit without a signal; the callers surround it with aboutToReset
// and reset. An empty dataset has cursor -1 and is at both ends at once.
void DataSet::dropRows()
{
    m_buffer.clear();
    m_editRow = nullptr;
    m_modified = false;
    m_rows.clear();
    m_store.clear();
    m_view.clear();
    m_current = -1;
    m_bof = m_eof = true;
}

// Unlike close(), leaves the dataset open with its fields and filter. A pending edit is discarded.
void DataSet::removeAllRows()
{
    checkActive();
    notify<&DataSet::aboutToReset>();
    dropRows();
    setState(DataSetState::Browse);
    notify<&DataSet::reset>();
    notify<&DataSet::currentChanged>(m_current);
}

// ---- fields

void DataSet::addPersistentField(Field* field)
{
    field->m_dataSet = this;
    // The field gets its column at the next install(); until then cellAt() answers null for it.
    field->m_column = -1;
    m_fields.append(field);
}

void DataSet::removeField(Field* field)
{
    m_fields.removeOne(field);
    field->m_dataSet = nullptr;
    field->m_column = -1;
}

Field* DataSet::field(int index) const
{
    if (index < 0 || index >= fieldCount())
        throw rtl::EListError(messages::listIndex(index));
    return m_fields[index];
}

// The first field with that name, ignoring case, or null; fieldByName() is the variant that
// raises.
Field* DataSet::findField(const QString& name) const
{
    for (Field* field : m_fields) {
        if (field->fieldName().compare(name, Qt::CaseInsensitive) == 0)
            return field;
    }
    return nullptr;
}

Field* DataSet::fieldByName(const QString& name) const
{
    Field* field = findField(name);
    if (!field)
        raise(messages::fieldNotFound(name, objectName()));
    return field;
}

QStringList DataSet::fieldNames() const
{
    QStringList names;
    for (const Field* field : m_fields)
        names.append(field->fieldName());
    return names;
}

// Lookup fields are left out, as they have no data of their own.
QList<FieldDef> DataSet::dataFieldDefs() const
{
    QList<FieldDef> defs;
    for (const Field* field : m_fields) {
        if (field->m_kind == FieldKind::Data)
            defs.append(field->def());
    }
    return defs;
}

// Takes names separated by semicolons, with blanks around them allowed, as in "ID; NAME". An
// unknown name raises.
QList<Field*> DataSet::fieldList(const QString& names) const
{
    QList<Field*> list;
    for (const QString& name : names.split(u';'))
        list.append(fieldByName(name.trimmed()));
    return list;
}

// ---- rows and cursor

std::size_t DataSet::storageIndex(int position) const
{
    Q_ASSERT(position >= 0 && position < visibleRowCount());
    // With a view of {1, 4}, position 1 is row 4 of m_rows; without a view the position is the
    // index itself.
    return m_useView ? m_view[static_cast<std::size_t>(position)]
                     : static_cast<std::size_t>(position);
}

int DataSet::visibleRowCount() const
{
    return static_cast<int>(m_useView ? m_view.size() : m_rows.size());
}

// A row being inserted is already among the visible rows but does not count as a record until it
// is posted.
int DataSet::recordCount() const
{
    return visibleRowCount() - (m_state == DataSetState::Insert ? 1 : 0);
}

// Answers null instead of raising for a position or column that does not exist, such as the -1 of
// a lookup field or of a field of a closed dataset.
const Cell& DataSet::cellAt(int position, int column) const
{
    if (column < 0 || position < 0 || position >= visibleRowCount())
        return nullCell();
    if (column >= m_columnCount)
        return nullCell();
    // The row being edited is read from where its changes are, so unposted values are seen at
    // once.
    if (editing() && position == m_current)
        return m_editRow[column];
    return m_rows[storageIndex(position)][column];
}

void DataSet::setCurrentValue(int column, Cell&& value)
{
    if (!editing())
        raise(messages::notEditing(objectName()));
    // Fields of an open dataset always have a column of the row being edited.
    const bool inRow = column >= 0 && column < m_columnCount;
    Q_ASSERT(inRow);
    if (!inRow)
        return;
    m_editRow[column] = std::move(value);
    // This mark is what makes checkBrowseMode() post the row instead of cancelling it.
    m_modified = true;
    notify<&DataSet::rowChanged>(m_current);
}

// Sets cursor and end marks together. The marks change even when the position does not, as when
// next() runs into the end. Pass replaced when another row has come to the same position, or the
// listeners would not hear of it.
void DataSet::setCurrent(int position, bool bof, bool eof, bool replaced)
{
    m_bof = bof;
    m_eof = eof;
    if (position == m_current && !replaced)
        return;
    m_current = position;
    notify<&DataSet::currentChanged>(position);
}

void DataSet::moveTo(int position)
{
    checkActive();
    checkBrowseMode();
    // Tested after the pending edit is settled, since posting or cancelling may take a row out of
    // view.
    if (position < 0 || position >= visibleRowCount())
        throw rtl::EListError(messages::listIndex(position));
    setCurrent(position, false, false);
}

// Takes a position as it was shown before a pending edit is settled. If an untouched insertion at
// 2 is open and the caller asks for 5, cancelling removes row 2, and the row meant is now at 4.
void DataSet::moveToShown(int position)
{
    checkActive();
    const int shown = visibleRowCount();
    const int settled = m_current;
    checkBrowseMode();
    if (visibleRowCount() < shown && settled < position)
        --position;
    moveTo(position);
}

void DataSet::first()
{
    checkActive();
    checkBrowseMode();
    const bool empty = visibleRowCount() == 0;
    // On an empty dataset the cursor is -1 and both end marks are set.
    setCurrent(empty ? -1 : 0, true, empty);
}

void DataSet::last()
{
    checkActive();
    checkBrowseMode();
    const int count = visibleRowCount();
    setCurrent(count - 1, count == 0, true);
}

void DataSet::next()
{
    checkActive();
    checkBrowseMode();
    // At the last row the cursor stays there and only the end mark is set, so a loop of next()
    // still sees the last row before it stops.
    if (m_current + 1 < visibleRowCount())
        setCurrent(m_current + 1, false, false);
    else
        setCurrent(m_current, visibleRowCount() == 0, true);
}

void DataSet::prior()
{
    checkActive();
    checkBrowseMode();
    if (m_current > 0)
        setCurrent(m_current - 1, false, false);
    else
        setCurrent(m_current, true, visibleRowCount() == 0);
}

// ---- editing

void DataSet::insert()
{
    checkActive();
    checkBrowseMode();
    // The new row goes before the current one. Without a current row the cursor is -1, hence the
    // 0.
    const int position = std::max(m_current, 0);
    // When the filter shows no rows there is no storage position to insert before, so the row goes
    // to the end of m_rows.
    const std::size_t storage =
        position < visibleRowCount() ? storageIndex(position) : m_rows.size();
    beginInsert(position, storage);
}

void DataSet::append()
{
    checkActive();
    checkBrowseMode();
    beginInsert(visibleRowCount(), m_rows.size());
}

// Adds an empty row at a visible position and a storage index, which the callers keep consistent,
// and begins editing it. The filter is not asked until the row is posted.
void DataSet::beginInsert(int position, std::size_t storage)
{
    notify<&DataSet::rowAboutToBeInserted>(position);
    Cell* row = m_store.allocate();
    m_rows.insert(m_rows.begin() + static_cast<std::ptrdiff_t>(storage), row);
    if (m_useView) {
        // Rows from the insertion point on have moved up by one. With a view of {1, 3}, inserting
        // at position 1 and storage 3 gives first {1, 4} and then {1, 3, 4}.
        for (std::size_t& index : m_view) {
            if (index >= storage)
                ++index;
        }
        m_view.insert(m_view.begin() + position, storage);
    }
    // Where cancel() puts the cursor back.
    m_cancelPosition = m_current;
    // An insertion is edited directly in its stored row, so post() has nothing to copy and
    // cancel() has to erase the row.
    m_editRow = row;
    m_modified = false;
    m_current = position;
    m_bof = m_eof = false;
    setState(DataSetState::Insert);
    notify<&DataSet::rowInserted>(position);
    notify<&DataSet::currentChanged>(position);
}

void DataSet::edit()
{
    checkActive();
    if (editing())
        return;
    // With no row to edit, editing means inserting the first one.
    if (visibleRowCount() == 0) {
        insert();
        return;
    }
    const Cell* row = m_rows[storageIndex(m_current)];
    // Works on a copy, so the stored row keeps its old values until post() and cancel() only has
    // to drop the copy. m_editRow points into this buffer, which must not be resized while the
    // edit lasts.
    m_buffer.assign(row, row + m_columnCount);
    m_editRow = m_buffer.data();
    m_modified = false;
    setState(DataSetState::Edit);
}

void DataSet::post()
{
    checkActive();
    if (!editing())
        return;
    // Checked before anything changes, so a missing value leaves the row in editing with its
    // changes intact. cellAt() gives the values as edited.
    for (const Field* field : std::as_const(m_fields)) {
        if (field->required() && field->m_kind == FieldKind::Data &&
            cellAt(m_current, field->m_column).isNull())
            raise(messages::fieldRequired(field->fieldName()));
    }
    const int position = m_current;
    const std::size_t storage = storageIndex(position);
    // Only Edit has a copy to bring back; an inserted row already holds its values.
    if (m_state == DataSetState::Edit)
        std::move(m_buffer.begin(), m_buffer.end(), m_rows[storage]);
    m_buffer.clear();
    m_editRow = nullptr;
    m_modified = false;
    setState(DataSetState::Browse);
    notify<&DataSet::rowChanged>(position);
    // The filter is asked only now that the final values are stored and the state is Browse again.
    if (m_useView && !passesFilter(m_rows[storage]))
        hideRow(position);
    fire(afterPost);
}

// A posted row that no longer passes the filter leaves the visible rows; the
// cursor stays at the same position, which now shows the next row.
void DataSet::hideRow(int position)
{
    notify<&DataSet::rowAboutToBeRemoved>(position);
    // Only the view loses the row. It remains in m_rows, so dataPacket() still includes it.
    m_view.erase(m_view.begin() + position);
    notify<&DataSet::rowRemoved>(position);
    const int count = visibleRowCount();
    // With three rows shown, hiding position 1 leaves the cursor at 1, on the next row; hiding
    // position 2 moves it back to 1 and sets the end mark.
    setCurrent(std::min(position, count - 1), count == 0, count == 0 || position >= count, true);
}

void DataSet::cancel()
{
    checkActive();
    if (m_state == DataSetState::Edit) {
        m_buffer.clear();
        m_editRow = nullptr;
        m_modified = false;
        setState(DataSetState::Browse);
        notify<&DataSet::rowChanged>(m_current);
    } else if (m_state == DataSetState::Insert) {
        const int position = m_current;
        m_editRow = nullptr;
        m_modified = false;
        // The state leaves Insert before the row is erased, so that listeners to the removal do
        // not find a row in editing that no longer exists.
        setState(DataSetState::Browse);
        eraseRow(position);
        const int count = visibleRowCount();
        // Returns to the row that was current before the insertion, or to -1 when the dataset is
        // empty again.
        setCurrent(std::min(m_cancelPosition, count - 1), count == 0, count == 0, true);
    }
}

void DataSet::eraseRow(int position)
{
    const std::size_t storage = storageIndex(position);
    notify<&DataSet::rowAboutToBeRemoved>(position);
    // The cells go back to the store before the pointer to them leaves m_rows.
    m_store.release(m_rows[storage]);
    m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(storage));
    if (m_useView) {
        m_view.erase(m_view.begin() + position);
        // The reverse of the shift in beginInsert(): erasing storage 3 from a view of {1, 3, 4}
        // gives first {1, 4} and then {1, 3}.
        for (std::size_t& index : m_view) {
            if (index > storage)
                --index;
        }
    }
    notify<&DataSet::rowRemoved>(position);
}

void DataSet::deleteRecord()
{
    checkActive();
    // A row not yet posted is deleted by cancelling its insertion, which also restores the cursor.
    if (m_state == DataSetState::Insert) {
        cancel();
        return;
    }
    // Ends the edit first, or m_editRow and the state would refer to a row that is gone.
    if (m_state == DataSetState::Edit)
        cancel();
    if (visibleRowCount() == 0)
        raise(messages::empty(objectName()));
    const int position = m_current;
    eraseRow(position);
    const int count = visibleRowCount();
    setCurrent(std::min(position, count - 1), count == 0, count == 0 || position >= count, true);
}

// Settles a pending edit instead of merely testing for one: a changed row is posted, an untouched
// one cancelled. If post() raises, the caller's move does not take place and the row stays in
// editing.
void DataSet::checkBrowseMode()
{
    if (!editing())
        return;
    if (m_modified)
        post();
    else
        cancel();
}

// ---- filter

bool DataSet::passesFilter(const Cell* row) const
{
    return !m_filter || m_filter->matches(row);
}

// Works out again which rows are shown and puts the cursor on the first. It sends no signals; the
// callers do.
void DataSet::rebuildView()
{
    m_useView = m_filtered && m_filter && active();
    m_view.clear();
    if (m_useView) {
        for (std::size_t i = 0; i < m_rows.size(); ++i) {
            if (m_filter->matches(m_rows[i]))
                m_view.push_back(i);
        }
    }
    const bool empty = visibleRowCount() == 0;
    m_current = empty ? -1 : 0;
    m_bof = true;
    m_eof = empty;
}

// Common end of setFilter() and setFiltered(). With filtering on, the steps that may raise come
// before the members change, so a filter that cannot be resolved leaves the old one in force.
void DataSet::applyFilter(std::unique_ptr<Filter> filter, const QString& text, bool filtered)
{
    const bool applies = active() && filtered;
    if (applies) {
        checkBrowseMode();
        if (filter)
            filter->resolve(m_fields, objectName());
    }
    m_filterText = text;
    m_filter = std::move(filter);
    m_filtered = filtered;
    // A closed dataset only remembers the settings; bind() builds and resolves the filter at the
    // next opening.
    if (!active())
        return;
    notify<&DataSet::aboutToReset>();
    rebuildView();
    notify<&DataSet::reset>();
    notify<&DataSet::currentChanged>(m_current);
}

void DataSet::setFilter(const QString& text)
{
    if (text == m_filterText)
        return;
    // Blank text means no filter, though the text is kept as given.
    applyFilter(text.trimmed().isEmpty() ? nullptr : std::make_unique<Filter>(text), text,
                m_filtered);
}

void DataSet::setFiltered(bool filtered)
{
    if (filtered == m_filtered)
        return;
    // Builds the filter anew from its text, because one set while filtering was off has not been
    // resolved against the fields.
    applyFilter(m_filterText.trimmed().isEmpty() ? nullptr : std::make_unique<Filter>(m_filterText),
                m_filterText, filtered);
}

// ---- searching

QList<rtl::Variant> DataSet::keyList(const QList<Field*>& keys, const rtl::Variant& values) const
{
    QList<rtl::Variant> list;
    // A single key takes the value whole, except that an array of one element is unwrapped by the
    // loop below. Several keys need an array with as many elements: two keys and a plain value
    // raise.
    if (keys.size() == 1 && !(values.isArray() && values.elementCount() == 1)) {
        list.append(values);
        return list;
    }
    const int given = values.isArray() ? values.elementCount() : 1;
    if (given != keys.size())
        raise(messages::keyValueCount(static_cast<int>(keys.size()), given));
    // Goes by the array's own bounds, which need not begin at 0.
    for (int i = values.lowBound(); i <= values.highBound(); ++i)
        list.append(values.at(i));
    return list;
}

// Goes through the visible rows in order and returns the first in which every key equals its
// value, or -1. Rows hidden by the filter are not found.
int DataSet::findRow(const QList<Field*>& keys, const QList<rtl::Variant>& values) const
{
    const int count = visibleRowCount();
    for (int position = 0; position < count; ++position) {
        bool match = true;
        for (int k = 0; k < keys.size() && match; ++k)
            match = keys[k]->valueAt(position) == values[k];
        if (match)
            return position;
    }
    return -1;
}

// Settles a pending edit even if the search then fails; in that case the cursor stays where it is.
bool DataSet::locate(const QString& keyFields, const rtl::Variant& keyValues)
{
    checkActive();
    checkBrowseMode();
    const QList<Field*> keys = fieldList(keyFields);
    const int position = findRow(keys, keyList(keys, keyValues));
    if (position < 0)
        return false;
    setCurrent(position, false, false);
    return true;
}

// Searches like locate() but moves nothing and leaves a pending edit open, so unposted values take
// part. A closed dataset or a search without result gives Null.
rtl::Variant DataSet::lookup(const QString& keyFields, const rtl::Variant& keyValues,
                             const QString& resultFields) const
{
    if (!active())
        return rtl::Variant::Null();
    const QList<Field*> keys = fieldList(keyFields);
    const QList<Field*> results = fieldList(resultFields);
    const int position = findRow(keys, keyList(keys, keyValues));
    if (position < 0)
        return rtl::Variant::Null();
    if (results.size() == 1)
        return results.front()->valueAt(position);
    // Several result fields come as an array from 0 in the order asked for, so "A;B" gives
    // elements 0 and 1.
    rtl::Variant values = rtl::Variant::Array(0, static_cast<int>(results.size()) - 1);
    for (int i = 0; i < results.size(); ++i)
        values.setAt(i, results[i]->valueAt(position));
    return values;
}

// ---- data

DataPacket DataSet::dataPacket() const
{
    DataPacket packet;
    QList<const Field*> dataFields;
    for (const Field* field : m_fields) {
        if (field->m_kind == FieldKind::Data) {
            packet.fields.append(field->def());
            dataFields.append(field);
        }
    }
    const bool inserting = m_state == DataSetState::Insert;
    // The loop below goes through m_rows, so the visible position of the new row is turned into
    // its storage index.
    const std::size_t pending = inserting ? storageIndex(m_current) : 0;
    packet.rows.setWidth(static_cast<std::size_t>(dataFields.size()));
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        // A row not yet posted is no part of the data. An edit in progress needs no such care,
        // because the stored row still holds the old values.
        if (inserting && i == pending)
            continue;
        const Cell* row = m_rows[i];
        const PacketRows::Row values = packet.rows.appendRow();
        // Uses the field's column and not its place in the field list, since lookup fields in
        // between make the two differ.
        for (qsizetype c = 0; c < dataFields.size(); ++c)
            values[static_cast<std::size_t>(c)] = row[dataFields[c]->m_column].toVariant();
    }
    return packet;
}

}  // namespace db
