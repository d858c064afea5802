/*
 * Turns values into the form a dataset keeps in its rows, and back. Reads go through valueAt(),
 * which takes a cell of the row or, for a lookup field, searches another dataset; the typed
 * getters convert its result and textOf() formats it. Writes are first brought to the field's
 * type, size and range by toStored(), storedFromText() or a typed shortcut, then meet in
 * storeCell(), which hands the cell to the dataset. Name, type and size can change only while the
 * dataset the field belongs to is closed.
 */
#include "db/Field.h"

#include <cmath>

#include "db/DataSet.h"
#include "db/Messages.h"
#include "rtl/DateFormat.h"
#include "rtl/Exception.h"
#include "rtl/NumberFormat.h"

namespace db {

namespace {

using rtl::VarType;

// The result is tagged with the storage kind of the field type, not the width the caller had, so
// the value must fit that kind before it is narrowed.
rtl::Variant integerValue(FieldType type, std::int64_t value, const QString& fieldName)
{
    const VarType kind = storedKind(type);
    const rtl::IntegerRange range = rtl::integerRange(kind);
    if (!range.contains(value))
        throw rtl::EDatabaseError(messages::outOfRange(QString::number(value), fieldName,
                                                       QString::number(range.min),
                                                       QString::number(range.max)));
    return rtl::Variant::fromInteger(kind, value);
}

// Date fields keep the day, time fields the time of day (the fraction counts
// forward from midnight also before day 0).
rtl::DateTime datePart(FieldType type, rtl::DateTime value)
{
    if (type == FieldType::Date)
        return std::trunc(value);
    // For example -1.25 gives 0.25, which is 06:00, while a date field keeps -1 of the same value.
    if (type == FieldType::Time)
        return std::abs(value - std::trunc(value));
    return value;
}

// Trailing blanks go only from fixed-width text, and a size of 0 or less means no limit. With size
// 3, a FixedChar "AB   " becomes "AB" and "ABCD" becomes "ABC".
QString cutText(QString text, FieldType type, int size)
{
    if (type == FieldType::FixedChar) {
        qsizetype end = text.size();
        while (end > 0 && text.at(end - 1) == u' ')
            --end;
        text.truncate(end);
    }
    if (size > 0 && text.size() > size)
        text.truncate(size);
    return text;
}

}  // namespace

Field::Field(QObject* owner) : QObject(owner) {}

Field::Field(const FieldDef& def, QObject* owner) : QObject(owner), m_def(def) {}

Field::~Field()
{
    if (m_dataSet)
        m_dataSet->removeField(this);
}

void Field::setDataSet(DataSet* dataSet)
{
    if (dataSet == m_dataSet)
        return;
    // Everything that can refuse the move is checked before the field leaves its old dataset, so
    // an open dataset or a duplicate name leaves it where it was.
    if (m_dataSet)
        m_dataSet->checkInactive();
    if (dataSet) {
        dataSet->checkInactive();
        if (dataSet->findField(m_def.name))
            throw rtl::EDatabaseError(messages::duplicateName(m_def.name));
    }
    if (m_dataSet)
        m_dataSet->removeField(this);
    m_persistent = true;
    if (dataSet)
        dataSet->addPersistentField(this);
}

int Field::index() const
{
    return m_dataSet ? static_cast<int>(m_dataSet->fields().indexOf(this)) : -1;
}

// A field without a dataset may be changed freely; in an open dataset its definition has to keep
// matching the rows already loaded.
void Field::checkStructureChange() const
{
    if (m_dataSet)
        m_dataSet->checkInactive();
}

void Field::setFieldName(const QString& name)
{
    checkStructureChange();
    m_def.name = name;
}

void Field::setDataType(FieldType type)
{
    checkStructureChange();
    m_def.type = type;
}

void Field::setSize(int size)
{
    checkStructureChange();
    m_def.size = size;
}

QString Field::displayLabel() const
{
    return m_displayLabel.isEmpty() ? m_def.name : m_displayLabel;
}

void Field::setLookup(const QString& keyFields, DataSet* lookupDataSet,
                      const QString& lookupKeyFields, const QString& resultField)
{
    // From here on the field has no cell of its own: valueAt() searches for its value and
    // storeCell() refuses to write it.
    checkStructureChange();
    m_kind = FieldKind::Lookup;
    m_keyFields = keyFields;
    m_lookupDataSet = lookupDataSet;
    m_lookupKeyFields = lookupKeyFields;
    m_lookupResultField = resultField;
}

void Field::setLookupDataSet(DataSet* lookupDataSet)
{
    // Allowed while the dataset is open, because lookupValue() reads the pointer afresh on every
    // call.
    m_lookupDataSet = lookupDataSet;
}

DataSet* Field::lookupDataSet() const
{
    return m_lookupDataSet;
}

rtl::Variant Field::value() const
{
    if (!m_dataSet || m_dataSet->currentPosition() < 0)
        return rtl::Variant::Null();
    return valueAt(m_dataSet->currentPosition());
}

rtl::Variant Field::valueAt(int position) const
{
    if (!m_dataSet || !m_dataSet->active())
        return rtl::Variant::Null();
    if (m_kind == FieldKind::Lookup)
        return lookupValue(position);
    return m_dataSet->cellAt(position, m_column).toVariant();
}

// Computed on every read and never cached, so it follows changes in both datasets. The key fields
// are read at the same position, not at the cursor, which lets a grid show any row.
rtl::Variant Field::lookupValue(int position) const
{
    if (!m_lookupDataSet || !m_lookupDataSet->active())
        return rtl::Variant::Null();
    const QList<Field*> keys = m_dataSet->fieldList(m_keyFields);
    rtl::Variant keyValues = rtl::Variant::Array(0, static_cast<int>(keys.size()) - 1);
    for (int i = 0; i < keys.size(); ++i) {
        rtl::Variant key = keys[i]->valueAt(position);
        // One missing key part ends the search; otherwise a Null key would match a row whose key
        // is Null.
        if (key.isEmptyOrNull())
            return rtl::Variant::Null();
        keyValues.setAt(i, key);
    }
    const rtl::Variant found =
        m_lookupDataSet->lookup(m_lookupKeyFields, keyValues, m_lookupResultField);
    // The other dataset's field may have another type or size, so the result is converted to this
    // field's, which can raise just as a write would.
    return toStored(found);
}

QString Field::textOf(const rtl::Variant& value) const
{
    // Null and an empty text both read as an empty string here; value() tells them apart.
    if (value.isEmptyOrNull())
        return {};
    switch (m_def.type) {
        case FieldType::Date:
            return rtl::DateToStr(value.toDate());
        case FieldType::Time:
            return rtl::FormatDateTime(rtl::currentFormatSettings().longTimeFormat, value.toDate());
        case FieldType::DateTime:
            return rtl::DateTimeToStr(value.toDate());
        case FieldType::Blob:
            return QString::fromUtf8(value.toByteArray());
        default:
            return value.toString();
    }
}

QString Field::asString() const
{
    return textOf(value());
}

QString Field::asStringAt(int position) const
{
    return textOf(valueAt(position));
}

// A null value reads as the type's zero, anything else converts like the Variant.
template <typename T>
T Field::read(T (rtl::Variant::*convert)() const) const
{
    // Read once into a local, since for a lookup field each value() call is a search.
    const rtl::Variant v = value();
    return v.isEmptyOrNull() ? T() : (v.*convert)();
}

std::int32_t Field::asInteger() const
{
    return read(&rtl::Variant::toInteger);
}

std::int64_t Field::asLargeInt() const
{
    return read(&rtl::Variant::toInt64);
}

double Field::asFloat() const
{
    return read(&rtl::Variant::toDouble);
}

double Field::asCurrency() const
{
    return read(&rtl::Variant::toCurrency);
}

rtl::DateTime Field::asDateTime() const
{
    return read(&rtl::Variant::toDate);
}

bool Field::asBoolean() const
{
    return read(&rtl::Variant::toBool);
}

QByteArray Field::asBytes() const
{
    return read(&rtl::Variant::toByteArray);
}

rtl::Variant Field::storedFromText(const QString& text) const
{
    const FieldType type = m_def.type;
    // Text types come before the blank test: an empty string stays an empty string in them, while
    // in the other types blank text means Null.
    if (isTextType(type))
        return cutText(text, type, m_def.size);
    if (text.trimmed().isEmpty())
        return rtl::Variant::Null();
    if (isIntegerType(type))
        return integerValue(type, rtl::StrToInt64(text), m_def.name);
    switch (type) {
        case FieldType::Single:
            return rtl::Variant(static_cast<float>(rtl::StrToFloat(text)));
        case FieldType::Float:
        case FieldType::Bcd:
            return rtl::StrToFloat(text);
        case FieldType::Currency:
            return rtl::Variant::FromCurrency(rtl::StrToFloat(text));
        case FieldType::Date:
            return rtl::Variant::FromDate(rtl::StrToDate(text));
        case FieldType::Time:
        case FieldType::DateTime:
            // The text is parsed as a full date and time, then a time field drops the day.
            return rtl::Variant::FromDate(datePart(type, rtl::StrToDateTime(text)));
        case FieldType::Boolean:
            return rtl::Variant(text.trimmed()).asType(VarType::Boolean);
        case FieldType::Blob:
            return text.toUtf8();
        default:
            return text;
    }
}

// Brings a value to the form the field stores. The order of the tests matters: Null first, then
// text on either side, then values already of the right kind, and only then the conversions by
// type.
rtl::Variant Field::toStored(const rtl::Variant& value) const
{
    if (value.isEmptyOrNull())
        return rtl::Variant::Null();
    const FieldType type = m_def.type;
    const VarType kind = storedKind(type);
    if (kind == VarType::Empty)
        return value;
    if (value.isText() && kind == VarType::String) {
        // Text that needs no cutting is passed on as it is. FixedChar never takes this path,
        // because its trailing blanks have to be removed even when the length fits.
        const bool fits = type != FieldType::FixedChar &&
                          (m_def.size <= 0 || value.toString().size() <= m_def.size);
        return fits ? value : storedFromText(value.toString());
    }
    if (value.isText() || kind == VarType::String)
        return storedFromText(value.isText() ? value.toString() : textOf(value));
    // Date, time and date-time values share one kind, so a matching kind is not enough for them:
    // 2.75 must still become 2 in a date field and 0.75 in a time field.
    if (value.type() == kind && !isDateType(type))
        return value;
    if (isIntegerType(type))
        return integerValue(type, value.toInt64(), m_def.name);
    if (isDateType(type))
        return rtl::Variant::FromDate(datePart(type, value.toDate()));
    if (type == FieldType::Blob)
        return value.toByteArray();
    if (type == FieldType::Currency)
        return rtl::Variant::FromCurrency(value.toDouble());
    return value.asType(kind);
}

// The last step of every write. The dataset raises its own error when it is not in edit or insert
// mode.
void Field::storeCell(Cell&& cell)
{
    if (!m_dataSet)
        throw rtl::EDatabaseError(messages::noDataSet(m_def.name));
    if (m_kind == FieldKind::Lookup || m_def.readOnly)
        throw rtl::EDatabaseError(messages::fieldReadOnly(m_def.name));
    m_dataSet->setCurrentValue(m_column, std::move(cell));
}

void Field::store(const rtl::Variant& value)
{
    // The conversion runs before the checks in storeCell(), so a bad value is reported first, even
    // for a read-only field.
    storeCell(Cell(toStored(value)));
}

void Field::setValue(const rtl::Variant& value)
{
    store(value);
}

// The typed setters skip the Variant when the value already is of the
// field's kind: a load writes every field of every row through them.
void Field::setAsString(const QString& value)
{
    // Text fields need only the cutting; for other types the string is parsed by storedFromText(),
    // where blank text clears the field.
    if (isTextType(m_def.type))
        storeCell(Cell(cutText(value, m_def.type, m_def.size)));
    else
        store(rtl::Variant(value));
}

void Field::setAsInteger(std::int32_t value)
{
    store(rtl::Variant(static_cast<int>(value)));
}

void Field::setAsLargeInt(std::int64_t value)
{
    store(rtl::Variant(static_cast<long long>(value)));
}

void Field::setAsFloat(double value)
{
    // Only these two types take the double unchanged; the others need rounding, a range check or
    // formatting in toStored().
    if (m_def.type == FieldType::Float || m_def.type == FieldType::Bcd)
        storeCell(Cell(VarType::Double, value));
    else
        store(rtl::Variant(value));
}

void Field::setAsCurrency(double value)
{
    store(rtl::Variant::FromCurrency(value));
}

void Field::setAsDateTime(rtl::DateTime value)
{
    // The shortcut still has to drop the day or the time, as toStored() would.
    if (isDateType(m_def.type))
        storeCell(Cell(VarType::Date, datePart(m_def.type, value)));
    else
        store(rtl::Variant::FromDate(value));
}

void Field::setAsBoolean(bool value)
{
    store(rtl::Variant(value));
}

void Field::setAsBytes(const QByteArray& value)
{
    store(rtl::Variant(value));
}

void Field::clear()
{
    store(rtl::Variant::Null());
}

}  // namespace db
