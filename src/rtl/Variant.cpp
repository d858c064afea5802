/*
 * Stores one value under a kind tag and converts or compares it by that tag. Small values sit in a
 * union and texts, bytes and arrays in a payload, so the tag must be known before either is read.
 * Conversions funnel into integerFor, unsignedFor and doubleFor, which reduce a value to one of
 * three machine types; asType and toInteger add the range check of a narrower target. Equality
 * settles the kinds without a numeric form first and compares the rest exactly or as doubles.
 * Copies of an array share storage until setAt writes to one of them.
 */
#include "rtl/Variant.h"

#include <array>
#include <cmath>
#include <limits>
#include <optional>

#include "rtl/DateFormat.h"
#include "rtl/DecimalDigits.h"
#include "rtl/Exception.h"
#include "rtl/NumberFormat.h"

namespace rtl {

namespace {

constexpr std::int64_t kCurrencyScale = 10000;
constexpr int kCurrencyDecimals = 4;
// A double stands for the decimal its first 15 digits spell; currency, being
// decimal, takes that number rather than the binary noise behind it.
constexpr int kCurrencyDigits = 15;
constexpr double kTwoTo63 = 9223372036854775808.0;
constexpr double kTwoTo64 = 18446744073709551616.0;

// Being noreturn, it can end a conversion function or a switch case with no return or break after
// it.
[[noreturn]] void castError(VarType from, VarType to)
{
    throw EVariantTypeCast(
        QStringLiteral("No se pudo convertir un variante de tipo (%1) al tipo (%2)")
            .arg(varTypeName(from), varTypeName(to)));
}

[[noreturn]] void notAnArray()
{
    throw EVariantError(QStringLiteral("El variante no es un arreglo"));
}

// std::round sends ties away from zero, so a tie is halved, rounded and doubled to land on the
// even neighbour: 2.5 gives 2 * round(1.25) = 2 and 3.5 gives 2 * round(1.75) = 4. NaN and
// infinities pass through unchanged, and callers must reject them.
double roundHalfEven(double value)
{
    if (std::fabs(value - std::trunc(value)) == 0.5)
        return 2.0 * std::round(value / 2.0);
    return std::round(value);
}

// Relies on the integer kinds standing together in VarType, from ShortInt to UInt64.
bool isIntegerKind(VarType type)
{
    return type >= VarType::ShortInt && type <= VarType::UInt64;
}

// Currency counts as a float here although it is stored as a scaled integer in m_value.i, so a
// true result does not mean that m_value.d may be read.
bool isFloatKind(VarType type)
{
    return type == VarType::Single || type == VarType::Double || type == VarType::Currency;
}

template <typename T>
constexpr IntegerRange rangeOf()
{
    return {std::numeric_limits<T>::min(), std::numeric_limits<T>::max()};
}

// In the order of the kinds, from ShortInt.
constexpr std::array kIntegerRanges = {
    rangeOf<std::int8_t>(),   rangeOf<std::uint8_t>(), rangeOf<std::int16_t>(),
    rangeOf<std::uint16_t>(), rangeOf<std::int32_t>(), rangeOf<std::uint32_t>(),
    rangeOf<std::int64_t>(),
};
// Stops the build when a kind is added between ShortInt and Int64 without its range, because
// integerRange finds the entry by distance from ShortInt.
static_assert(static_cast<std::size_t>(VarType::Int64) -
                  static_cast<std::size_t>(VarType::ShortInt) + 1 ==
              kIntegerRanges.size());

bool hasIntegerRange(VarType kind)
{
    return kind >= VarType::ShortInt && kind <= VarType::Int64;
}

// Half to even, like every other float to integer conversion.
std::int64_t currencyToInteger(std::int64_t scaled)
{
    // Division truncates toward zero and the remainder keeps the sign. 35000 gives 3 and 5000, a
    // tie on an odd whole, so the result is 4; -25000 gives -2 and -5000, a tie on an even whole,
    // so it stays -2.
    const std::int64_t whole = scaled / kCurrencyScale;
    const std::int64_t rest = scaled % kCurrencyScale;
    const std::int64_t half = kCurrencyScale / 2;
    const bool away = std::abs(rest) > half || (std::abs(rest) == half && whole % 2 != 0);
    return away ? whole + (rest < 0 ? -1 : 1) : whole;
}

// Builds the scaled integer digit by digit from the decimal form instead of multiplying the
// double. For 12.5 the digits are 125 with exponent 2, so there are 2 + 4 = 6 positions; the three
// missing digits count as zeros and the result is 125000. The `from` kind serves the error
// message.
std::int64_t scaledCurrency(double value, VarType from)
{
    // NaN and the infinities have no decimal digits to work on, so they are refused before the
    // digits are taken.
    if (!std::isfinite(value))
        castError(from, VarType::Currency);
    DecimalDigits number = toDecimalDigits(value, kCurrencyDigits);
    roundToDecimals(number, kCurrencyDecimals);
    if (number.isZero())
        return 0;
    // An int64 has at most 19 digits, and digits10 is 18. A longer number cannot fit, and refusing
    // it here also bounds the loop.
    const int positions = number.exponent + kCurrencyDecimals;
    if (positions > std::numeric_limits<std::int64_t>::digits10 + 1)
        castError(from, VarType::Currency);
    std::uint64_t magnitude = 0;
    for (int i = 0; i < positions; ++i) {
        const auto digit =
            i < static_cast<int>(number.digits.size())
                ? static_cast<std::uint64_t>(number.digits[static_cast<std::size_t>(i)] - '0')
                : 0;
        // Tested before the multiplication: magnitude * 10 + digit stays within the int64 maximum
        // exactly when magnitude is at most (maximum - digit) / 10. This also makes the cast and
        // the negation below free of overflow.
        if (magnitude >
            (static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) - digit) / 10)
            castError(from, VarType::Currency);
        magnitude = magnitude * 10 + digit;
    }
    const auto scaled = static_cast<std::int64_t>(magnitude);
    return number.negative ? -scaled : scaled;
}

QString currencyText(std::int64_t scaled)
{
    const bool negative = scaled < 0;
    // Magnitude in unsigned arithmetic: the most negative value has no positive twin.
    const std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(scaled) : static_cast<std::uint64_t>(scaled);
    QString text = QString::number(magnitude / kCurrencyScale);
    // Padding on the left keeps the zeros right after the separator: 10500 leaves 500, which
    // becomes 0500 and then 05 once the trailing zeros are cut.
    QString fraction =
        QString::number(magnitude % kCurrencyScale).rightJustified(kCurrencyDecimals, u'0');
    while (fraction.endsWith(u'0'))
        fraction.chop(1);
    // A whole amount has lost its entire fraction by now and is written without a separator.
    if (!fraction.isEmpty())
        text += currentFormatSettings().decimalSeparator + fraction;
    return negative ? u'-' + text : text;
}

// An empty result means that the text is neither a truth word nor a number. toBool turns that into
// a cast error, while equalsText takes it as unequal.
std::optional<bool> boolFromText(const QString& text)
{
    const QString word = text.trimmed();
    if (word.compare(u"true", Qt::CaseInsensitive) == 0)
        return true;
    if (word.compare(u"false", Qt::CaseInsensitive) == 0)
        return false;
    double number = 0;
    if (TryStrToFloat(text, number))
        return number != 0;
    return std::nullopt;
}

}  // namespace

