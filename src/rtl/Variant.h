#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

#include "rtl/DateTime.h"

namespace rtl {

// The kinds a Variant can hold. Empty (never assigned) and Null (a database
// null) are different kinds.
enum class VarType : std::uint8_t {
    Empty,
    Null,
    ShortInt,  // 8-bit signed
    Byte,      // 8-bit unsigned
    SmallInt,  // 16-bit signed
    Word,      // 16-bit unsigned
    Integer,   // 32-bit signed
    LongWord,  // 32-bit unsigned
    Int64,
    UInt64,
    Single,
    Double,
    Currency,  // fixed point, 4 decimals
    Date,      // DateTime day count
    Boolean,
    String,
    Blob,  // raw bytes of a blob field
    Array,
};

// Name of a kind as used in conversion messages ("Integer", "String", ...).
QString varTypeName(VarType type);

// The values a fixed-size integer kind holds.
struct IntegerRange {
    std::int64_t min;
    std::int64_t max;

    bool contains(std::int64_t value) const { return value >= min && value <= max; }
};
// The range of ShortInt .. Int64; UInt64 reaches past what the range can
// say and, like every other kind, has none (asking is a programming error).
IntegerRange integerRange(VarType kind);

// A dynamically typed value with the original platform's conversion rules:
//  - Empty converts to 0, "", false and day 0; Null converts to nothing and
//    every conversion of it raises EVariantTypeCast.
//  - Float to integer rounds half to even (2.5 -> 2, 3.5 -> 4, -2.5 -> -2);
//    a value outside the target's range raises EVariantTypeCast.
//  - Text to number reads with the current FormatSettings' decimal separator
//    (surrounding blanks allowed); text that is not a number raises
//    EVariantTypeCast naming both kinds.
//  - Boolean to number is -1 (true) or 0; number to boolean is "not zero";
//    text to boolean accepts "True"/"False" (any case) or a number.
//  - Number to text uses FloatToStr; date to text the short date format, plus
//    the long time format when there is a time of day; boolean to text
//    "True"/"False".
//  - Date and float convert into each other as the day count.
// Arrays hold elements (Variants) indexed from a lower bound; copies are
// independent (value semantics).
class Variant {
public:
    Variant() = default;  // Empty
    Variant(bool value);
    Variant(signed char value);
    Variant(unsigned char value);
    Variant(short value);
    Variant(unsigned short value);
    Variant(int value);
    Variant(unsigned int value);
    Variant(long value);
    Variant(unsigned long value);
    Variant(long long value);
    Variant(unsigned long long value);
    Variant(float value);
    Variant(double value);
    Variant(const QString& value);
    Variant(const QByteArray& value);  // Blob
    Variant(const char*) = delete;     // texts are always explicit QStrings

    static Variant Null();
    static Variant FromDate(DateTime value);
    // Rounds to 4 decimals (half away from zero); raises EVariantTypeCast
    // outside the currency range.
    static Variant FromCurrency(double value);
    // A currency of exactly `tenThousandths` / 10,000, and back: the form
    // that crosses a wire without passing through a double.
    static Variant FromCurrencyUnits(std::int64_t tenThousandths);
    std::int64_t currencyUnits() const;  // the value as Currency, scaled by 10,000
    // A variant array with elements lowBound..highBound, all Empty.
    // Raises EVariantError when highBound < lowBound - 1.
    static Variant Array(int lowBound, int highBound);
    // A value of an integer kind ShortInt .. Int64 that the caller already
    // knows to be in the kind's range (integerRange).
    static Variant fromInteger(VarType kind, std::int64_t value);

    VarType type() const { return m_type; }
    bool isEmpty() const { return m_type == VarType::Empty; }
    bool isNull() const { return m_type == VarType::Null; }
    bool isEmptyOrNull() const { return isEmpty() || isNull(); }
    bool isOrdinal() const;  // any integer kind or Boolean
    bool isFloat() const;    // Single, Double, Currency
    bool isNumeric() const;  // ordinal except Boolean, or float
    bool isText() const { return m_type == VarType::String; }
    bool isArray() const { return m_type == VarType::Array; }

    // Conversions; each raises EVariantTypeCast when the value has no such form.
    std::int64_t toInt64() const;
    std::int32_t toInteger() const;
    double toDouble() const;
    double toCurrency() const;  // the value rounded to 4 decimals
    DateTime toDate() const;
    bool toBool() const;
    QString toString() const;
    // Blob gives its bytes; String its UTF-8; Empty an empty array; others raise.
    QByteArray toByteArray() const;

    // The same value converted to another kind (VarAsType). Converting to
    // Empty or Null gives that kind; Array cannot be a target.
    Variant asType(VarType target) const;

    // Arrays. Each raises EVariantError on a variant that is not an array or
    // an index outside lowBound()..highBound().
    int lowBound() const;
    int highBound() const;
    int elementCount() const;
    const Variant& at(int index) const;
    void setAt(int index, const Variant& value);

    // Variant equality: Empty equals Empty, Null equals Null and nothing else;
    // numbers (and dates, booleans) compare by value across kinds; text
    // compares to text exactly; text compares to a number numerically when
    // the text reads as a number and is unequal otherwise (never raises);
    // arrays compare element by element with their bounds.
    bool operator==(const Variant& other) const;
    bool operator!=(const Variant& other) const { return !(*this == other); }

private:
    struct ArrayData {
        int lowBound = 0;
        std::vector<Variant> elements;
    };

    Variant(VarType type, std::int64_t value);  // an integer kind or Currency
    // The value as a whole number / float; failures name `target` as the kind asked for.
    std::int64_t integerFor(VarType target) const;
    std::uint64_t unsignedFor(VarType target) const;
    double doubleFor(VarType target) const;
    const ArrayData& arrayData() const;
    std::size_t slot(int index) const;  // position of an array index in the storage
    static bool equalsText(const QString& text, const Variant& value);
    bool equalsScalar(const Variant& other) const;
    bool holdsSignedInteger() const;  // an integer kind stored in m_value.i
    bool isBeyondInt64() const;       // a UInt64 above the largest Int64

    VarType m_type = VarType::Empty;
    union {
        std::int64_t i;  // integer kinds up to Int64; Currency scaled by 10000
        std::uint64_t u;
        double d;  // Single, Double, Date
        bool b;
    } m_value{0};
    // At most one of text, bytes and array is held, so they share one slot:
    // datasets and packets hold millions of variants.
    using Payload = std::variant<std::monostate, QString, QByteArray, std::shared_ptr<ArrayData>>;
    const QString& textPart() const;
    const QByteArray& bytesPart() const;
    const std::shared_ptr<ArrayData>& arrayPart() const;
    std::shared_ptr<ArrayData>& arrayPart();  // detached on write by setAt

    Payload m_payload;
};

}  // namespace rtl
