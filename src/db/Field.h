#pragma once

#include <QByteArray>
#include <QFlags>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>

#include "db/Cell.h"
#include "db/FieldDef.h"
#include "db/FieldType.h"
#include "rtl/DateTime.h"
#include "rtl/Variant.h"

namespace db {

class DataSet;

// How a provider uses a field when it writes rows back: part of the key,
// part of the WHERE of an update, written by an update.
enum class ProviderFlag : std::uint8_t { InUpdate = 0x1, InWhere = 0x2, InKey = 0x4 };
Q_DECLARE_FLAGS(ProviderFlags, ProviderFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(ProviderFlags)

enum class FieldKind : std::uint8_t {
    Data,    // holds a column of the dataset's rows
    Lookup,  // computed on read from another dataset
};

// One column of a dataset as the program sees it.
//
// A field declared on a dataset before it opens (setDataSet) is persistent:
// it stays across close and open and binds by name, without regard to case,
// to the column of the arriving data. Fields the dataset makes itself from
// the data's structure are owned by the dataset and destroyed when it closes.
//
// Reading: the typed getters convert the current row's value like the
// Variant does and raise its conversion errors; a null value reads as "", 0,
// false or day 0. Writing needs the dataset in edit or insert mode (else
// EDatabaseError), is refused on read-only and lookup fields (EDatabaseError),
// and converts the value to the field's type first: a value that does not
// convert raises and leaves the field's old value. Texts are cut to size()
// UTF-16 units (fixed texts also lose their trailing blanks); an empty text
// given to a field that is not a text makes it null.
class Field : public QObject {
    Q_OBJECT

public:
    explicit Field(QObject* owner = nullptr);
    // A field with the structure of `def`, not yet on any dataset.
    explicit Field(const FieldDef& def, QObject* owner = nullptr);
    ~Field() override;

    // The dataset this field is a column of (null when none). Moving a field
    // to a dataset makes it one of its persistent fields, after the ones it
    // already has; raises EDatabaseError while that dataset is open or when
    // it already has a field of this name.
    DataSet* dataSet() const { return m_dataSet; }
    void setDataSet(DataSet* dataSet);
    // Position among the dataset's fields from 0, or -1 when on none.
    int index() const;

    // Structure. These raise EDatabaseError while the dataset is open, except
    // the display label and the flags that do not change the stored data
    // (readOnly, required, providerFlags).
    const QString& fieldName() const { return m_def.name; }
    void setFieldName(const QString& name);
    FieldType dataType() const { return m_def.type; }
    void setDataType(FieldType type);
    int size() const { return m_def.size; }  // text width in UTF-16 units; 0 = unlimited
    void setSize(int size);
    bool required() const { return m_def.required; }
    void setRequired(bool required) { m_def.required = required; }
    bool readOnly() const { return m_def.readOnly; }
    void setReadOnly(bool readOnly) { m_def.readOnly = readOnly; }
    // The column header; the field name when no label was given.
    QString displayLabel() const;
    void setDisplayLabel(const QString& label) { m_displayLabel = label; }
    ProviderFlags providerFlags() const { return m_providerFlags; }
    void setProviderFlags(ProviderFlags flags) { m_providerFlags = flags; }
    bool isKey() const { return m_providerFlags.testFlag(ProviderFlag::InKey); }
    FieldKind fieldKind() const { return m_kind; }
    // The structure as a packet carries it.
    const FieldDef& def() const { return m_def; }

    // Lookup fields. The value of the current row is the `resultField` of
    // the first row of `lookupDataSet` whose `lookupKeyFields` equal the
    // values of this dataset's `keyFields` (names ";"-separated, as many on
    // each side). setLookup makes the field a lookup field; like the other
    // structure setters it raises while the dataset is open. Null when the lookup dataset is not
    // set, has been destroyed, is closed, or has no such row. The lookup dataset may belong to
    // another object and may be given later; its cursor does not move.
    void setLookup(const QString& keyFields, DataSet* lookupDataSet, const QString& lookupKeyFields,
                   const QString& resultField);
    void setLookupDataSet(DataSet* lookupDataSet);
    DataSet* lookupDataSet() const;
    const QString& keyFields() const { return m_keyFields; }
    const QString& lookupKeyFields() const { return m_lookupKeyFields; }
    const QString& lookupResultField() const { return m_lookupResultField; }

    // Value of the current row: Null when null, when the dataset is closed or
    // when it has no current row.
    rtl::Variant value() const;
    // Value of the visible row at `position` (from 0) without moving the
    // cursor; the row being edited gives its pending values.
    rtl::Variant valueAt(int position) const;
    bool isNull() const { return value().isEmptyOrNull(); }

    // Dates read in the short date format, with the long time format when
    // there is a time of day; Time fields give only the time.
    QString asString() const;
    std::int32_t asInteger() const;
    std::int64_t asLargeInt() const;
    double asFloat() const;
    double asCurrency() const;
    rtl::DateTime asDateTime() const;
    bool asBoolean() const;
    QByteArray asBytes() const;
    // asString() of the visible row at `position`, as a grid shows it.
    QString asStringAt(int position) const;

    void setValue(const rtl::Variant& value);  // Null or Empty clears
    void setAsString(const QString& value);    // reads the text by the field's type
    void setAsInteger(std::int32_t value);
    void setAsLargeInt(std::int64_t value);
    void setAsFloat(double value);
    void setAsCurrency(double value);
    void setAsDateTime(rtl::DateTime value);
    void setAsBoolean(bool value);
    void setAsBytes(const QByteArray& value);
    void clear();

    // The value converted to what this field stores, as writing would store
    // it; raises the conversion error. Used by the dataset when rows arrive.
    rtl::Variant toStored(const rtl::Variant& value) const;

private:
    friend class DataSet;

    void checkStructureChange() const;
    template <typename T>
    T read(T (rtl::Variant::*convert)() const) const;
    void store(const rtl::Variant& value);
    void storeCell(Cell&& cell);
    rtl::Variant lookupValue(int position) const;
    rtl::Variant storedFromText(const QString& text) const;
    QString textOf(const rtl::Variant& value) const;

    FieldDef m_def;
    FieldKind m_kind = FieldKind::Data;
    QString m_displayLabel;
    ProviderFlags m_providerFlags = {ProviderFlag::InUpdate, ProviderFlag::InWhere};
    DataSet* m_dataSet = nullptr;
    int m_column = -1;  // position in the dataset's rows; -1 for lookup fields
    bool m_persistent = false;
    QString m_keyFields;
    QPointer<DataSet> m_lookupDataSet;
    QString m_lookupKeyFields;
    QString m_lookupResultField;
};

}  // namespace db