QString varTypeName(VarType type)
{
    // Indexed by the numeric value of the kind, so the names must follow the order of VarType. A
    // new kind needs its name at the same place and a larger array size; a missing last name would
    // leave an empty string without a build error.
    static const std::array<QString, 18> kNames = {
        QStringLiteral("Empty"),    QStringLiteral("Null"),     QStringLiteral("ShortInt"),
        QStringLiteral("Byte"),     QStringLiteral("SmallInt"), QStringLiteral("Word"),
        QStringLiteral("Integer"),  QStringLiteral("LongWord"), QStringLiteral("Int64"),
        QStringLiteral("UInt64"),   QStringLiteral("Single"),   QStringLiteral("Double"),
        QStringLiteral("Currency"), QStringLiteral("Date"),     QStringLiteral("Boolean"),
        QStringLiteral("String"),   QStringLiteral("Blob"),     QStringLiteral("Array"),
    };
    return kNames[static_cast<std::size_t>(type)];
}

IntegerRange integerRange(VarType kind)
{
    // The index is the distance from ShortInt, so Integer reads entry 4. A kind outside ShortInt
    // to Int64 would index outside the table.
    Q_ASSERT(hasIntegerRange(kind));
    return kIntegerRanges[static_cast<std::size_t>(kind) -
                          static_cast<std::size_t>(VarType::ShortInt)];
}

