/*
 * Answers what a field type is called, how its values are held and which group it belongs to. Two
 * constant tables indexed by enum value give type to name, type to held kind and kind to type
 * directly; name to type is a search through the first table. Static assertions check at compile
 * time that both tables follow their enums. The group tests use the enum values alone.
 */
#include "db/FieldType.h"

#include <array>

namespace db {

namespace {

using rtl::VarType;

struct TypeEntry {
    FieldType type;
    const char16_t* name;
    VarType storedKind;
};

// In the order of the types. Packets store the names, so they never change
// once written.
constexpr std::array kTypes{
    TypeEntry{FieldType::Unknown, u"unknown", VarType::Empty},
    TypeEntry{FieldType::String, u"string", VarType::String},
    TypeEntry{FieldType::FixedChar, u"fixedchar", VarType::String},
    TypeEntry{FieldType::WideString, u"widestring", VarType::String},
    TypeEntry{FieldType::ShortInt, u"shortint", VarType::ShortInt},
    TypeEntry{FieldType::Byte, u"byte", VarType::Byte},
    TypeEntry{FieldType::SmallInt, u"smallint", VarType::SmallInt},
    TypeEntry{FieldType::Word, u"word", VarType::Word},
    TypeEntry{FieldType::Integer, u"integer", VarType::Integer},
    TypeEntry{FieldType::LongWord, u"longword", VarType::LongWord},
    TypeEntry{FieldType::LargeInt, u"largeint", VarType::Int64},
    TypeEntry{FieldType::Boolean, u"boolean", VarType::Boolean},
    TypeEntry{FieldType::Single, u"single", VarType::Single},
    TypeEntry{FieldType::Float, u"float", VarType::Double},
    TypeEntry{FieldType::Currency, u"currency", VarType::Currency},
    TypeEntry{FieldType::Bcd, u"bcd", VarType::Double},
    TypeEntry{FieldType::Date, u"date", VarType::Date},
    TypeEntry{FieldType::Time, u"time", VarType::Date},
    TypeEntry{FieldType::DateTime, u"datetime", VarType::Date},
    TypeEntry{FieldType::Blob, u"blob", VarType::Blob},
    TypeEntry{FieldType::Memo, u"memo", VarType::String},
    TypeEntry{FieldType::Variant, u"variant", VarType::Empty},
};

// Several types share one kind, so this is not the reverse of the table above: Date, Time and
// DateTime are all held as VarType::Date, which maps back to DateTime.
struct KindEntry {
    VarType kind;
    FieldType type;
};

// In the order of the kinds.
constexpr std::array kKinds{
    KindEntry{VarType::Empty, FieldType::Unknown},
    KindEntry{VarType::Null, FieldType::Unknown},
    KindEntry{VarType::ShortInt, FieldType::ShortInt},
    KindEntry{VarType::Byte, FieldType::Byte},
    KindEntry{VarType::SmallInt, FieldType::SmallInt},
    KindEntry{VarType::Word, FieldType::Word},
    KindEntry{VarType::Integer, FieldType::Integer},
    KindEntry{VarType::LongWord, FieldType::LongWord},
    KindEntry{VarType::Int64, FieldType::LargeInt},
    KindEntry{VarType::UInt64, FieldType::LargeInt},
    KindEntry{VarType::Single, FieldType::Single},
    KindEntry{VarType::Double, FieldType::Float},
    KindEntry{VarType::Currency, FieldType::Currency},
    KindEntry{VarType::Date, FieldType::DateTime},
    KindEntry{VarType::Boolean, FieldType::Boolean},
    KindEntry{VarType::String, FieldType::String},
    KindEntry{VarType::Blob, FieldType::Blob},
    KindEntry{VarType::Array, FieldType::Variant},
};

// Both tables are read by position: an entry out of place would answer for
// another type or kind.
template <typename Entry, std::size_t N, typename Key>
constexpr bool inOrder(const std::array<Entry, N>& table, Key Entry::*key, Key last)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (static_cast<std::size_t>(table[i].*key) != i)
            return false;
    }
    // The count catches a row missing at the end: FieldType::Variant has the value 21, so the type
    // table needs 22 entries. A type added after Variant must take its place as `last` in the
    // assertion.
    return N == static_cast<std::size_t>(last) + 1;
}
static_assert(inOrder(kTypes, &TypeEntry::type, FieldType::Variant));
static_assert(inOrder(kKinds, &KindEntry::kind, VarType::Array));

// A value outside the table gets the first entry, so it reads as Unknown: name "unknown", kind
// Empty.
const TypeEntry& entryOf(FieldType type)
{
    const auto index = static_cast<std::size_t>(type);
    return index < kTypes.size() ? kTypes[index] : kTypes.front();
}

}  // namespace

QString fieldTypeName(FieldType type)
{
    return QString::fromUtf16(entryOf(type).name);
}

// Searches in table order without regard to case, so "SmallInt" finds SmallInt. For an unknown
// name `type` keeps the caller's value.
bool fieldTypeFromName(const QString& name, FieldType& type)
{
    for (const auto& entry : kTypes) {
        if (name.compare(QString::fromUtf16(entry.name), Qt::CaseInsensitive) == 0) {
            type = entry.type;
            return true;
        }
    }
    return false;
}

VarType storedKind(FieldType type)
{
    return entryOf(type).storedKind;
}

FieldType fieldTypeForKind(VarType kind)
{
    const auto index = static_cast<std::size_t>(kind);
    // The kind must be a VarType up to Array: there is no fallback entry here as there is in
    // entryOf.
    Q_ASSERT(index < kKinds.size());
    return kKinds[index].type;
}

bool isTextType(FieldType type)
{
    return type == FieldType::String || type == FieldType::FixedChar ||
           type == FieldType::WideString || type == FieldType::Memo;
}

bool isIntegerType(FieldType type)
{
    // Depends on the enum order: ShortInt to LargeInt are the values 4 to 10 with nothing else
    // between them, so a new integer type has to go inside that span and other types outside it.
    return type >= FieldType::ShortInt && type <= FieldType::LargeInt;
}

bool isFloatType(FieldType type)
{
    return type == FieldType::Single || type == FieldType::Float || type == FieldType::Currency ||
           type == FieldType::Bcd;
}

bool isDateType(FieldType type)
{
    return type == FieldType::Date || type == FieldType::Time || type == FieldType::DateTime;
}

}  // namespace db
