#pragma once

#include <QAbstractTableModel>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QStringList>

namespace db {

class DataSet;
class DataSource;
class Field;

// A table model over any dataset: one row per visible row, one column per
// field (or per listed field), the display labels as horizontal headers.
// Cells show Field::asStringAt(); the edit role gives the same editable text
// (dates in the short date format). Rows inserted, removed and changed in
// the dataset are announced as they happen; open, close and filter changes
// reset the model.
//
// setData() writes through the dataset: it moves the cursor to the row,
// edits it, assigns the value (texts are read by the field's type, so a
// typed date must be a valid date) and posts. On the row the dataset is
// already editing or inserting it only assigns, and the row is posted when
// the cursor leaves it. When the dataset refuses, the cell keeps its old
// value, an edit begun here is cancelled, setData() returns false and
// editRejected() carries the message.
class TableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit TableModel(QObject* parent = nullptr);

    DataSet* dataSet() const { return m_dataSet; }
    void setDataSet(DataSet* dataSet);
    // Follows the data source's dataset, now and when it changes.
    void setDataSource(DataSource* source);
    // Field names shown as columns, in order; empty shows every field.
    void setColumns(const QStringList& fieldNames);
    // Fields (by name, without regard to case) whose cells are not editable
    // here although the program may write them; read-only and lookup fields
    // are never editable.
    void setReadOnlyFields(const QStringList& fieldNames);
    // The field shown in a column, or null.
    Field* fieldAt(int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    void editRejected(const QString& message);

private:
    void connectDataSet();
    void refreshColumns();

    QPointer<DataSet> m_dataSet;
    QStringList m_columnNames;
    QStringList m_readOnlyNames;
    QList<QPointer<Field>> m_columns;
    QList<QMetaObject::Connection> m_connections;
    QMetaObject::Connection m_sourceConnection;
};

}  // namespace db