// Stores the number as given. The caller has already checked the range of an integer kind, or
// scaled the amount for Currency.
Variant::Variant(VarType type, std::int64_t value) : m_type(type)
{
    m_value.i = value;
}

Variant::Variant(bool value) : m_type(VarType::Boolean)
{
    m_value.b = value;
}
Variant::Variant(signed char value) : Variant(VarType::ShortInt, value) {}
Variant::Variant(unsigned char value) : Variant(VarType::Byte, value) {}
Variant::Variant(short value) : Variant(VarType::SmallInt, value) {}
Variant::Variant(unsigned short value) : Variant(VarType::Word, value) {}
Variant::Variant(int value) : Variant(VarType::Integer, value) {}
Variant::Variant(unsigned int value) : Variant(VarType::LongWord, value) {}
// A long becomes Int64 whatever its width on the platform, so the kind does not vary with the
// compiler.
Variant::Variant(long value) : Variant(VarType::Int64, value) {}
Variant::Variant(long long value) : Variant(VarType::Int64, value) {}
// Does not delegate to the private constructor, which takes a signed number and fills m_value.i;
// UInt64 is read back through m_value.u.
Variant::Variant(unsigned long value) : m_type(VarType::UInt64)
{
    m_value.u = value;
}
Variant::Variant(unsigned long long value) : m_type(VarType::UInt64)
{
    m_value.u = value;
}
// Widening a float to double is exact, so Single can share m_value.d and its readers with Double.
Variant::Variant(float value) : m_type(VarType::Single)
{
    m_value.d = value;
}
Variant::Variant(double value) : m_type(VarType::Double)
{
    m_value.d = value;
}
Variant::Variant(const QString& value)
    : m_type(VarType::String), m_payload(std::in_place_type<QString>, value)
{
}
Variant::Variant(const QByteArray& value)
    : m_type(VarType::Blob), m_payload(std::in_place_type<QByteArray>, value)
{
}

Variant Variant::Null()
{
    Variant null;
    null.m_type = VarType::Null;
    return null;
}

Variant Variant::FromDate(DateTime value)
{
    // The day count is stored by a value constructor and then only the tag changes, so Date shares
    // m_value.d with Single and Double.
    Variant date(value);
    date.m_type = VarType::Date;
    return date;
}

Variant Variant::fromInteger(VarType kind, std::int64_t value)
{
    Q_ASSERT(integerRange(kind).contains(value));
    return Variant(kind, value);
}

Variant Variant::FromCurrency(double value)
{
    // The source is named as Double in a failure, since no variant kind exists yet at this point.
    return Variant(VarType::Currency, scaledCurrency(value, VarType::Double));
}

Variant Variant::FromCurrencyUnits(std::int64_t tenThousandths)
{
    return Variant(VarType::Currency, tenThousandths);
}

Variant Variant::Array(int lowBound, int highBound)
{
    // Compared in 64 bits, because lowBound - 1 would overflow an int at its minimum. Bounds such
    // as 0..-1 are accepted and give an array with no elements.
    if (static_cast<std::int64_t>(highBound) < static_cast<std::int64_t>(lowBound) - 1)
        throw EVariantError(QStringLiteral("No se pudo crear un arreglo variante de límites %1..%2")
                                .arg(lowBound)
                                .arg(highBound));
    Variant array;
    array.m_type = VarType::Array;
    auto data = std::make_shared<ArrayData>();
    data->lowBound = lowBound;
    // Both bounds are included, so 1..3 makes 3 elements; resize default-constructs them, which
    // makes them Empty.
    data->elements.resize(
        static_cast<std::size_t>(static_cast<std::int64_t>(highBound) - lowBound + 1));
    array.m_payload = std::move(data);
    return array;
}

