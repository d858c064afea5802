/*
 * Pins the mappings around db::FieldType: type to stored name and back, type to the variant kind
 * its values are stored as, and variant kind to the type chosen for it. Both tests walk a table,
 * and SCOPED_TRACE adds the row's name to a failure message. The two kind mappings are not
 * inverses. Date, Time and DateTime are all stored as VarType::Date, for example, while that kind
 * gives back DateTime.
 */
#include <gtest/gtest.h>

#include "db/FieldType.h"

namespace {

using db::FieldType;
using rtl::VarType;

TEST(FieldTypeTest, EachTypeHasItsStoredNameAndKind)
{
    struct Case {
        FieldType type;
        const char* name;
        VarType storedKind;
    };
    // Unknown and Variant fix no kind of their own and give Empty. Bcd is held as a Double and
    // Memo as a String.
    const Case cases[] = {
        {FieldType::Unknown, "unknown", VarType::Empty},
        {FieldType::String, "string", VarType::String},
        {FieldType::FixedChar, "fixedchar", VarType::String},
        {FieldType::WideString, "widestring", VarType::String},
        {FieldType::ShortInt, "shortint", VarType::ShortInt},
        {FieldType::Byte, "byte", VarType::Byte},
        {FieldType::SmallInt, "smallint", VarType::SmallInt},
        {FieldType::Word, "word", VarType::Word},
        {FieldType::Integer, "integer", VarType::Integer},
        {FieldType::LongWord, "longword", VarType::LongWord},
        {FieldType::LargeInt, "largeint", VarType::Int64},
        {FieldType::Boolean, "boolean", VarType::Boolean},
        {FieldType::Single, "single", VarType::Single},
        {FieldType::Float, "float", VarType::Double},
        {FieldType::Currency, "currency", VarType::Currency},
        {FieldType::Bcd, "bcd", VarType::Double},
        {FieldType::Date, "date", VarType::Date},
        {FieldType::Time, "time", VarType::Date},
        {FieldType::DateTime, "datetime", VarType::Date},
        {FieldType::Blob, "blob", VarType::Blob},
        {FieldType::Memo, "memo", VarType::String},
        {FieldType::Variant, "variant", VarType::Empty},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(db::fieldTypeName(c.type), QLatin1StringView(c.name));
        // Starts as Unknown, so for the other types the comparison below fails unless the lookup
        // really wrote its result.
        FieldType read = FieldType::Unknown;
        // Upper case makes the lookup ignore case: "SMALLINT" must give SmallInt.
        ASSERT_TRUE(db::fieldTypeFromName(QString::fromLatin1(c.name).toUpper(), read));
        EXPECT_EQ(read, c.type);
        EXPECT_EQ(db::storedKind(c.type), c.storedKind);
    }
    // A name outside the list returns false and leaves the caller's variable alone. Starting from
    // Memo would expose a reset to Unknown.
    FieldType untouched = FieldType::Memo;
    EXPECT_FALSE(db::fieldTypeFromName(QStringLiteral("int"), untouched));
    EXPECT_EQ(untouched, FieldType::Memo);
}

TEST(FieldTypeTest, EachKindTakesTheTypeThatHoldsIt)
{
    struct Case {
        VarType kind;
        FieldType type;
    };
    // Empty and Null carry no type and give Unknown. UInt64 shares LargeInt with Int64, and Array
    // falls to Variant.
    const Case cases[] = {
        {VarType::Empty, FieldType::Unknown},     {VarType::Null, FieldType::Unknown},
        {VarType::ShortInt, FieldType::ShortInt}, {VarType::Byte, FieldType::Byte},
        {VarType::SmallInt, FieldType::SmallInt}, {VarType::Word, FieldType::Word},
        {VarType::Integer, FieldType::Integer},   {VarType::LongWord, FieldType::LongWord},
        {VarType::Int64, FieldType::LargeInt},    {VarType::UInt64, FieldType::LargeInt},
        {VarType::Single, FieldType::Single},     {VarType::Double, FieldType::Float},
        {VarType::Currency, FieldType::Currency}, {VarType::Date, FieldType::DateTime},
        {VarType::Boolean, FieldType::Boolean},   {VarType::String, FieldType::String},
        {VarType::Blob, FieldType::Blob},         {VarType::Array, FieldType::Variant},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(rtl::varTypeName(c.kind).toStdString());
        EXPECT_EQ(db::fieldTypeForKind(c.kind), c.type);
    }
}

}  // namespace
