/*
 * Checks a variant value type: the kind each constructor gives, conversions between kinds and
 * their refusals, comparison across kinds, and the behaviour of arrays and dates. Most tests walk
 * a local table. Shared helpers run a table through one conversion, or catch a cast error and hand
 * back its message to be compared with the expected text. The fixture pins the format settings,
 * because numbers and dates in text are read and written according to the settings in force.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "rtl/DateTime.h"
#include "rtl/Exception.h"
#include "rtl/FormatSettings.h"
#include "rtl/Variant.h"

using rtl::Variant;
using rtl::VarType;

namespace {

// Spanish settings pinned so that texts are read and written with "," decimals.
class VariantTest : public ::testing::Test {
protected:
    rtl::ScopedFormatSettings m_settings{rtl::FormatSettings::spanishColombia()};
};

// Gives a marker text when nothing is thrown, so that the comparison fails with a readable result.
// Exceptions of other types are not caught here and fail the test through googletest.
QString castMessage(const std::function<void()>& conversion)
{
    try {
        conversion();
    } catch (const rtl::EVariantTypeCast& e) {
        return e.message();
    }
    return QStringLiteral("(no exception)");
}

// %1 is the kind the value has and %2 the kind asked for. Tests compare the whole sentence, so a
// change of wording in the library has to be repeated here.
QString castText(const char* from, const char* to)
{
    return QStringLiteral("No se pudo convertir un variante de tipo (%1) al tipo (%2)")
        .arg(QLatin1StringView(from), QLatin1StringView(to));
}

// One row of a conversion table: a value and what the conversion must give.
template <typename T>
struct Conversion {
    const char* name;
    Variant value;
    T expected;
};

// Taking the table by reference to an array lets the compiler deduce both T and N. EXPECT_EQ
// compares exactly, so a double result has to match to the last bit, with no tolerance.
template <typename T, std::size_t N, typename Convert>
void expectConversions(const Conversion<T> (&cases)[N], Convert convert)
{
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(convert(c.value), c.expected);
    }
}

}  // namespace

TEST_F(VariantTest, ConstructorsChooseTheKind)
{
    struct Case {
        Variant value;
        VarType type;
        bool ordinal, floating, numeric;
    };
    // The kind follows the C++ type of the argument, not the size of the value, so the narrow
    // kinds need a cast: a bare 7 is an int and gives Integer. Boolean is ordinal but not numeric,
    // and a date is neither floating nor numeric although it is made from a double.
    const Case cases[] = {
        {Variant(), VarType::Empty, false, false, false},
        {Variant::Null(), VarType::Null, false, false, false},
        {Variant(static_cast<signed char>(-5)), VarType::ShortInt, true, false, true},
        {Variant(static_cast<unsigned char>(200)), VarType::Byte, true, false, true},
        {Variant(static_cast<short>(-300)), VarType::SmallInt, true, false, true},
        {Variant(static_cast<unsigned short>(60000)), VarType::Word, true, false, true},
        {Variant(7), VarType::Integer, true, false, true},
        {Variant(4000000000u), VarType::LongWord, true, false, true},
        {Variant(5000000000LL), VarType::Int64, true, false, true},
        {Variant(std::numeric_limits<unsigned long long>::max()), VarType::UInt64, true, false,
         true},
        {Variant(1.5f), VarType::Single, false, true, true},
        {Variant(1.5), VarType::Double, false, true, true},
        {Variant::FromCurrency(1.5), VarType::Currency, false, true, true},
        {Variant::FromDate(43900.5), VarType::Date, false, false, false},
        {Variant(true), VarType::Boolean, true, false, false},
        {Variant(QStringLiteral("x")), VarType::String, false, false, false},
        {Variant(QByteArray("\x01\x02", 2)), VarType::Blob, false, false, false},
        {Variant::Array(0, 1), VarType::Array, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(rtl::varTypeName(c.type).toStdString());
        EXPECT_EQ(c.value.type(), c.type);
        EXPECT_EQ(c.value.isOrdinal(), c.ordinal);
        EXPECT_EQ(c.value.isFloat(), c.floating);
        EXPECT_EQ(c.value.isNumeric(), c.numeric);
        EXPECT_EQ(c.value.isEmptyOrNull(), c.type == VarType::Empty || c.type == VarType::Null);
    }
}

TEST_F(VariantTest, ConvertsToIntegerRoundingHalvesToEven)
{
    // A half goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4, and the day 43900.5 gives
    // 43900. Currency 2.5001 is past the half and gives 3. True is -1, not 1. 9007199254740993 is
    // 2^53 + 1, which a double cannot hold, so integer text must not be read through a double.
    const Conversion<std::int64_t> cases[] = {
        {"2.5", Variant(2.5), 2},
        {"3.5", Variant(3.5), 4},
        {"-2.5", Variant(-2.5), -2},
        {"-3.5", Variant(-3.5), -4},
        {"2.6", Variant(2.6), 3},
        {"single 0.5", Variant(0.5f), 0},
        {"currency 2.5", Variant::FromCurrency(2.5), 2},
        {"currency -3.5", Variant::FromCurrency(-3.5), -4},
        {"currency 2.5001", Variant::FromCurrency(2.5001), 3},
        {"date with time", Variant::FromDate(43900.5), 43900},
        {"empty", Variant(), 0},
        {"true", Variant(true), -1},
        {"false", Variant(false), 0},
        {"text", Variant(QStringLiteral("12")), 12},
        {"text with blanks", Variant(QStringLiteral(" 12 ")), 12},
        {"text with decimals", Variant(QStringLiteral("12,5")), 12},
        {"text hexadecimal", Variant(QStringLiteral("$1F")), 31},
        {"text beyond a double's precision", Variant(QStringLiteral("9007199254740993")),
         9007199254740993LL},
        {"int64", Variant(5000000000LL), 5000000000LL},
        {"uint64", Variant(18ULL), 18},
    };
    expectConversions(cases, [](const Variant& v) { return v.toInt64(); });
    EXPECT_EQ(Variant(2.5).toInteger(), 2);
    EXPECT_EQ(Variant(QStringLiteral("-7")).toInteger(), -7);
}

TEST_F(VariantTest, ConvertsToDouble)
{
    // 0.1f widened to double is not the double 0.1, so the expected value repeats the widening.
    // The top UInt64 has no exact double either; both sides round to 2^64.
    const Conversion<double> cases[] = {
        {"empty", Variant(), 0},
        {"integer", Variant(-12), -12},
        {"uint64", Variant(18446744073709551615ULL), 18446744073709551615.0},
        {"single", Variant(0.1f), static_cast<double>(0.1f)},
        {"currency", Variant::FromCurrency(12.3456), 12.3456},
        {"date", Variant::FromDate(43900.25), 43900.25},
        {"true", Variant(true), -1},
        {"text with comma", Variant(QStringLiteral("12,5")), 12.5},
        {"text with exponent", Variant(QStringLiteral("-1,5e-2")), -0.015},
        {"text", Variant(QStringLiteral("12")), 12},
    };
    expectConversions(cases, [](const Variant& v) { return v.toDouble(); });
}

TEST_F(VariantTest, ConvertsToText)
{
    // A Single is widened before it is written, so 0.1f shows digits beyond its own precision. A
    // Double is held to 15 digits, which turns 0.1 + 0.2 into 0,3. Text passes through with its
    // blanks.
    const Conversion<QString> cases[] = {
        {"empty", Variant(), QString()},
        {"integer", Variant(-12), QStringLiteral("-12")},
        {"uint64", Variant(18446744073709551615ULL), QStringLiteral("18446744073709551615")},
        {"double", Variant(2.5), QStringLiteral("2,5")},
        {"double shortest", Variant(0.1 + 0.2), QStringLiteral("0,3")},
        {"single widened", Variant(0.1f), QStringLiteral("0,100000001490116")},
        {"currency", Variant::FromCurrency(12.3456), QStringLiteral("12,3456")},
        {"currency whole", Variant::FromCurrency(-7), QStringLiteral("-7")},
        {"currency at full precision", Variant(-922337203685477LL).asType(VarType::Currency),
         QStringLiteral("-922337203685477")},
        {"true", Variant(true), QStringLiteral("True")},
        {"false", Variant(false), QStringLiteral("False")},
        {"text", Variant(QStringLiteral(" a ")), QStringLiteral(" a ")},
    };
    expectConversions(cases, [](const Variant& v) { return v.toString(); });
}

TEST_F(VariantTest, ConvertsToBoolean)
{
    // 0.25 is true, so a number must not be rounded to an integer first. Currency 0.00001 is
    // already zero once it is held to four decimals. 2^63 is true although toInt64 refuses it, so
    // the test for zero cannot go through toInt64.
    const Conversion<bool> cases[] = {
        {"empty", Variant(), false},
        {"zero", Variant(0), false},
        {"number", Variant(-3), true},
        {"fraction", Variant(0.25), true},
        {"currency zero", Variant::FromCurrency(0.00001), false},
        {"text True", Variant(QStringLiteral("True")), true},
        {"text false any case", Variant(QStringLiteral("fALSE")), false},
        {"text number", Variant(QStringLiteral("12,5")), true},
        {"text zero", Variant(QStringLiteral("0")), false},
        {"big uint64", Variant(1ULL << 63), true},
    };
    expectConversions(cases, [](const Variant& v) { return v.toBool(); });
}

TEST_F(VariantTest, FailedConversionsNameBothKinds)
{
    struct Case {
        const char* name;
        std::function<void()> conversion;
        QString expected;
    };
    // The lambdas in the table capture these two by reference, so they have to be declared before
    // it and live as long.
    const Variant null = Variant::Null();
    const Variant junk(QStringLiteral("12a"));
    // Null refuses each conversion tried here, whereas Empty gives zero, empty text or False in
    // the tables above. The message names the kind the caller asked for, even if the value passes
    // through another on the way: text "12a" read by toInteger must name Integer, not Int64 or
    // Double.
    const Case cases[] = {
        {"null to Int64", [&] { (void)null.toInt64(); }, castText("Null", "Int64")},
        {"null to Integer", [&] { (void)null.toInteger(); }, castText("Null", "Integer")},
        {"null to Double", [&] { (void)null.toDouble(); }, castText("Null", "Double")},
        {"null to String", [&] { (void)null.toString(); }, castText("Null", "String")},
        {"null to Boolean", [&] { (void)null.toBool(); }, castText("Null", "Boolean")},
        {"null to Date", [&] { (void)null.toDate(); }, castText("Null", "Date")},
        {"null to Currency", [&] { (void)null.toCurrency(); }, castText("Null", "Currency")},
        {"null as SmallInt", [&] { (void)null.asType(VarType::SmallInt); },
         castText("Null", "SmallInt")},
        {"junk to Double", [&] { (void)junk.toDouble(); }, castText("String", "Double")},
        {"junk to Integer", [&] { (void)junk.toInteger(); }, castText("String", "Integer")},
        {"junk to Boolean", [&] { (void)junk.toBool(); }, castText("String", "Boolean")},
        {"point is no decimal separator", [] { (void)Variant(QStringLiteral("12.5")).toDouble(); },
         castText("String", "Double")},
        {"empty text", [] { (void)Variant(QString()).toDouble(); }, castText("String", "Double")},
        {"not a number text", [] { (void)Variant(QStringLiteral("NAN")).toDouble(); },
         castText("String", "Double")},
        {"float beyond Int64", [] { (void)Variant(1e20).toInt64(); }, castText("Double", "Int64")},
        {"NaN to Int64", [] { (void)Variant(std::numeric_limits<double>::quiet_NaN()).toInt64(); },
         castText("Double", "Int64")},
        {"Int64 beyond Integer", [] { (void)Variant(5000000000LL).toInteger(); },
         castText("Int64", "Integer")},
        {"UInt64 beyond Int64", [] { (void)Variant(1ULL << 63).toInt64(); },
         castText("UInt64", "Int64")},
        {"blob to String", [] { (void)Variant(QByteArray("a")).toString(); },
         castText("Blob", "String")},
        {"array to Double", [] { (void)Variant::Array(0, 0).toDouble(); },
         castText("Array", "Double")},
        {"integer to Blob", [] { (void)Variant(1).toByteArray(); }, castText("Integer", "Blob")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(castMessage(c.conversion), c.expected);
    }
}

TEST_F(VariantTest, AsTypeConvertsAndChecksTheTargetRange)
{
    struct Case {
        const char* name;
        Variant value;
        VarType target;
        Variant expected;  // Empty with a non-Empty target: the conversion must fail
    };
    // The range that counts is the target's: 70000 is refused as SmallInt, while 65535 just fits
    // Word. UInt64 cannot be reached through Int64 alone, since 1e19 lies above the Int64 maximum
    // of about 9.22e18 and still has to convert. Text becomes a Blob of its UTF-8 bytes, so "ñ"
    // gives C3 B1.
    const Case cases[] = {
        {"float to SmallInt", Variant(3.0), VarType::SmallInt, Variant(static_cast<short>(3))},
        {"text to SmallInt", Variant(QStringLiteral("12")), VarType::SmallInt,
         Variant(static_cast<short>(12))},
        {"SmallInt overflow", Variant(70000), VarType::SmallInt, Variant()},
        {"Byte overflow", Variant(300), VarType::Byte, Variant()},
        {"negative to Byte", Variant(-1), VarType::Byte, Variant()},
        {"Word top", Variant(65535), VarType::Word, Variant(static_cast<unsigned short>(65535))},
        {"ShortInt bottom", Variant(-128.0), VarType::ShortInt,
         Variant(static_cast<signed char>(-128))},
        {"LongWord", Variant(4294967295LL), VarType::LongWord, Variant(4294967295u)},
        {"negative to UInt64", Variant(-1), VarType::UInt64, Variant()},
        {"float to UInt64 above Int64", Variant(1e19), VarType::UInt64,
         Variant(10000000000000000000ULL)},
        {"integer to Double", Variant(7), VarType::Double, Variant(7.0)},
        {"Double to Single", Variant(0.5), VarType::Single, Variant(0.5f)},
        {"Double beyond Single", Variant(1e300), VarType::Single, Variant()},
        {"float to Currency", Variant(1.23455), VarType::Currency, Variant::FromCurrency(1.2346)},
        {"integer to Currency", Variant(12), VarType::Currency, Variant::FromCurrency(12)},
        {"Int64 beyond Currency", Variant(std::numeric_limits<std::int64_t>::max()),
         VarType::Currency, Variant()},
        {"float to Date", Variant(43900.5), VarType::Date, Variant::FromDate(43900.5)},
        {"Date to Double", Variant::FromDate(2.25), VarType::Double, Variant(2.25)},
        {"number to Boolean", Variant(2), VarType::Boolean, Variant(true)},
        {"Boolean to Integer", Variant(true), VarType::Integer, Variant(-1)},
        {"number to String", Variant(1.5), VarType::String, Variant(QStringLiteral("1,5"))},
        {"text to Blob", Variant(QStringLiteral("ñ")), VarType::Blob,
         Variant(QByteArray("\xc3\xb1"))},
        {"to Null", Variant(1), VarType::Null, Variant::Null()},
        {"Empty to Integer", Variant(), VarType::Integer, Variant(0)},
        {"to Array", Variant(1), VarType::Array, Variant()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An Empty expectation marks a refusal, so no row can ask for an Empty result. That
        // conversion is checked on its own after the loop.
        if (c.expected.isEmpty()) {
            EXPECT_THROW((void)c.value.asType(c.target), rtl::EVariantTypeCast);
            continue;
        }
        const Variant converted = c.value.asType(c.target);
        // Variants of different kinds can be equal, such as Integer 3 and Double 3.0, so the
        // comparison below would not notice a wrong kind.
        EXPECT_EQ(converted.type(), c.target);
        EXPECT_EQ(converted, c.expected);
    }
    EXPECT_TRUE(Variant(5).asType(VarType::Empty).isEmpty());
}

TEST_F(VariantTest, IntegerKindsHoldTheirFixedSizeRanges)
{
    struct Case {
        VarType kind;
        std::int64_t min;
        std::int64_t max;
    };
    // UInt64 has no row because its upper end does not fit the int64_t bounds. Asking for its
    // range is an assertion failure, checked in the death test.
    const Case cases[] = {
        {VarType::ShortInt, -128, 127},
        {VarType::Byte, 0, 255},
        {VarType::SmallInt, -32768, 32767},
        {VarType::Word, 0, 65535},
        {VarType::Integer, -2147483648LL, 2147483647LL},
        {VarType::LongWord, 0, 4294967295LL},
        {VarType::Int64, std::numeric_limits<std::int64_t>::min(),
         std::numeric_limits<std::int64_t>::max()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(rtl::varTypeName(c.kind).toStdString());
        const rtl::IntegerRange range = rtl::integerRange(c.kind);
        EXPECT_EQ(range.min, c.min);
        EXPECT_EQ(range.max, c.max);
        // Both ends belong to the range: each must be accepted by fromInteger, keep the kind asked
        // for and read back unchanged.
        for (const std::int64_t bound : {c.min, c.max}) {
            const Variant value = Variant::fromInteger(c.kind, bound);
            EXPECT_EQ(value.type(), c.kind);
            EXPECT_EQ(value.toInt64(), bound);
        }
    }
}

#if !defined(QT_NO_DEBUG) || defined(QT_FORCE_ASSERTS)
// Q_ASSERT does nothing in a build with QT_NO_DEBUG unless QT_FORCE_ASSERTS is defined, so without
// the surrounding condition the statements would not die. googletest runs suites whose names end
// in DeathTest before the others. 256 is one above the top of Byte.
TEST(VariantDeathTest, IntegerOutsideItsKindsRangeStopsTheProgram)
{
    EXPECT_DEATH((void)Variant::fromInteger(VarType::Byte, 256), "ASSERT");
    EXPECT_DEATH((void)rtl::integerRange(VarType::UInt64), "ASSERT");
}
#endif

TEST_F(VariantTest, CurrencyRoundsToFourDecimalsHalvesAwayFromZero)
{
    struct Case {
        double value;
        double expected;
    };
    // 1.00005 is halfway between 1.0000 and 1.0001 and goes up, and its negative goes down to
    // -1.0001; the conversion to Int64 would pick the even neighbour instead. The last row is near
    // the upper limit: times 10000 it is 9223372036854770000, which still fits in an int64_t,
    // while 1e16 scaled the same way does not and must raise.
    const Case cases[] = {
        {1.00005, 1.0001},
        {-1.00005, -1.0001},
        {2.00015, 2.0002},
        {1.23454, 1.2345},
        {0.1 + 0.2, 0.3},
        {-0.00004, 0},
        {922337203685477.0, 922337203685477.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Variant::FromCurrency(c.value).toCurrency(), c.expected);
    }
    EXPECT_THROW(Variant::FromCurrency(1e16), rtl::EVariantTypeCast);
    EXPECT_THROW(Variant::FromCurrency(std::numeric_limits<double>::infinity()),
                 rtl::EVariantTypeCast);
    // Text gets the same rounding to four decimals as a number does.
    EXPECT_EQ(Variant(QStringLiteral("1,23456")).toCurrency(), 1.2346);
}

TEST_F(VariantTest, EqualityComparesValuesAcrossKinds)
{
    struct Case {
        const char* name;
        Variant left, right;
        bool equal;
    };
    // Numbers compare by value, whatever their kinds. Comparing as doubles would make 2^53 + 1
    // equal to 2^53, and comparing raw bits would make UInt64 2^63 equal to the lowest Int64; both
    // pairs must differ. Text next to a number is read as a number, and text that cannot be read
    // makes the pair unequal instead of raising. Empty equals neither Null, zero nor empty text.
    const Case cases[] = {
        {"empty empty", Variant(), Variant(), true},
        {"null null", Variant::Null(), Variant::Null(), true},
        {"empty null", Variant(), Variant::Null(), false},
        {"empty zero", Variant(), Variant(0), false},
        {"empty empty text", Variant(), Variant(QString()), false},
        {"null zero", Variant::Null(), Variant(0), false},
        {"integer double", Variant(3), Variant(3.0), true},
        {"integer double fraction", Variant(3), Variant(3.5), false},
        {"byte int64", Variant(static_cast<unsigned char>(200)), Variant(200LL), true},
        {"currency double", Variant::FromCurrency(1.5), Variant(1.5), true},
        {"currency currency", Variant::FromCurrency(1.2345), Variant::FromCurrency(1.2345), true},
        {"single double", Variant(0.5f), Variant(0.5), true},
        {"date double", Variant::FromDate(43900), Variant(43900), true},
        {"boolean number", Variant(true), Variant(-1), true},
        {"boolean one", Variant(true), Variant(1), false},
        {"uint64 int64 big", Variant(1ULL << 63), Variant(std::numeric_limits<std::int64_t>::min()),
         false},
        {"uint64 uint64 big", Variant(1ULL << 63), Variant(1ULL << 63), true},
        {"int64 precise", Variant(9007199254740993LL), Variant(9007199254740992LL), false},
        {"text text", Variant(QStringLiteral("a")), Variant(QStringLiteral("a")), true},
        {"text case", Variant(QStringLiteral("a")), Variant(QStringLiteral("A")), false},
        {"text number", Variant(QStringLiteral("12")), Variant(12), true},
        {"number text decimals", Variant(12.5), Variant(QStringLiteral("12,5")), true},
        {"text not a number", Variant(QStringLiteral("12a")), Variant(12), false},
        {"text boolean", Variant(QStringLiteral("true")), Variant(true), true},
        {"text int64 precise", Variant(QStringLiteral("9007199254740993")),
         Variant(9007199254740992LL), false},
        {"blob blob", Variant(QByteArray("ab")), Variant(QByteArray("ab")), true},
        {"blob text", Variant(QByteArray("ab")), Variant(QStringLiteral("ab")), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.left == c.right, c.equal);
        // Checked in both orders so that a rule for mixed kinds cannot hold in one direction only.
        EXPECT_EQ(c.right == c.left, c.equal);
        EXPECT_EQ(c.left != c.right, !c.equal);
    }
}

TEST_F(VariantTest, ArraysHaveBoundsAndValueSemantics)
{
    // Both bounds are inclusive, so 1..12 has 12 elements, and an element is Empty until it is
    // set.
    Variant payload = Variant::Array(1, 12);
    EXPECT_EQ(payload.lowBound(), 1);
    EXPECT_EQ(payload.highBound(), 12);
    EXPECT_EQ(payload.elementCount(), 12);
    EXPECT_TRUE(payload.at(12).isEmpty());
    for (int i = 1; i <= 12; ++i)
        payload.setAt(i, Variant(i * 10));

    // A copy is a value of its own: the write to element 3 below must leave payload with 30 there.
    Variant copy = payload;
    copy.setAt(3, Variant(QStringLiteral("cambiado")));
    EXPECT_EQ(payload.at(3), Variant(30));
    EXPECT_EQ(copy.at(3).toString(), QStringLiteral("cambiado"));
    EXPECT_NE(copy, payload);
    // payload holds the Integer 30 and copy now the Double 30.0. Elements compare by value across
    // kinds, so the arrays are equal again.
    copy.setAt(3, Variant(30.0));
    EXPECT_EQ(copy, payload);

    // Holds the same twelve values under the bounds 0..11. It still differs from payload, because
    // the bounds take part in the comparison.
    Variant shifted = Variant::Array(0, 11);
    for (int i = 0; i < 12; ++i)
        shifted.setAt(i, payload.at(i + 1));
    EXPECT_NE(shifted, payload);

    // A high bound one below the low bound makes an array with no elements, 4 - 5 + 1 = 0. One
    // step lower, 5..3 would give a negative count and raises.
    const Variant empty = Variant::Array(5, 4);
    EXPECT_EQ(empty.elementCount(), 0);
    EXPECT_THROW(Variant::Array(5, 3), rtl::EVariantError);
}

TEST_F(VariantTest, ArrayStoredIntoItselfKeepsItsOldContents)
{
    Variant array = Variant::Array(0, 1);
    array.setAt(1, Variant(7));
    // The array is both source and target here. Element 0 must receive the contents from before
    // the call, an Empty and a 7; if it shared storage with the outer array, the array would
    // contain itself.
    array.setAt(0, array);
    EXPECT_EQ(array.at(0).at(1), Variant(7));
    EXPECT_TRUE(array.at(0).at(0).isEmpty());
    // A later write to the outer array must not show through the stored one, which keeps its 7.
    array.setAt(1, Variant(8));
    EXPECT_EQ(array.at(0).at(1), Variant(7));
}

TEST_F(VariantTest, ArrayMisuseRaises)
{
    // A negative low bound shows that indexes are checked against the bounds and not against zero.
    // 3 and -3 are each one step outside.
    Variant array = Variant::Array(-2, 2);
    EXPECT_THROW((void)array.at(3), rtl::EVariantError);
    EXPECT_THROW((void)array.at(-3), rtl::EVariantError);
    EXPECT_THROW(array.setAt(3, Variant(1)), rtl::EVariantError);
    // A scalar is not treated as an array of one element: asking for its bounds or its elements
    // raises.
    const Variant scalar(1);
    EXPECT_THROW((void)scalar.lowBound(), rtl::EVariantError);
    EXPECT_THROW((void)scalar.at(0), rtl::EVariantError);
    try {
        (void)array.at(7);
        FAIL() << "no exception";
    } catch (const rtl::EVariantError& e) {
        // The message reports the index as the caller gave it, along with both bounds, and not an
        // offset counted from the low bound.
        EXPECT_EQ(
            e.message(),
            QStringLiteral("El índice 7 está fuera de los límites del arreglo variante (-2..2)"));
    }
}

TEST_F(VariantTest, DatesConvertToAndFromText)
{
    // A date counts days, with the time of day as the fraction, so adding 0.5 gives noon. Texts
    // put the day first: 10/03/2020 is 10 March. A time of midnight is left out of the text, which
    // is why the first check expects the date alone.
    const rtl::DateTime march10 = rtl::EncodeDate(2020, 3, 10);
    EXPECT_EQ(Variant::FromDate(march10).toString(), QStringLiteral("10/03/2020"));
    EXPECT_EQ(Variant::FromDate(march10 + 0.5).toString(), QStringLiteral("10/03/2020 12:00:00"));
    EXPECT_EQ(Variant(QStringLiteral("10/03/2020")).toDate(), march10);
    // 10.5 / 24 is 0.4375 of a day. The comparison allows a few units in the last place because
    // 10/24 and 30/1440, the hour and minute parts, have no exact binary form.
    EXPECT_DOUBLE_EQ(Variant(QStringLiteral("10/03/2020 10:30")).toDate(), march10 + 10.5 / 24);
    EXPECT_EQ(Variant(QStringLiteral("10/03/2020")).asType(VarType::Date),
              Variant::FromDate(march10));
    EXPECT_EQ(Variant::FromDate(march10), Variant(QStringLiteral("10/03/2020")));
    // Text holding the bare day number equals the date as well. A whole day number is written
    // without a decimal separator, so it reads the same under the Spanish settings.
    EXPECT_EQ(Variant::FromDate(march10), Variant(QString::number(march10)));
    EXPECT_NE(Variant::FromDate(march10), Variant(QStringLiteral("11/03/2020")));
    // 31 February is refused, not carried over into March.
    EXPECT_EQ(castMessage([] { (void)Variant(QStringLiteral("31/02/2013")).toDate(); }),
              castText("String", "Date"));
    EXPECT_EQ(castMessage([] { (void)Variant(QStringLiteral("12,5")).toDate(); }),
              castText("String", "Date"));
}