bool Variant::isOrdinal() const
{
    return isIntegerKind(m_type) || m_type == VarType::Boolean;
}

bool Variant::isFloat() const
{
    return isFloatKind(m_type);
}

bool Variant::isNumeric() const
{
    return isIntegerKind(m_type) || isFloatKind(m_type);
}

// Checks the int64 range and no narrower one; toInteger and asType test the result against their
// own target, which is passed here just for the message.
std::int64_t Variant::integerFor(VarType target) const
{
    auto fromFloat = [&](double value) {
        const double rounded = roundHalfEven(value);
        // Written as a negated condition so that NaN, which fails both comparisons, is refused as
        // well. The upper limit is excluded because 2^63 is one more than the largest int64.
        if (!(rounded >= -kTwoTo63 && rounded < kTwoTo63))
            castError(m_type, target);
        return static_cast<std::int64_t>(rounded);
    };
    if (holdsSignedInteger())
        return m_value.i;
    switch (m_type) {
        case VarType::Empty:
            return 0;
        case VarType::UInt64:
            // Above the int64 maximum the cast below would turn the number negative.
            if (isBeyondInt64())
                castError(m_type, target);
            return static_cast<std::int64_t>(m_value.u);
        case VarType::Single:
        case VarType::Double:
        case VarType::Date:
            return fromFloat(m_value.d);
        case VarType::Currency:
            return currencyToInteger(m_value.i);
        case VarType::Boolean:
            return m_value.b ? -1 : 0;
        case VarType::String: {
            std::int64_t integer = 0;
            // Whole numbers are read as integers first, because a double would lose digits above
            // 2^53. A text with a fraction goes on to the float reader and is rounded like any
            // float.
            if (TryStrToInt64(textPart(), integer))
                return integer;
            double number = 0;
            if (TryStrToFloat(textPart(), number))
                return fromFloat(number);
            break;
        }
        default:
            break;
    }
    // Reached by Null, Blob and Array, and by text that neither reader accepts.
    castError(m_type, target);
}

std::uint64_t Variant::unsignedFor(VarType target) const
{
    if (m_type == VarType::UInt64)
        return m_value.u;
    // Floats from 2^63 up to 2^64 fit a UInt64 but exceed the limit of integerFor, so they are
    // converted here; smaller ones take the common path below. Infinity also enters and fails the
    // test against 2^64.
    if ((m_type == VarType::Single || m_type == VarType::Double || m_type == VarType::Date) &&
        m_value.d >= kTwoTo63) {
        const double rounded = roundHalfEven(m_value.d);
        if (!(rounded < kTwoTo64))
            castError(m_type, target);
        return static_cast<std::uint64_t>(rounded);
    }
    const std::int64_t value = integerFor(target);
    // The sign is tested after rounding, so -0.4 becomes 0 and passes, while -1 raises. Boolean
    // true is -1 as a number and therefore raises too.
    if (value < 0)
        castError(m_type, target);
    return static_cast<std::uint64_t>(value);
}

// Int64 and UInt64 values above 2^53 may round to a neighbouring double here, which is why
// equalsScalar compares ordinals without this method.
double Variant::doubleFor(VarType target) const
{
    if (holdsSignedInteger())
        return static_cast<double>(m_value.i);
    switch (m_type) {
        case VarType::Empty:
            return 0;
        case VarType::UInt64:
            return static_cast<double>(m_value.u);
        case VarType::Single:
        case VarType::Double:
        case VarType::Date:
            return m_value.d;
        case VarType::Currency:
            // Undoes the scale: 125000 units give 12.5.
            return static_cast<double>(m_value.i) / kCurrencyScale;
        case VarType::Boolean:
            return m_value.b ? -1 : 0;
        case VarType::String: {
            double number = 0;
            if (TryStrToFloat(textPart(), number))
                return number;
            break;
        }
        default:
            break;
    }
    castError(m_type, target);
}

