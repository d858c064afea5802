#pragma once

#include <QString>

#include <cstdint>

#include "rtl/Variant.h"

namespace db {

// Data types of fields and parameters, after the original platform's list.
enum class FieldType : std::uint8_t {
    Unknown,
    String,     // variable text of a maximum size
    FixedChar,  // fixed text (blank-padded by some servers; stored trimmed on the right)
    WideString,
    // The integer types hold the range of their stored kinds (8, 16, 32 and
    // 64 bits; Byte, Word and LongWord unsigned).
    ShortInt,
    Byte,
    SmallInt,
    Word,
    Integer,
    LongWord,
    LargeInt,
    Boolean,
    Single,
    Float,  // double
    Currency,
    Bcd,  // decimal
    Date,
    Time,
    DateTime,
    Blob,
    Memo,
    Variant,
};

// Stable lower-case name used in data packets and messages ("string", "smallint", ...).
QString fieldTypeName(FieldType type);
// Inverse of fieldTypeName; returns false for an unknown name.
bool fieldTypeFromName(const QString& name, FieldType& type);

// The Variant kind a value of the type is held as: String for the texts, the
// integer kind of each integer type (Int64 for LargeInt), Double for Float
// and Bcd, Date for dates and times; Empty for Unknown and Variant, which
// keep the kind they are given.
rtl::VarType storedKind(FieldType type);
// The type a value of the kind takes where nothing else says which: each
// kind's own type, LargeInt for Int64 and UInt64, Float for Double, DateTime
// for Date, Variant for an array; Unknown for Empty and Null.
FieldType fieldTypeForKind(rtl::VarType kind);

bool isTextType(FieldType type);     // String, FixedChar, WideString, Memo
bool isIntegerType(FieldType type);  // ShortInt .. LargeInt
bool isFloatType(FieldType type);    // Single, Float, Currency, Bcd
bool isDateType(FieldType type);     // Date, Time, DateTime

}  // namespace db
