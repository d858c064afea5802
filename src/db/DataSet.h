#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "db/Cell.h"
#include "db/DataPacket.h"
#include "db/FieldDef.h"
#include "db/RowStore.h"
#include "rtl/Variant.h"

namespace db {

class Field;
class Filter;

enum class DataSetState : std::uint8_t { Inactive, Browse, Edit, Insert };

// A dataset: an ordered set of rows held in memory with a cursor on one of
// them, the fields that read and write the current row, editing with a
// record buffer, a filter and the platform's events.
//
// Subclasses supply the data: open() asks fetchPacket() for the structure and
// the rows. A row is a value per data field, in column order; the rows are
// listed in a double-ended container, so inserting at either end costs O(1)
// amortised and in the middle O(min(distance to an end)).
//
// Positions are counted from 0 over the visible rows (all rows, or those
// that pass the filter while filtered). While a row is being inserted it is
// already visible at the cursor (a grid shows it), but recordCount() does
// not count it until it is posted.
//
// Movement and most operations first settle a pending edit (checkBrowseMode:
// post when something was changed, otherwise cancel), as the platform does.
//
// Errors are EDatabaseError with Spanish messages that name the dataset by
// its objectName(); a failed operation leaves rows, cursor and state as they
// were.
//
// Events are single assignable handlers. None fires while the dataset or its
// owner (the QObject parent) is being destroyed.
class DataSet : public QObject {
    Q_OBJECT

public:
    using NotifyEvent = std::function<void(DataSet&)>;

    explicit DataSet(QObject* owner = nullptr);
    ~DataSet() override;

    NotifyEvent afterOpen;   // after open() (and every load of new data)
    NotifyEvent afterClose;  // after close()
    NotifyEvent afterPost;   // after a row has been posted

    // ---- open state
    bool active() const { return m_state != DataSetState::Inactive; }
    void setActive(bool active);
    // Fetches the data and opens on the first row. Raises what fetchPacket()
    // raises, and the field-not-found error when a persistent field has no
    // column in the data; the dataset then stays closed. No effect when open.
    void open();
    // Drops a pending edit and the rows; dynamic fields are destroyed.
    void close();
    DataSetState state() const { return m_state; }
    // True while the dataset itself or its owner is being destroyed.
    bool destroying() const;

    // ---- rows and cursor (a closed dataset is empty and at Bof and Eof)
    bool isEmpty() const { return visibleRowCount() == 0; }
    // Posted visible rows.
    int recordCount() const;
    // Visible rows including one being inserted (what a grid shows).
    int visibleRowCount() const;
    // Position of the current row, or -1 when there is none.
    int currentPosition() const { return m_current; }
    // Moves to a visible row; raises EListError outside 0..visibleRowCount()-1.
    void moveTo(int position);
    // Moves to the row shown at `position` before the pending edit is
    // settled: settling may drop a row above it (an untouched insert, a
    // posted row the filter hides), which moves it up by one. For controls
    // that show the rows and the row being inserted.
    void moveToShown(int position);
    void first();
    void last();
    void next();
    void prior();
    bool bof() const { return m_bof; }
    bool eof() const { return m_eof; }

    // ---- editing. Each raises EDatabaseError on a closed dataset.
    // A new row before the current one (the first row of an empty dataset);
    // after post() the cursor is on it.
    void insert();
    // A new row after the last one.
    void append();
    // Edits the current row; on an empty dataset inserts instead.
    void edit();
    // Checks required fields (EDatabaseError "El campo 'X' debe tener un
    // valor", nothing stored), stores the buffer, fires afterPost. No effect
    // in browse mode. A posted row that no longer passes the filter leaves
    // the visible rows.
    void post();
    // Drops the pending edit; a row being inserted disappears and the cursor
    // returns to the row it was on.
    void cancel();
    // Deletes the current row (EDatabaseError on an empty dataset); the
    // cursor goes to the next row, or to the new last one and Eof when the
    // last row was deleted, so a "delete or next until Eof" loop ends.
    void deleteRecord();
    // Posts when something was changed in edit or insert mode, otherwise
    // cancels.
    void checkBrowseMode();
    bool modified() const { return m_modified; }

    // ---- fields
    const QList<Field*>& fields() const { return m_fields; }
    int fieldCount() const { return static_cast<int>(m_fields.size()); }
    // Raises EListError outside 0..fieldCount()-1.
    Field* field(int index) const;
    // By name, without regard to case; null when there is none.
    Field* findField(const QString& name) const;
    // Raises EDatabaseError "Campo 'NAME' no encontrado en DATASET".
    Field* fieldByName(const QString& name) const;
    QStringList fieldNames() const;
    // The structure of the data fields, in column order.
    QList<FieldDef> dataFieldDefs() const;

    // ---- filter. The text is checked when set (EDatabaseError naming the
    // text on a malformed filter, nothing changed); field names are resolved
    // when the dataset is filtered and open, raising the field-not-found
    // error and leaving the dataset unfiltered (or closed, during open()).
    // Filtering evaluates a compiled expression, never the text.
    const QString& filter() const { return m_filterText; }
    void setFilter(const QString& text);
    bool filtered() const { return m_filtered; }
    void setFiltered(bool filtered);