std::int64_t Variant::toInt64() const
{
    return integerFor(VarType::Int64);
}

std::int32_t Variant::toInteger() const
{
    // integerFor accepts the whole int64 range, so the 32-bit limits must be tested before the
    // cast cuts the number down.
    const std::int64_t value = integerFor(VarType::Integer);
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max())
        castError(m_type, VarType::Integer);
    return static_cast<std::int32_t>(value);
}

double Variant::toDouble() const
{
    return doubleFor(VarType::Double);
}

// A variant that is already Currency comes back from asType unchanged, so its units are exact;
// other kinds are converted first.
std::int64_t Variant::currencyUnits() const
{
    return asType(VarType::Currency).m_value.i;
}

double Variant::toCurrency() const
{
    return static_cast<double>(asType(VarType::Currency).m_value.i) / kCurrencyScale;
}

DateTime Variant::toDate() const
{
    // Text goes to the date reader alone; without this branch doubleFor would read it as a number
    // and take that as a day count.
    if (m_type == VarType::String) {
        DateTime date = 0;
        if (!TryStrToDateTime(textPart(), date))
            castError(m_type, VarType::Date);
        return date;
    }
    return doubleFor(VarType::Date);
}

bool Variant::toBool() const
{
    switch (m_type) {
        case VarType::Boolean:
            return m_value.b;
        case VarType::UInt64:
            return m_value.u != 0;
        case VarType::String:
            // Text that reads as neither a word nor a number reaches castError, which does not
            // return, so control cannot fall into the default case.
            if (const auto value = boolFromText(textPart()))
                return *value;
            castError(m_type, VarType::Boolean);
        default:
            // Testing the double is enough: a nonzero integer or currency amount does not become
            // zero when converted. Null, Blob and Array raise inside doubleFor.
            return doubleFor(VarType::Boolean) != 0;
    }
}

QString Variant::toString() const
{
    if (holdsSignedInteger())
        return QString::number(m_value.i);
    switch (m_type) {
        case VarType::Empty:
            return QString();
        case VarType::UInt64:
            return QString::number(m_value.u);
        case VarType::Single:
        case VarType::Double:
            return FloatToStr(m_value.d);
        case VarType::Currency:
            return currencyText(m_value.i);
        case VarType::Date:
            return DateTimeToStr(m_value.d);
        case VarType::Boolean:
            return m_value.b ? QStringLiteral("True") : QStringLiteral("False");
        case VarType::String:
            return textPart();
        // Null, Blob and Array end here. Bytes are not decoded into text, although toByteArray
        // does encode text into bytes.
        default:
            castError(m_type, VarType::String);
    }
}

QByteArray Variant::toByteArray() const
{
    switch (m_type) {
        case VarType::Empty:
            return QByteArray();
        case VarType::Blob:
            return bytesPart();
        case VarType::String:
            return textPart().toUtf8();
        default:
            castError(m_type, VarType::Blob);
    }
}

Variant Variant::asType(VarType target) const
{
    // Must come before the switch: it lets an array be asked for as Array, which any other kind is
    // refused, and gives back a same-kind value without rounding or parsing. The copy of an array
    // shares its storage until one side is written.
    if (target == m_type)
        return *this;
    switch (target) {
        case VarType::Empty:
            return Variant();
        case VarType::Null:
            return Null();
        case VarType::Array:
            castError(m_type, target);
        case VarType::UInt64:
            return Variant(static_cast<unsigned long long>(unsignedFor(target)));
        case VarType::Single: {
            const double value = doubleFor(target);
            // A finite double beyond the float range is refused, because the narrowing cast has no
            // defined result there. NaN and the infinities have a float form and pass.
            if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max())
                castError(m_type, target);
            return Variant(static_cast<float>(value));
        }
        case VarType::Double:
            return Variant(doubleFor(target));
        case VarType::Currency:
            // Integers and booleans are scaled in integer arithmetic, with no detour through a
            // double and its digits. 12 becomes 120000 units, and true, being -1, becomes -10000.
            if (isOrdinal()) {
                const std::int64_t value = integerFor(target);
                if (std::abs(value) > std::numeric_limits<std::int64_t>::max() / kCurrencyScale)
                    castError(m_type, target);
                return Variant(VarType::Currency, value * kCurrencyScale);
            }
            // Passing m_type makes a range failure name the kind this variant holds, not the
            // Double it went through.
            return Variant(VarType::Currency, scaledCurrency(doubleFor(target), m_type));
        case VarType::Date:
            return FromDate(toDate());
        case VarType::Boolean:
            return Variant(toBool());
        case VarType::String:
            return Variant(toString());
        case VarType::Blob:
            return Variant(toByteArray());
        default:
            break;
    }
    // The targets left are ShortInt to Int64, the ones integerRange accepts. The value is rounded
    // first and then tested: 255.4 fits a Byte as 255, while 255.5 rounds to 256 and raises.
    const std::int64_t value = integerFor(target);
    if (!integerRange(target).contains(value))
        castError(m_type, target);
    return Variant(target, value);
}

