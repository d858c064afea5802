#pragma once

#include <QString>

#include <cstdint>

namespace db {

// Data types of fields and parameters, after the original platform's list.
enum class FieldType : std::uint8_t {
    Unknown,
    String,     // variable text of a maximum size
    FixedChar,  // fixed text (blank-padded by some servers; stored trimmed on the right)
    WideString,
    ShortInt,  // 8-bit signed
    Byte,      // 8-bit unsigned
    SmallInt,  // 16-bit signed
    Word,      // 16-bit unsigned
    Integer,   // 32-bit signed
    LongWord,  // 32-bit unsigned
    LargeInt,  // 64-bit signed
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
QString FieldTypeName(FieldType type);
// Inverse of FieldTypeName; returns false for an unknown name.
bool FieldTypeFromName(const QString& name, FieldType& type);

bool IsTextType(FieldType type);     // String, FixedChar, WideString, Memo
bool IsIntegerType(FieldType type);  // ShortInt .. LargeInt
bool IsFloatType(FieldType type);    // Single, Float, Currency, Bcd
bool IsDateType(FieldType type);     // Date, Time, DateTime

}  // namespace db
