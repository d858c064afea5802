/*
 * Checks that values, packets and parameters survive the trip through their protobuf messages
 * unchanged, and that malformed messages are refused. The value tests send each kind through
 * roundTrip and compare with same(), which the packet and parameter tests use as well for their
 * cells and values. The packet and parameter tests hand the filled message straight to the reader,
 * without turning it into bytes.
 */
#include <gtest/gtest.h>

#include <limits>

#include "net/Wire.h"
#include "rtl/DateTime.h"
#include "rtl/Exception.h"

using namespace Qt::Literals::StringLiterals;

namespace {

using rtl::Variant;
using rtl::VarType;

// Equal as the wire must keep them: the same kind and the same value, element
// by element for arrays (Variant's own equality compares across kinds).
::testing::AssertionResult same(const Variant& sent, const Variant& received)
{
    if (sent.type() != received.type())
        return ::testing::AssertionFailure()
               << "kind " << rtl::varTypeName(sent.type()).toStdString() << " arrived as "
               << rtl::varTypeName(received.type()).toStdString();
    if (sent.isArray()) {
        // The bounds must agree before the loop, which uses the sent indexes on both arrays. An
        // array of bounds 1 to 0 has no elements and passes on its bounds alone.
        if (sent.lowBound() != received.lowBound() || sent.highBound() != received.highBound())
            return ::testing::AssertionFailure() << "array bounds changed";
        // Elements may be arrays themselves, hence the recursion. Each level adds its index to the
        // message, innermost first: a change inside nested() reads "at index 0 at index -1".
        for (int index = sent.lowBound(); index <= sent.highBound(); ++index) {
            if (auto element = same(sent.at(index), received.at(index)); !element)
                return element << " at index " << index;
        }
        return ::testing::AssertionSuccess();
    }
    if (sent.type() == VarType::Blob)
        return sent.toByteArray() == received.toByteArray()
                   ? ::testing::AssertionSuccess()
                   : ::testing::AssertionFailure() << "blob bytes changed";
    if (!(sent == received))
        return ::testing::AssertionFailure() << "value changed";
    return ::testing::AssertionSuccess();
}

// Goes through the serialized bytes instead of reading `wire` back directly, so the value also has
// to survive protobuf's own encoding.
Variant roundTrip(const Variant& value)
{
    morvat::net::Value wire;
    net::writeValue(value, wire);
    morvat::net::Value parsed;
    // An ASSERT would not compile here, since it returns without a value and this function has to
    // return a Variant.
    EXPECT_TRUE(parsed.ParseFromString(wire.SerializeAsString()));
    return net::readValue(parsed);
}

// Mixes what an array has to keep: a negative low bound, another array as an element, a Null
// inside that one and an element never set, which must arrive as Empty and not as Null.
Variant nested()
{
    Variant inner = Variant::Array(0, 1);
    inner.setAt(0, Variant(u"dentro"_s));
    inner.setAt(1, Variant::Null());
    Variant outer = Variant::Array(-2, 1);
    outer.setAt(-2, Variant(7));
    outer.setAt(-1, inner);
    outer.setAt(0, Variant::FromDate(rtl::EncodeDate(2027, 1, 11)));
    return outer;  // index 1 stays Empty
}

struct ValueCase {
    const char* name;
    Variant value;
};

class WireValueTest : public ::testing::TestWithParam<ValueCase> {};

TEST_P(WireValueTest, KeepsKindAndValue)
{
    EXPECT_TRUE(same(GetParam().value, roundTrip(GetParam().value)));
}

// Integers stand at an end of their range, where a wrong width or sign shows: 255 read as a signed
// byte would be -1. The Spanish text holds a character that takes two UTF-16 units and an embedded
// zero, so it must not be cut at the zero. The length 8 of the blob counts the literal's closing
// zero, so its bytes begin and end with one. Empty text and empty blob must keep their kinds and
// not turn into Null.
INSTANTIATE_TEST_SUITE_P(
    EveryKind, WireValueTest,
    ::testing::Values(
        ValueCase{"Empty", Variant()}, ValueCase{"Null", Variant::Null()},
        ValueCase{"ShortIntLowest", Variant(static_cast<signed char>(-128))},
        ValueCase{"ByteHighest", Variant(static_cast<unsigned char>(255))},
        ValueCase{"SmallIntLowest", Variant(static_cast<short>(-32768))},
        ValueCase{"WordHighest", Variant(static_cast<unsigned short>(65535))},
        ValueCase{"IntegerLowest", Variant(std::numeric_limits<int>::min())},
        ValueCase{"LongWordHighest", Variant(std::numeric_limits<unsigned int>::max())},
        ValueCase{"Int64Lowest", Variant(std::numeric_limits<long long>::min())},
        ValueCase{"UInt64Highest", Variant(std::numeric_limits<unsigned long long>::max())},
        ValueCase{"Single", Variant(1.1f)}, ValueCase{"DoubleThird", Variant(1.0 / 3.0)},
        ValueCase{"DoubleNegativeZero", Variant(-0.0)},
        // Beyond what a double holds to the ten-thousandth.
        ValueCase{"CurrencyHighest",
                  Variant::FromCurrencyUnits(std::numeric_limits<std::int64_t>::max())},
        ValueCase{"CurrencyCents", Variant::FromCurrency(-1234.5678)},
        ValueCase{"DateWithTime", Variant::FromDate(rtl::EncodeDate(2027, 2, 28) +
                                                    rtl::EncodeTime(13, 45, 7, 250))},
        ValueCase{"DateBefore1899", Variant::FromDate(-1.25)},
        ValueCase{"BooleanFalse", Variant(false)}, ValueCase{"BooleanTrue", Variant(true)},
        ValueCase{"TextEmpty", Variant(QString())},
        ValueCase{"TextSpanish", Variant(u"Año de vacaciones: niño, 𝄞, \0 nulo"_s)},
        ValueCase{"BlobWithZeros", Variant(QByteArray("\0\xff\x01 pdf", 8))},
        ValueCase{"BlobEmpty", Variant(QByteArray())},
        ValueCase{"ArrayEmpty", Variant::Array(1, 0)}, ValueCase{"ArrayNested", nested()}),
    [](const ::testing::TestParamInfo<ValueCase>& info) { return info.param.name; });

db::DataPacket samplePacket()
{
    db::DataPacket packet;
    // Makes a field of each type by counting from 0 to Variant, which relies on the enumerators
    // being consecutive and Variant being the last. A type placed after it would not be tested.
    for (int type = 0; type <= static_cast<int>(db::FieldType::Variant); ++type) {
        const auto fieldType = static_cast<db::FieldType>(type);
        // The two flags follow different divisors so that losing or swapping them shows: type 0
        // sets both, 1 neither, 2 only the first and 3 only the second.
        packet.fields.push_back(
            {u"CAMPO_%1"_s.arg(type), fieldType, type * 3, type % 2 == 0, type % 3 == 0});
    }
    // The width is set apart from the field list: rows have four cells here however many fields
    // there are.
    packet.rows.setWidth(4);
    packet.rows.push_back({Variant(12), Variant(u"PÉREZ"_s), Variant::Null(),
                           Variant::FromDate(rtl::EncodeDate(2026, 12, 31))});
    // Null and Empty stand side by side because the reader has to tell them apart.
    packet.rows.push_back({Variant::Null(), Variant(), Variant(QByteArray("\x89PNG", 4)),
                           Variant::FromCurrency(0.5)});
    return packet;
}

TEST(WireTest, PacketKeepsFieldsAndEveryCell)
{
    const db::DataPacket sent = samplePacket();
    morvat::net::Packet wire;
    net::writePacket(sent, wire);
    const db::DataPacket received = net::readPacket(wire);

    EXPECT_EQ(received.fields, sent.fields);
    // Size and width are asserted, not just expected, because the loops below index the received
    // rows by the sent dimensions.
    ASSERT_EQ(received.rows.size(), sent.rows.size());
    ASSERT_EQ(received.rows.width(), sent.rows.width());
    for (std::size_t row = 0; row < sent.rows.size(); ++row) {
        for (std::size_t column = 0; column < sent.rows.width(); ++column)
            EXPECT_TRUE(same(sent.rows[row][column], received.rows[row][column]))
                << "row " << row << " column " << column;
    }
}

TEST(WireTest, EmptyPacketKeepsItsColumns)
{
    db::DataPacket sent;
    sent.fields.push_back({u"COD_EMPL"_s, db::FieldType::Integer});
    // With no rows to count cells in, the width has to travel by itself.
    sent.rows.setWidth(1);
    morvat::net::Packet wire;
    net::writePacket(sent, wire);
    const db::DataPacket received = net::readPacket(wire);
    EXPECT_EQ(received.fields, sent.fields);
    EXPECT_EQ(received.rows.size(), 0u);
    EXPECT_EQ(received.rows.width(), 1u);
}

TEST(WireTest, ParamsKeepNameTypeDirectionAndValue)
{
    db::Params sent;
    sent.createParam(db::FieldType::Integer, u"COD_EMPR"_s).setAsInteger(3);
    sent.createParam(db::FieldType::DateTime, u"FEC_DESD"_s, db::ParamType::InputOutput)
        .setAsDateTime(rtl::EncodeDate(2027, 1, 11) + 0.5);
    sent.createParam(db::FieldType::String, u"NOMBRE"_s, db::ParamType::Output);
    // A value of another kind than the declared type stays as given.
    sent.createParam(db::FieldType::Unknown, u"LIBRE"_s, db::ParamType::Result)
        .setValue(Variant(u"7"_s));
    // Declared again after setValue, so that the type sent is Unknown whatever giving the value
    // did to it.
    sent.at(3).setDataType(db::FieldType::Unknown);

    google::protobuf::RepeatedPtrField<morvat::net::Param> wire;
    net::writeParams(sent, wire);
    const db::Params received = net::readParams(wire);

    // Stops the test on a different count, as the loop would otherwise read past the received
    // parameters.
    ASSERT_EQ(received.count(), sent.count());
    for (int index = 0; index < sent.count(); ++index) {
        EXPECT_EQ(received[index].name(), sent[index].name());
        EXPECT_EQ(received[index].dataType(), sent[index].dataType()) << index;
        EXPECT_EQ(received[index].paramType(), sent[index].paramType()) << index;
        EXPECT_TRUE(same(sent[index].value(), received[index].value())) << index;
    }
}

// What no writer sends is refused with a message, never read as something else.
TEST(WireTest, RefusesMessagesNoWriterMakes)
{
    // True only for an EDatabaseError whose message begins with the text for invalid data. Reading
    // without an exception gives false, and an exception of another type escapes and fails the
    // test.
    const auto refused = [](auto read) {
        try {
            read();
        } catch (const rtl::EDatabaseError& error) {
            return error.message().startsWith(
                u"El servidor de aplicaciones envió datos no válidos"_s);
        }
        return false;
    };
    // One row of width 2 needs two cells and only one is added.
    morvat::net::Packet unfilled;
    unfilled.add_fields()->set_name("A");
    unfilled.set_width(2);
    unfilled.set_row_count(1);
    unfilled.add_cells();
    EXPECT_TRUE(refused([&] { net::readPacket(unfilled); }));

    // Zero columns times 2^30 rows makes zero cells, which matches the cells present, so comparing
    // the cell count is not enough to refuse this one.
    morvat::net::Packet rowsWithoutColumns;
    rowsWithoutColumns.set_row_count(1u << 30);
    EXPECT_TRUE(refused([&] { net::readPacket(rowsWithoutColumns); }));

    morvat::net::Packet unknownType;
    unknownType.add_fields()->set_type(99);
    EXPECT_TRUE(refused([&] { net::readPacket(unknownType); }));

    // One above the highest byte. Protobuf has no 8-bit integer, so the message can carry the
    // value and the reader has to check the range.
    morvat::net::Value wideByte;
    wideByte.set_byte(256);
    EXPECT_TRUE(refused([&] { net::readValue(wideByte); }));

    google::protobuf::RepeatedPtrField<morvat::net::Param> direction;
    direction.Add()->set_param_type(9);
    EXPECT_TRUE(refused([&] { net::readParams(direction); }));
}

}  // namespace