// Returns a reference to a shared empty string when the payload is no text, so the reference is
// valid for every kind; the caller checks the kind where the difference matters.
const QString& Variant::textPart() const
{
    static const QString none;
    const QString* text = std::get_if<QString>(&m_payload);
    return text ? *text : none;
}

const QByteArray& Variant::bytesPart() const
{
    static const QByteArray none;
    const QByteArray* bytes = std::get_if<QByteArray>(&m_payload);
    return bytes ? *bytes : none;
}

// Gives a null pointer when no array is held, so the kind must be checked before it is
// dereferenced, as arrayData, at and operator== do.
const std::shared_ptr<Variant::ArrayData>& Variant::arrayPart() const
{
    static const std::shared_ptr<ArrayData> none;
    const auto* data = std::get_if<std::shared_ptr<ArrayData>>(&m_payload);
    return data ? *data : none;
}

// Unlike the const form this raises std::bad_variant_access when no array is held; setAt calls
// slot first, so that the caller gets EVariantError instead.
std::shared_ptr<Variant::ArrayData>& Variant::arrayPart()
{
    return std::get<std::shared_ptr<ArrayData>>(m_payload);
}

const Variant::ArrayData& Variant::arrayData() const
{
    if (!isArray())
        notAnArray();
    return *arrayPart();
}

std::size_t Variant::slot(int index) const
{
    // The subtraction is done in 64 bits, since the distance between two ints may not fit an int.
    // In an array 5..7, index 6 has offset 1, while index 8 has offset 3 and is refused against a
    // size of 3.
    const ArrayData& data = arrayData();
    const std::int64_t offset = static_cast<std::int64_t>(index) - data.lowBound;
    if (offset < 0 || offset >= static_cast<std::int64_t>(data.elements.size()))
        throw EVariantError(
            QStringLiteral("El índice %1 está fuera de los límites del arreglo variante (%2..%3)")
                .arg(index)
                .arg(data.lowBound)
                .arg(highBound()));
    return static_cast<std::size_t>(offset);
}

int Variant::lowBound() const
{
    return arrayData().lowBound;
}

int Variant::highBound() const
{
    const ArrayData& data = arrayData();
    // An array without elements gives lowBound - 1, so a loop from lowBound() to highBound() does
    // not run.
    return static_cast<int>(data.lowBound + static_cast<std::int64_t>(data.elements.size()) - 1);
}

int Variant::elementCount() const
{
    return static_cast<int>(arrayData().elements.size());
}

const Variant& Variant::at(int index) const
{
    // The slot first: it raises on a variant that holds no array, before
    // anything reaches through the empty pointer.
    const std::size_t position = slot(index);
    return arrayPart()->elements[position];
}

void Variant::setAt(int index, const Variant& value)
{
    const std::size_t position = slot(index);
    // Copied before detaching: storing an array into itself must store its
    // old contents, never a reference that would make the storage own itself.
    Variant element = value;
    std::shared_ptr<ArrayData>& data = arrayPart();
    // More than one owner means that another variant shares this storage, so it is cloned before
    // the write. Nested arrays inside the clone stay shared until they are written themselves.
    // References taken earlier with at() still point into the old storage.
    if (data.use_count() > 1)
        data = std::make_shared<ArrayData>(*data);
    data->elements[position] = std::move(element);
}