    // ---- searching over the visible rows. keyFields is one name or several
    // separated by ";"; keyValues is one value, or an array variant with one
    // element per field. Values match by Variant equality (Null matches Null).
    // Raises the field-not-found error on an unknown name and EDatabaseError
    // when the number of values does not match.
    // Moves to the first matching row; returns false and stays put when none.
    bool locate(const QString& keyFields, const rtl::Variant& keyValues);
    // The value of resultField (or an array variant of the values for
    // several ";"-separated names) in the first matching row, without moving
    // the cursor; Null when no row matches or the dataset is closed.
    rtl::Variant lookup(const QString& keyFields, const rtl::Variant& keyValues,
                        const QString& resultFields) const;

    // ---- data
    // The data fields and every posted row (also those hidden by the filter).
    DataPacket dataPacket() const;

    // ---- controls. While controls are disabled (the calls nest), grids,
    // navigators and data sources hear nothing of what the dataset does; they
    // are told the dataset is about to change wholesale when the first
    // disableControls() comes, and that it has (reset, then the current row
    // and state) at the last enableControls(). Events such as afterPost fire
    // as usual. For loops that change many rows, where a control following
    // each row costs more than the change itself.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_controlsDisabled > 0; }

signals:
    // For grids and data sources; positions are visible positions.
    void stateChanged();
    void currentChanged(int position);
    void rowAboutToBeInserted(int position);
    void rowInserted(int position);
    void rowAboutToBeRemoved(int position);
    void rowRemoved(int position);
    void rowChanged(int position);
    // Rows, fields or visibility changed wholesale (open, close, filter, emptying).
    void aboutToReset();
    void reset();

protected:
    void connectNotify(const QMetaMethod& signal) override;
    void disconnectNotify(const QMetaMethod& signal) override;

    // The structure and rows to open with. Raises to keep the dataset closed.
    virtual DataPacket fetchPacket() = 0;

    // Replaces the structure and rows by the packet's: binds persistent
    // fields (or makes dynamic ones), converts every value to its field, and
    // only then closes (firing afterClose when it was open), installs the
    // rows and opens on the first row (firing afterOpen). Raises before
    // anything changes.
    void openWith(DataPacket packet);
    // Drops every row of an open dataset, keeping its fields and state.
    void removeAllRows();
    // Fires an event unless the dataset or its owner is being destroyed.
    void fire(const NotifyEvent& event);
    // Raises EDatabaseError naming this dataset.
    [[noreturn]] void raise(const QString& what) const;
    void checkActive() const;
    void checkInactive() const;

private:
    friend class Field;
    struct Binding;

    void watchOwner();
    Binding bind(DataPacket& packet);
    void install(Binding&& binding);
    void dropRows();  // rows, pending edit, view and cursor; fields and state stay
    void releaseFields();
    void addPersistentField(Field* field);
    void removeField(Field* field);

    bool editing() const
    {
        return m_state == DataSetState::Edit || m_state == DataSetState::Insert;
    }
    std::size_t storageIndex(int position) const;
    const Cell& cellAt(int position, int column) const;
    // Raises the not-editing error outside edit and insert mode.
    void setCurrentValue(int column, Cell&& value);
    void beginInsert(int position, std::size_t storage);
    void eraseRow(int position);
    void hideRow(int position);
    // `replaced`: the position is unchanged but holds another row now.
    void setCurrent(int position, bool bof, bool eof, bool replaced = false);
    void setState(DataSetState state);
    template <auto Signal, typename... Args>
    void notify(Args... args);
    bool passesFilter(const Cell* row) const;
    void rebuildView();
    void applyFilter(std::unique_ptr<Filter> filter, const QString& text, bool filtered);
    QList<Field*> fieldList(const QString& names) const;
    QList<rtl::Variant> keyList(const QList<Field*>& keys, const rtl::Variant& values) const;
    int findRow(const QList<Field*>& keys, const QList<rtl::Variant>& values) const;

    DataSetState m_state = DataSetState::Inactive;
    QList<Field*> m_fields;
    // The fields made from the data of each open, owned here rather than as
    // children: a dataset opened once per row of a loop makes and frees them
    // every time, and a child costs two events and a list search more.
    std::vector<std::unique_ptr<Field>> m_dynamicFields;
    int m_columnCount = 0;
    RowStore m_store;
    std::deque<Cell*> m_rows;  // in dataset order, each a row of m_store
    // Storage indexes of the visible rows, ascending; used only while filtered.
    std::vector<std::size_t> m_view;
    bool m_useView = false;
    int m_current = -1;
    int m_cancelPosition = -1;  // where cancelling an insert returns
    bool m_bof = true;
    bool m_eof = true;
    std::vector<Cell> m_buffer;  // a copy of the row being edited, for cancel()
    // The cells the fields write while editing or inserting: m_buffer, or a
    // new row itself, which nobody reads before it is posted and which
    // cancel() releases; so an insert copies no cells.
    Cell* m_editRow = nullptr;
    bool m_modified = false;
    QString m_filterText;
    bool m_filtered = false;
    std::unique_ptr<Filter> m_filter;  // parsed from m_filterText; resolved while filtered and open
    int m_listeners = 0;               // connections to this dataset's signals
    int m_controlsDisabled = 0;        // disableControls() calls not yet undone
    bool m_destroying = false;
    bool m_ownerDestroying = false;
    QPointer<QObject> m_watchedOwner;
};

// Controls of a dataset disabled for a scope, enabled again however it ends.
class DisabledControls {
public:
    explicit DisabledControls(DataSet& dataSet) : m_dataSet(dataSet)
    {
        m_dataSet.disableControls();
    }
    ~DisabledControls() { m_dataSet.enableControls(); }
    DisabledControls(const DisabledControls&) = delete;
    DisabledControls& operator=(const DisabledControls&) = delete;

private:
    DataSet& m_dataSet;
};

}  // namespace db
