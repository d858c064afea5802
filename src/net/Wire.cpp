/*
 * Converts variants, data packets and parameter lists to protobuf messages and back. writeValue()
 * and readValue() are the core: packets and parameters pass their cells and values through them,
 * and arrays call them again for each element. The writers take their input as it is, while the
 * readers check ranges and shape and leave through refuse() on a mismatch. A kind added to one of
 * the two switches needs its counterpart in the other.
 */
#include "net/Wire.h"

#include "rtl/Exception.h"

#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace net {
namespace {

using morvat::net::Value;

// Being noreturn, it lets a reader end on a refusal without a return value after it.
[[noreturn]] void refuse(const QString& what)
{
    throw rtl::EDatabaseError(
        u"El servidor de aplicaciones envió datos no válidos: %1"_s.arg(what));
}

std::string utf8(const QString& text)
{
    // The byte count is passed along, so a NUL character inside the text does not cut it short.
    const QByteArray bytes = text.toUtf8();
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

QString text(const std::string& utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// Sends the lower bound and the elements in order; the upper bound is left for readArray() to work
// out. An array whose upper bound is below its lower one sends no elements.
void writeArray(const rtl::Variant& array, Value::Array& into)
{
    into.set_low_bound(array.lowBound());
    for (int index = array.lowBound(); index <= array.highBound(); ++index)
        writeValue(array.at(index), *into.add_elements());
}

rtl::Variant readArray(const Value::Array& array)
{
    // Worked out in 64 bits because the sum can pass the int range: low bound 1 with 3 elements
    // gives 3, but 2147483647 with 2 elements gives 2147483648 and is refused. No elements give a
    // high bound one below the low one.
    const std::int64_t high = std::int64_t{array.low_bound()} + array.elements_size() - 1;
    if (high > std::numeric_limits<int>::max())
        refuse(u"un arreglo más largo que sus índices"_s);
    rtl::Variant value = rtl::Variant::Array(array.low_bound(), static_cast<int>(high));
    for (int at = 0; at < array.elements_size(); ++at)
        value.setAt(array.low_bound() + at, readValue(array.elements(at)));
    return value;
}

// A sender holds its integers in range; a message that does not is no sender's.
rtl::Variant integer(rtl::VarType kind, std::int64_t value)
{
    // The message fields are wider than the small kinds, so a Byte can arrive as 300; it is
    // refused here instead of being cut to fit.
    if (!rtl::integerRange(kind).contains(value))
        refuse(u"%1 fuera del rango de %2"_s.arg(value).arg(rtl::varTypeName(kind)));
    return rtl::Variant::fromInteger(kind, value);
}

// Checks the number before the cast, so that no value beyond `last` enters the program as an
// enumerator. `last` has to be the highest enumerator: one added after it is refused until the
// callers pass the new one.
template <typename Enum>
Enum enumOf(std::uint32_t number, Enum last, const QString& what)
{
    if (number > static_cast<std::uint32_t>(last))
        refuse(u"%1 %2"_s.arg(what).arg(number));
    return static_cast<Enum>(number);
}

}  // namespace

void writeValue(const rtl::Variant& value, Value& into)
{
    using rtl::VarType;
    switch (value.type()) {
        case VarType::Empty:
            // With no kind set the message reads back as Empty, which is why Null needs a field of
            // its own to stay distinct.
            into.Clear();
            return;
        case VarType::Null:
            return into.set_null(true);
        case VarType::ShortInt:
            return into.set_short_int(value.toInteger());
        case VarType::Byte:
            return into.set_byte(static_cast<std::uint32_t>(value.toInteger()));
        case VarType::SmallInt:
            return into.set_small_int(value.toInteger());
        case VarType::Word:
            return into.set_word(static_cast<std::uint32_t>(value.toInteger()));
        case VarType::Integer:
            return into.set_integer(value.toInteger());
        case VarType::LongWord:
            // Goes through 64 bits because the upper half of the range, such as 4000000000, does
            // not fit a signed 32-bit integer.
            return into.set_long_word(static_cast<std::uint32_t>(value.toInt64()));
        case VarType::Int64:
            return into.set_int64(value.toInt64());
        case VarType::UInt64:
            // toInt64 refuses the upper half; the decimal text holds every value.
            return into.set_uint64(value.toString().toULongLong());
        case VarType::Single:
            return into.set_single(static_cast<float>(value.toDouble()));
        case VarType::Double:
            return into.set_double_(value.toDouble());
        case VarType::Currency:
            // Sent as a whole number of ten-thousandths, so 1.25 travels as 12500 and is never
            // rounded through a floating-point value.
            return into.set_currency(value.currencyUnits());
        case VarType::Date:
            return into.set_date(value.toDate());
        case VarType::Boolean:
            return into.set_boolean(value.toBool());
        case VarType::String:
            return into.set_text(utf8(value.toString()));
        case VarType::Blob: {
            const QByteArray bytes = value.toByteArray();
            return into.set_blob(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        }
        case VarType::Array:
            return writeArray(value, *into.mutable_array());
    }
}

rtl::Variant readValue(const Value& value)
{
    using rtl::VarType;
    switch (value.kind_case()) {
        case Value::KIND_NOT_SET:
            return {};
        case Value::kNull:
            // The presence of the field is what counts; the flag inside it is not looked at.
            return rtl::Variant::Null();
        case Value::kShortInt:
            return integer(VarType::ShortInt, value.short_int());
        case Value::kByte:
            return integer(VarType::Byte, value.byte());
        case Value::kSmallInt:
            return integer(VarType::SmallInt, value.small_int());
        case Value::kWord:
            return integer(VarType::Word, value.word());
        case Value::kInteger:
            return integer(VarType::Integer, value.integer());
        case Value::kLongWord:
            return integer(VarType::LongWord, value.long_word());
        case Value::kInt64:
            return integer(VarType::Int64, value.int64());
        case Value::kUint64:
            // Does not use integer(), whose signed 64-bit parameter cannot hold the upper half of
            // this kind.
            return rtl::Variant(static_cast<unsigned long long>(value.uint64()));
        case Value::kSingle:
            return rtl::Variant(value.single());
        case Value::kDouble:
            return rtl::Variant(value.double_());
        case Value::kCurrency:
            return rtl::Variant::FromCurrencyUnits(value.currency());
        case Value::kDate:
            return rtl::Variant::FromDate(value.date());
        case Value::kBoolean:
            return rtl::Variant(value.boolean());
        case Value::kText:
            return rtl::Variant(text(value.text()));
        case Value::kBlob:
            return rtl::Variant(
                QByteArray(value.blob().data(), static_cast<qsizetype>(value.blob().size())));
        case Value::kArray:
            return readArray(value.array());
    }
    // Each case above returns, so this is reached only by a kind the switch does not name.
    refuse(u"un valor de clase desconocida"_s);
}

// Flattens the rows into one list of cells, row after row: 2 rows of 3 columns become 6 cells,
// with cell 3 the first of the second row. The width and row count go with them so that
// readPacket() can cut the list up again.
void writePacket(const db::DataPacket& packet, morvat::net::Packet& into)
{
    for (const db::FieldDef& field : packet.fields) {
        morvat::net::Field& wire = *into.add_fields();
        wire.set_name(utf8(field.name));
        wire.set_type(static_cast<std::uint32_t>(field.type));
        wire.set_size(static_cast<std::uint32_t>(field.size));
        wire.set_required(field.required);
        wire.set_read_only(field.readOnly);
    }
    into.set_width(static_cast<std::uint32_t>(packet.rows.width()));
    into.set_row_count(packet.rows.size());
    // Makes room for all cells at once, so that the list does not grow step by step on a large
    // packet.
    into.mutable_cells()->Reserve(static_cast<int>(packet.rows.size() * packet.rows.width()));
    for (const db::PacketRows::ConstRow row : packet.rows) {
        for (const rtl::Variant& cell : row)
            writeValue(cell, *into.add_cells());
    }
}

db::DataPacket readPacket(const morvat::net::Packet& packet)
{
    db::DataPacket read;
    for (const morvat::net::Field& field : packet.fields()) {
        read.fields.push_back(
            {text(field.name()), enumOf(field.type(), db::FieldType::Variant, u"tipo de campo"_s),
             static_cast<int>(field.size()), field.required(), field.read_only()});
    }
    const std::uint64_t width = packet.width();
    // Width 3 with 2 rows needs exactly 6 cells. Width 0 needs its own test: the product is then 0
    // for whatever row count the message claims, and without cells it would pass and the loop
    // below would append that many empty rows.
    if ((width == 0 && packet.row_count() > 0) ||
        width * packet.row_count() != static_cast<std::uint64_t>(packet.cells_size()))
        refuse(u"filas que no llenan su ancho"_s);
    read.rows.setWidth(width);
    // Runs on across rows without a reset, matching the order in which writePacket() laid the
    // cells out.
    int cell = 0;
    for (std::uint64_t row = 0; row < packet.row_count(); ++row) {
        for (rtl::Variant& value : read.rows.appendRow())
            value = readValue(packet.cells(cell++));
    }
    return read;
}

void writeParams(const db::Params& params,
                 google::protobuf::RepeatedPtrField<morvat::net::Param>& into)
{
    for (int index = 0; index < params.count(); ++index) {
        const db::Param& param = params[index];
        morvat::net::Param& wire = *into.Add();
        wire.set_name(utf8(param.name()));
        wire.set_data_type(static_cast<std::uint32_t>(param.dataType()));
        wire.set_param_type(static_cast<std::uint32_t>(param.paramType()));
        writeValue(param.value(), *wire.mutable_value());
    }
}

// Rebuilds the parameters in the sender's order. Both enumerations are checked before a parameter
// is created from them.
db::Params readParams(const google::protobuf::RepeatedPtrField<morvat::net::Param>& params)
{
    db::Params read;
    for (const morvat::net::Param& wire : params) {
        db::Param& param = read.createParam(
            enumOf(wire.data_type(), db::FieldType::Variant, u"tipo de parámetro"_s),
            text(wire.name()),
            enumOf(wire.param_type(), db::ParamType::Result, u"dirección de parámetro"_s));
        // setValue would retype a parameter of unknown type; the sender's type stands.
        const db::FieldType type = param.dataType();
        param.setValue(readValue(wire.value()));
        param.setDataType(type);
    }
    return read;
}

}  // namespace net