// Expects a value that is neither Empty, Null, Array, Blob nor text, since operator== has settled
// those; the scalar comparison would raise on most of them.
bool Variant::equalsText(const QString& text, const Variant& value)
{
    // The text becomes a truth value, not the boolean a number, so both "1" and "-1" equal true.
    if (value.m_type == VarType::Boolean) {
        const auto flag = boolFromText(text);
        return flag && *flag == value.m_value.b;
    }
    if (value.m_type == VarType::Date) {
        DateTime date = 0;
        // Text that reads as a date decides the result here; other text goes on and may still
        // match the day count as a number.
        if (TryStrToDateTime(text, date))
            return date == value.m_value.d;
    }
    std::int64_t integer = 0;
    // Read as an integer first, so that large numbers compare by every digit. Text such as "3e0"
    // is left to the float reader below.
    if (isIntegerKind(value.m_type) && TryStrToInt64(text, integer))
        return Variant(static_cast<long long>(integer)).equalsScalar(value);
    double number = 0;
    return TryStrToFloat(text, number) && Variant(number).equalsScalar(value);
}

// Both sides must be numbers, dates or booleans, for which the conversions to Int64 and Double
// used here do not raise.
bool Variant::equalsScalar(const Variant& other) const
{
    if (m_type == VarType::Currency && other.m_type == VarType::Currency)
        return m_value.i == other.m_value.i;
    if (isOrdinal() && other.isOrdinal()) {
        // Whole numbers compare exactly: a double would merge neighbours above 2^53.
        if (isBeyondInt64() || other.isBeyondInt64())
            return m_type == other.m_type && m_value.u == other.m_value.u;
        // Booleans take part as -1 and 0, so true equals the integer -1 and not 1.
        return integerFor(VarType::Int64) == other.integerFor(VarType::Int64);
    }
    return doubleFor(VarType::Double) == other.doubleFor(VarType::Double);
}

// Currency also lives in m_value.i but is scaled by 10000, so it must stay out of the paths that
// take this number as it stands.
bool Variant::holdsSignedInteger() const
{
    return isIntegerKind(m_type) && m_type != VarType::UInt64;
}

bool Variant::isBeyondInt64() const
{
    return m_type == VarType::UInt64 &&
           m_value.u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
}

bool Variant::operator==(const Variant& other) const
{
    // Keys compared again and again (a re-query's unchanged test) are mostly
    // signed integers or doubles; they need none of the general dispatch.
    if (holdsSignedInteger() && other.holdsSignedInteger())
        return m_value.i == other.m_value.i;
    if (m_type == VarType::Double && other.m_type == VarType::Double)
        return m_value.d == other.m_value.d;
    // Empty and Null are settled before anything is converted: Empty would otherwise turn into 0
    // and equal it, and Null would raise.
    if (isEmpty() || other.isEmpty())
        return isEmpty() && other.isEmpty();
    if (isNull() || other.isNull())
        return isNull() && other.isNull();
    // Bounds count, so 0..1 and 1..2 differ even with equal elements. Comparing the vectors calls
    // this operator for each pair, nested arrays included.
    if (isArray() || other.isArray()) {
        return isArray() && other.isArray() &&
               arrayPart()->lowBound == other.arrayPart()->lowBound &&
               arrayPart()->elements == other.arrayPart()->elements;
    }
    // Settled before the text cases: a Blob is unequal to a text even when the bytes are that text
    // in UTF-8.
    if (m_type == VarType::Blob || other.m_type == VarType::Blob)
        return m_type == other.m_type && bytesPart() == other.bytesPart();
    if (isText() && other.isText())
        return textPart() == other.textPart();
    if (isText())
        return equalsText(textPart(), other);
    if (other.isText())
        return equalsText(other.textPart(), *this);
    return equalsScalar(other);
}

}  // namespace rtl
