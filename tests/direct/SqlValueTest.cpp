// Values between Qt SQL drivers and the platform's Variant: reading a column
// as its field type, binding a parameter as its data type.
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QTime>

#include <gtest/gtest.h>

#include "direct/SqlValue.h"
#include "rtl/DateTime.h"
#include "rtl/Exception.h"

using db::FieldType;
using direct::DateStorage;
using rtl::Variant;
using rtl::VarType;

namespace {

// Noon is half a day, and 0.5 is exact in binary, so the conversions can be compared without a
// tolerance.
const double kMarch15Noon = rtl::EncodeDate(2023, 3, 15) + 0.5;

// Covers the different shapes in which drivers deliver one type: a date may come as a day count,
// an integer, ISO text, a QDate or a QDateTime, and ends as the same kind of Variant.
TEST(SqlValueTest, ReadsAColumnValueAsItsFieldType)
{
    // Some values change on the way: Currency keeps four decimals, so 1.23456 becomes 1.2346; 6:00
    // becomes 0.25 of a day; FixedChar loses its trailing blanks while String keeps them. A typed
    // null and an invalid QVariant both become Null. With an Unknown type the value's own kind
    // decides.
    const struct {
        const char* label;
        QVariant value;
        FieldType type;
        Variant expected;
        VarType kind;
    } cases[] = {
        {"64-bit driver integer to SmallInt", QVariant(qlonglong(5)), FieldType::SmallInt,
         Variant(short(5)), VarType::SmallInt},
        {"day count to Date", QVariant(kMarch15Noon), FieldType::DateTime,
         Variant::FromDate(kMarch15Noon), VarType::Date},
        {"integer day count to Date", QVariant(qlonglong(45000)), FieldType::Date,
         Variant::FromDate(45000), VarType::Date},
        {"ISO text to Date", QVariant(QStringLiteral("2023-03-15")), FieldType::Date,
         Variant::FromDate(rtl::EncodeDate(2023, 3, 15)), VarType::Date},
        {"ISO text with time to DateTime", QVariant(QStringLiteral("2023-03-15 12:00:00")),
         FieldType::DateTime, Variant::FromDate(kMarch15Noon), VarType::Date},
        {"QDate to Date", QVariant(QDate(2023, 3, 15)), FieldType::Date,
         Variant::FromDate(rtl::EncodeDate(2023, 3, 15)), VarType::Date},
        {"QDateTime to DateTime", QVariant(QDateTime(QDate(2023, 3, 15), QTime(12, 0))),
         FieldType::DateTime, Variant::FromDate(kMarch15Noon), VarType::Date},
        {"QTime to Time", QVariant(QTime(6, 0)), FieldType::Time, Variant::FromDate(0.25),
         VarType::Date},
        {"C-locale text to Float", QVariant(QStringLiteral("12.5")), FieldType::Float,
         Variant(12.5), VarType::Double},
        {"double to Currency", QVariant(1.23456), FieldType::Currency,
         Variant::FromCurrency(1.2346), VarType::Currency},
        {"fixed text loses trailing blanks", QVariant(QStringLiteral("AB  ")), FieldType::FixedChar,
         Variant(QStringLiteral("AB")), VarType::String},
        {"text keeps its blanks", QVariant(QStringLiteral(" AB ")), FieldType::String,
         Variant(QStringLiteral(" AB ")), VarType::String},
        {"integer to Boolean", QVariant(qlonglong(1)), FieldType::Boolean, Variant(true),
         VarType::Boolean},
        {"text 'f' to Boolean", QVariant(QStringLiteral("f")), FieldType::Boolean, Variant(false),
         VarType::Boolean},
        {"bytes to Blob", QVariant(QByteArray("\0\1", 2)), FieldType::Blob,
         Variant(QByteArray("\0\1", 2)), VarType::Blob},
        {"typed null", QVariant(QMetaType::fromType<int>()), FieldType::Integer, Variant::Null(),
         VarType::Null},
        {"invalid variant", QVariant(), FieldType::String, Variant::Null(), VarType::Null},
        {"unknown type keeps the value's kind", QVariant(qlonglong(7)), FieldType::Unknown,
         Variant(7LL), VarType::Int64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const Variant read = direct::fromSqlValue(c.value, c.type);
        // The kind is compared apart from the value, so the check does not depend on which kinds
        // the == below treats as equal.
        EXPECT_EQ(read.type(), c.kind);
        EXPECT_TRUE(read == c.expected) << read.toString().toStdString();
    }
}

// A value that does not fit is an error, never a silent null or zero.
TEST(SqlValueTest, AValueThatDoesNotReadAsItsTypeRaises)
{
    // Text that is no number, and below it text that is no date, raise EConvertError.
    EXPECT_THROW(direct::fromSqlValue(QVariant(QStringLiteral("abc")), FieldType::Integer),
                 rtl::EConvertError);
    EXPECT_THROW(direct::fromSqlValue(QVariant(QStringLiteral("mañana")), FieldType::Date),
                 rtl::EConvertError);
    // 70000 is above 32767, the largest SmallInt. It has to raise, because cutting it to 16 bits
    // would give 4464, a plausible but wrong number. The error differs from the one for text: here
    // the number reads well and fails at the narrowing.
    EXPECT_THROW(direct::fromSqlValue(QVariant(qlonglong(70000)), FieldType::SmallInt),
                 rtl::EVariantTypeCast);
}

// These are the types a column receives from what its driver reports, before map rules or
// declarations have their say.
TEST(SqlValueTest, MapsDriverColumnTypesToFieldTypes)
{
    // The last case is an invalid QMetaType, for a column whose type the driver does not know. It
    // gives Unknown instead of a guess.
    const struct {
        QMetaType meta;
        FieldType type;
    } cases[] = {
        {QMetaType::fromType<bool>(), FieldType::Boolean},
        {QMetaType::fromType<short>(), FieldType::SmallInt},
        {QMetaType::fromType<int>(), FieldType::Integer},
        {QMetaType::fromType<qlonglong>(), FieldType::LargeInt},
        {QMetaType::fromType<double>(), FieldType::Float},
        {QMetaType::fromType<QDate>(), FieldType::Date},
        {QMetaType::fromType<QTime>(), FieldType::Time},
        {QMetaType::fromType<QDateTime>(), FieldType::DateTime},
        {QMetaType::fromType<QString>(), FieldType::String},
        {QMetaType::fromType<QByteArray>(), FieldType::Blob},
        {QMetaType(), FieldType::Unknown},
    };
    for (const auto& c : cases) {
        // An invalid QMetaType has no name and returns a null pointer, so a fixed word takes its
        // place in the trace.
        SCOPED_TRACE(c.meta.name() ? c.meta.name() : "unknown");
        EXPECT_EQ(direct::fieldTypeOf(c.meta), c.type);
    }
}

// The way back from reading: a Variant becomes the QVariant handed to the driver, shaped by the
// parameter's data type and by how the database stores dates.
TEST(SqlValueTest, BindsAParameterAsItsDataType)
{
    // A null keeps the type it would be bound as: an int for Integer, and a double for a Date
    // stored as a day count. The same noon is bound as a double under DayCount and as a QDateTime
    // under Native. A 2.5 for an Integer gives 2, not 3. With an Unknown type the kind of the
    // Variant decides.
    const struct {
        const char* label;
        Variant value;
        FieldType type;
        DateStorage dates;
        QVariant expected;
    } cases[] = {
        {"integer", Variant(5), FieldType::Integer, DateStorage::DayCount, QVariant(5)},
        {"numeric text for SmallInt", Variant(QStringLiteral("12")), FieldType::SmallInt,
         DateStorage::DayCount, QVariant(12)},
        {"float for Integer rounds", Variant(2.5), FieldType::Integer, DateStorage::DayCount,
         QVariant(2)},
        {"null Integer", Variant::Null(), FieldType::Integer, DateStorage::DayCount,
         QVariant(QMetaType::fromType<int>())},
        {"empty Date as day count", Variant(), FieldType::Date, DateStorage::DayCount,
         QVariant(QMetaType::fromType<double>())},
        {"date as day count", Variant::FromDate(kMarch15Noon), FieldType::DateTime,
         DateStorage::DayCount, QVariant(kMarch15Noon)},
        {"date-time native", Variant::FromDate(kMarch15Noon), FieldType::DateTime,
         DateStorage::Native, QVariant(QDateTime(QDate(2023, 3, 15), QTime(12, 0)))},
        {"date native", Variant::FromDate(rtl::EncodeDate(2023, 3, 15)), FieldType::Date,
         DateStorage::Native, QVariant(QDate(2023, 3, 15))},
        {"unknown type: date by kind", Variant::FromDate(kMarch15Noon), FieldType::Unknown,
         DateStorage::DayCount, QVariant(kMarch15Noon)},
        {"unknown type: boolean", Variant(true), FieldType::Unknown, DateStorage::DayCount,
         QVariant(true)},
        {"unknown type: 64-bit", Variant(1LL << 40), FieldType::Unknown, DateStorage::DayCount,
         QVariant(qlonglong(1) << 40)},
        {"currency", Variant::FromCurrency(1.5), FieldType::Unknown, DateStorage::DayCount,
         QVariant(1.5)},
        {"text stays text", Variant(QStringLiteral("O'Brien; --")), FieldType::String,
         DateStorage::DayCount, QVariant(QStringLiteral("O'Brien; --"))},
        {"blob", Variant(QByteArray("\0x", 2)), FieldType::Blob, DateStorage::DayCount,
         QVariant(QByteArray("\0x", 2))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const QVariant bound = direct::toSqlValue(c.value, c.type, c.dates);
        // Compared first because QVariant's == converts between numeric types: an int 5 equals a
        // double 5.0, and a parameter bound with the wrong type would go unnoticed.
        EXPECT_EQ(bound.metaType(), c.expected.metaType());
        // A null has to stay a null and not become a zero of the same type, so it is checked on
        // its own.
        EXPECT_EQ(bound.isNull(), c.expected.isNull());
        EXPECT_EQ(bound, c.expected);
    }
    // An array has no counterpart among the values a driver can bind, so it is refused with a
    // database error.
    EXPECT_THROW(
        direct::toSqlValue(Variant::Array(0, 1), FieldType::Unknown, DateStorage::DayCount),
        rtl::EDatabaseError);
    // Binding text that is no number raises EVariantTypeCast, whereas reading such text from a
    // column raises EConvertError.
    EXPECT_THROW(
        direct::toSqlValue(Variant(QStringLiteral("x")), FieldType::Integer, DateStorage::DayCount),
        rtl::EVariantTypeCast);
}

}  // namespace
