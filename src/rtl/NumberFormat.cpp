/*
 * Converts between numbers and text under given regional settings. FormatFloat picks one section
 * of the picture, analyses it into placeholder counts, rounds the value's decimal digits to fit
 * those counts, then walks the section again to mix digits with literals. FloatToStr works on the
 * same kind of digit string without a picture and is also FormatFloat's fallback for an empty
 * section or a number too large for a fixed picture. In the other direction the Try functions do
 * the parsing and report failure by returning false; the StrTo functions wrap them and raise
 * EConvertError.
 */
#include "rtl/NumberFormat.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "rtl/DecimalDigits.h"
#include "rtl/Exception.h"
#include "rtl/Trim.h"

namespace rtl {

namespace {

// FloatToStr's precision: what a double reliably carries in decimal.
constexpr int kGeneralDigits = 15;
// FormatFloat reads the double to this many digits before rounding to the
// picture, so a value such as 1.005 (stored as 1.00499999...) rounds as the
// number it really is, like the original runtime does.
constexpr int kPictureDigits = 17;
// A fixed picture cannot show more integer digits than are known; beyond this
// the general form is written instead.
constexpr int kMaxFixedIntegerDigits = 17;
// Limits only the zero padding of an exponent. A longer exponent is still written in full.
constexpr int kMaxExponentDigits = 4;

bool isDigit(QChar c)
{
    // Compares with the ASCII range because QChar::isDigit also accepts digits of other scripts,
    // which the parsers could not narrow to a char.
    return c >= u'0' && c <= u'9';
}

// The value of an ASCII digit in base 10 or 16, -1 for anything else.
int digitValue(QChar c, int base)
{
    if (isDigit(c))
        return c.unicode() - u'0';
    const char16_t lower = c.toLower().unicode();
    if (base == 16 && lower >= u'a' && lower <= u'f')
        return lower - u'a' + 10;
    return -1;
}

QString fromLatin(const std::string& text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QString nonFiniteText(double value)
{
    // NaN has to be tested first: it compares false with 0 and would otherwise come out as "INF".
    if (std::isnan(value))
        return QStringLiteral("NAN");
    return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

// The picture language, one section at a time.
struct Picture {
    int integerPlaceholders = 0;
    // Counts the places from the first "0" to the decimal point, so a "#" after a "0" is forced as
    // well: "#0#" gives 2.
    int minIntegerDigits = 0;
    int fractionPlaceholders = 0;
    // Counts the places from the point to the last "0": ".0#0#" gives 3, and only the fourth digit
    // may be dropped.
    int minFractionDigits = 0;
    bool grouping = false;
    bool scientific = false;
};

// Length of a quoted literal starting at `pos` (quotes included); an
// unterminated quote runs to the end of the section.
qsizetype quotedLength(QStringView section, qsizetype pos)
{
    // The closing mark must be the same character as the opening one, so a double quote inside
    // single quotes is plain text.
    const auto close = section.indexOf(section[pos], pos + 1);
    return close < 0 ? section.size() - pos : close - pos + 1;
}

QStringView quotedText(QStringView section, qsizetype pos)
{
    const auto close = section.indexOf(section[pos], pos + 1);
    return close < 0 ? section.mid(pos + 1) : section.mid(pos + 1, close - pos - 1);
}

bool isQuote(QChar c)
{
    return c == u'\'' || c == u'"';
}

// "E+" / "e-" and the exponent digits after it, or 0 when `pos` starts none.
qsizetype exponentLength(QStringView section, qsizetype pos)
{
    // An "E" without a sign after it is not an exponent and is written as a literal. Only zeros
    // extend the token, so "E+00" has length 4.
    if ((section[pos] != u'E' && section[pos] != u'e') || pos + 1 >= section.size() ||
        (section[pos + 1] != u'+' && section[pos + 1] != u'-'))
        return 0;
    qsizetype length = 2;
    while (pos + length < section.size() && section[pos + length] == u'0')
        ++length;
    return length;
}

// Up to three sections; anything after a third ";" is ignored.
QList<QStringView> splitSections(QStringView picture)
{
    QList<QStringView> sections;
    qsizetype start = 0;
    qsizetype pos = 0;
    // Stops once two sections are stored; the loop after it finds the end of the last one. Quoted
    // text is skipped whole, so a ";" inside quotes does not split. The result has one to three
    // entries, which is why FormatFloat can read the first without a check.
    while (pos < picture.size() && sections.size() < 2) {
        if (isQuote(picture[pos])) {
            pos += quotedLength(picture, pos);
            continue;
        }
        if (picture[pos] == u';') {
            sections.append(picture.mid(start, pos - start));
            start = pos + 1;
        }
        ++pos;
    }
    while (pos < picture.size() && picture[pos] != u';')
        pos += isQuote(picture[pos]) ? quotedLength(picture, pos) : 1;
    sections.append(picture.mid(start, std::min(pos, picture.size()) - start));
    return sections;
}

Picture analyse(QStringView section)
{
    Picture picture;
    bool afterPoint = false;
    int firstIntegerZero = -1;
    for (qsizetype pos = 0; pos < section.size(); ++pos) {
        const QChar c = section[pos];
        if (isQuote(c)) {
            // One less than the literal's length, because the loop itself advances past the last
            // character.
            pos += quotedLength(section, pos) - 1;
        } else if (exponentLength(section, pos) > 0) {
            picture.scientific = true;
            // Placeholders behind the exponent must not be counted, since writeSection copies them
            // as text.
            break;
        } else if (c == u'.') {
            afterPoint = true;
        } else if (c == u',') {
            picture.grouping = true;
        } else if (c == u'0' || c == u'#') {
            if (afterPoint) {
                ++picture.fractionPlaceholders;
                if (c == u'0')
                    picture.minFractionDigits = picture.fractionPlaceholders;
            } else {
                if (c == u'0' && firstIntegerZero < 0)
                    firstIntegerZero = picture.integerPlaceholders;
                ++picture.integerPlaceholders;
            }
        }
    }
    // For "#,##0" there are 4 places and the first zero is at index 3, so 1 digit is forced; for
    // "0,000" the index is 0 and all 4 are.
    if (firstIntegerZero >= 0)
        picture.minIntegerDigits = picture.integerPlaceholders - firstIntegerZero;
    return picture;
}

// The digits a section writes: integer part, fraction part and, in
// scientific form, the decimal exponent of the mantissa.
struct Rendered {
    std::string integer;
    std::string fraction;
    int exponent = 0;
    bool zero = true;
};

std::string digitSlice(const DecimalDigits& number, int from, int to)
{
    std::string slice;
    for (int i = from; i < to; ++i) {
        // Positions outside the stored digits read as zero, which restores the trailing zeros
        // DecimalDigits leaves out: digits "12" with exponent 4, sliced from 0 to 4, give "1200".
        const bool known = i >= 0 && i < static_cast<int>(number.digits.size());
        slice.push_back(known ? number.digits[static_cast<std::size_t>(i)] : '0');
    }
    return slice;
}

void fitFraction(std::string& fraction, const Picture& picture)
{
    if (fraction.size() < static_cast<std::size_t>(picture.minFractionDigits))
        fraction.append(static_cast<std::size_t>(picture.minFractionDigits) - fraction.size(), '0');
    // Trims zeros only down to the forced count: with "0.0##" a fraction "500" becomes "5", while
    // an empty one has just been padded to "0".
    while (fraction.size() > static_cast<std::size_t>(picture.minFractionDigits) &&
           fraction.back() == '0')
        fraction.pop_back();
}

void padInteger(std::string& integer, const Picture& picture)
{
    if (integer.size() < static_cast<std::size_t>(picture.minIntegerDigits))
        integer.insert(0, static_cast<std::size_t>(picture.minIntegerDigits) - integer.size(), '0');
}

Rendered renderFixed(DecimalDigits number, const Picture& picture)
{
    // Rounding comes first because a carry can lengthen the integer part: 9.99 under "0.0" becomes
    // digits "1" with exponent 2, hence "10,0".
    roundToDecimals(number, picture.fractionPlaceholders);
    Rendered rendered;
    rendered.zero = number.isZero();
    if (!number.isZero()) {
        rendered.integer = digitSlice(number, 0, std::max(number.exponent, 0));
        rendered.fraction = digitSlice(number, std::max(number.exponent, 0),
                                       static_cast<int>(number.digits.size()));
        // A negative exponent means zeros between the point and the first digit. 0.05 under "0.00"
        // has digit "5" and exponent -1, so the fraction becomes "05" and padInteger supplies the
        // "0" in front.
        rendered.fraction.insert(0, static_cast<std::size_t>(std::max(-number.exponent, 0)), '0');
    }
    padInteger(rendered.integer, picture);
    fitFraction(rendered.fraction, picture);
    return rendered;
}

Rendered renderScientific(DecimalDigits number, const Picture& picture)
{
    const int significant = picture.integerPlaceholders + picture.fractionPlaceholders;
    // roundToDecimals keeps exponent + decimals digits, so subtracting the exponent here leaves
    // exactly the significant digits of the picture. 12345 under "0.00E+00" has exponent 5 and 3
    // significant places: decimals is -2 and "123" remains.
    if (!number.isZero())
        roundToDecimals(number, significant - number.exponent);
    Rendered rendered;
    rendered.zero = number.isZero();
    if (!number.isZero()) {
        rendered.integer = digitSlice(number, 0, picture.integerPlaceholders);
        rendered.fraction =
            digitSlice(number, picture.integerPlaceholders, static_cast<int>(number.digits.size()));
        // Uses the exponent after rounding, so a carry is included: 9999 under "0.00E+00" rounds
        // to digit "1" with exponent 5, and 5 - 1 gives "1,00E+04".
        rendered.exponent = number.exponent - picture.integerPlaceholders;
    }
    padInteger(rendered.integer, picture);
    // Without this a zero under a picture of "#" places alone would show an exponent with no
    // mantissa.
    if (rendered.integer.empty() && rendered.zero)
        rendered.integer.push_back('0');
    fitFraction(rendered.fraction, picture);
    return rendered;
}

QString exponentText(QStringView token, int exponent)
{
    QString text(token[0]);
    // A minus is written whichever sign the picture has; a plus only when the picture asks for it
    // with "E+".
    if (exponent < 0)
        text += u'-';
    else if (token[1] == u'+')
        text += u'+';
    const auto width = std::min<qsizetype>(token.size() - 2, kMaxExponentDigits);
    // rightJustified does not cut longer text, so an exponent of 123 under "E+0" is written
    // "E+123".
    text += QString::number(std::abs(exponent)).rightJustified(width, u'0');
    return text;
}

// Writes the rendered digits into the section: integer digits fill the
// integer placeholders from the right (the first one takes any excess),
// literals stay where the picture puts them. The analysis ends at the
// exponent, so whatever follows it is text, placeholders included.
QString writeSection(QStringView section, const Picture& picture, const Rendered& rendered,
                     const FormatSettings& settings)
{
    QString out;
    const int integerCount = static_cast<int>(rendered.integer.size());
    auto writeIntegerDigits = [&](int fromRight, bool takeAllBefore) {
        // Digits are addressed by their distance from the units place. For 1234567 under "#,##0"
        // the first of 4 places writes "1.234." and the other three write one digit each. When the
        // number is shorter than the picture, the range is empty and the place writes nothing.
        const int first = takeAllBefore ? 0 : integerCount - 1 - fromRight;
        for (int i = std::max(first, 0); i <= integerCount - 1 - fromRight; ++i) {
            out += QChar(static_cast<char16_t>(rendered.integer[static_cast<std::size_t>(i)]));
            const int position = integerCount - 1 - i;
            if (picture.grouping && position > 0 && position % 3 == 0)
                out += settings.thousandSeparator;
        }
    };
    int integerSeen = 0;
    int fractionSeen = 0;
    bool afterPoint = false;
    bool afterExponent = false;
    for (qsizetype pos = 0; pos < section.size(); ++pos) {
        const QChar c = section[pos];
        if (isQuote(c)) {
            out += quotedText(section, pos);
            pos += quotedLength(section, pos) - 1;
        } else if (afterExponent) {
            out += c;
        } else if (const auto length = exponentLength(section, pos); length > 0) {
            out += exponentText(section.mid(pos, length), rendered.exponent);
            pos += length - 1;
            afterExponent = true;
        } else if (c == u'.') {
            if (!afterPoint) {
                // A picture such as ".00" has no integer place to carry the integer digits, so
                // they are written just before the point.
                if (picture.integerPlaceholders == 0)
                    writeIntegerDigits(0, true);
                // The separator depends on there being a fraction to show: 5 under "0.##" is
                // written "5", not "5,".
                if (!rendered.fraction.empty())
                    out += settings.decimalSeparator;
            }
            afterPoint = true;
        } else if (c == u',') {
            continue;
        } else if (c == u'0' || c == u'#') {
            if (afterPoint) {
                if (fractionSeen < static_cast<int>(rendered.fraction.size()))
                    out += QChar(static_cast<char16_t>(
                        rendered.fraction[static_cast<std::size_t>(fractionSeen)]));
                ++fractionSeen;
            } else {
                writeIntegerDigits(picture.integerPlaceholders - 1 - integerSeen, integerSeen == 0);
                ++integerSeen;
            }
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

QString FormatFloat(const QString& picture, double value, const FormatSettings& settings)
{
    if (!std::isfinite(value))
        return nonFiniteText(value);
    const auto sections = splitSections(picture);
    QStringView section = sections[0];
    bool writeSign = value < 0;
    // The section is chosen by the value before rounding: 0.004 under "0.00;;nil" uses the first
    // section and gives "0,00", not "nil". An empty second or third section falls back to the
    // first.
    if (value == 0 && sections.size() > 2 && !sections[2].isEmpty()) {
        section = sections[2];
    } else if (value < 0 && sections.size() > 1 && !sections[1].isEmpty()) {
        section = sections[1];
        writeSign = false;
    }
    if (section.isEmpty())
        return FloatToStr(value, settings);
    const Picture layout = analyse(section);
    const DecimalDigits number = toDecimalDigits(std::fabs(value), kPictureDigits);
    // Here the picture's literals and grouping are dropped too: 1e17 has exponent 18 and is
    // written "1E17".
    if (!layout.scientific && number.exponent > kMaxFixedIntegerDigits)
        return FloatToStr(value, settings);
    const Rendered rendered =
        layout.scientific ? renderScientific(number, layout) : renderFixed(number, layout);
    // A value that rounds to zero is written without a sign: "-0,00" would
    // claim a negative amount that the text does not show.
    const QString text = writeSection(section, layout, rendered, settings);
    // The sign goes before the whole section, ahead of any leading literal: -5 under "'$'0" gives
    // "-$5".
    return writeSign && !rendered.zero ? u'-' + text : text;
}

QString FloatToStr(double value, const FormatSettings& settings)
{
    if (!std::isfinite(value))
        return nonFiniteText(value);
    const DecimalDigits number = toDecimalDigits(value, kGeneralDigits);
    // Returning before the sign is read makes negative zero come out as "0".
    if (number.isZero())
        return QStringLiteral("0");
    const QString sign = number.negative ? QStringLiteral("-") : QString();
    const QString digits = fromLatin(number.digits);
    // DecimalDigits puts the point before the first digit, while the scientific form puts it
    // after, hence one less. 0.00001 gives -5 and stays in fixed form.
    const int exponent = number.exponent - 1;
    if (exponent >= kGeneralDigits || exponent < -5) {
        QString mantissa = digits.left(1);
        if (digits.size() > 1)
            mantissa += settings.decimalSeparator + digits.mid(1);
        return sign + mantissa + u'E' + QString::number(exponent);
    }
    if (number.exponent <= 0)
        return sign + u'0' + settings.decimalSeparator + QString(-number.exponent, u'0') + digits;
    // Restores dropped trailing zeros: 1200 is held as "12" with exponent 4. The fraction is then
    // empty and no separator is written.
    const QString integer = digits.left(number.exponent).leftJustified(number.exponent, u'0');
    const QString fraction = digits.mid(number.exponent);
    return fraction.isEmpty() ? sign + integer
                              : sign + integer + settings.decimalSeparator + fraction;
}

bool TryStrToFloat(const QString& text, double& value, const FormatSettings& settings)
{
    const QStringView number = trimView(text);
    // Collects the number with "." as the decimal point, the only one from_chars accepts: "-1,5e3"
    // becomes "-1.5e3".
    std::string plain;
    qsizetype pos = 0;
    if (pos < number.size() && (number[pos] == u'+' || number[pos] == u'-'))
        plain.push_back(number[pos++] == u'-' ? '-' : '+');
    int mantissaDigits = 0;
    auto takeDigits = [&](int& count) {
        for (; pos < number.size() && isDigit(number[pos]); ++pos, ++count)
            plain.push_back(static_cast<char>(number[pos].unicode()));
    };
    takeDigits(mantissaDigits);
    if (pos < number.size() && number[pos] == settings.decimalSeparator) {
        plain.push_back('.');
        ++pos;
        takeDigits(mantissaDigits);
    }
    // One digit on either side of the separator is enough, so "5," and ",5" pass while "-" or ","
    // alone fails. It also means the text handed to from_chars is not empty.
    if (mantissaDigits == 0)
        return false;
    if (pos < number.size() && (number[pos] == u'e' || number[pos] == u'E')) {
        plain.push_back('e');
        ++pos;
        if (pos < number.size() && (number[pos] == u'+' || number[pos] == u'-'))
            plain.push_back(static_cast<char>(number[pos++].unicode()));
        int exponentDigits = 0;
        takeDigits(exponentDigits);
        if (exponentDigits == 0)
            return false;
    }
    // Leftover characters reject the text. With "," as separator, "1.234" stops at the point and
    // fails instead of being read as 1 or 1234.
    if (pos != number.size())
        return false;
    // from_chars reads "+" only as part of the exponent.
    const char* begin = plain.data() + (plain.front() == '+' ? 1 : 0);
    double parsed = 0;
    const auto [end, error] = std::from_chars(begin, plain.data() + plain.size(), parsed);
    // A number outside the range of double, such as "1e999", is reported as an error here; the
    // caller's value is assigned only on success.
    if (error != std::errc() || end != plain.data() + plain.size())
        return false;
    value = parsed;
    return true;
}

double StrToFloat(const QString& text, const FormatSettings& settings)
{
    double value = 0;
    if (!TryStrToFloat(text, value, settings))
        throw EConvertError(QStringLiteral("'%1' no es un valor numérico válido").arg(text));
    return value;
}

bool TryStrToInt64(const QString& text, std::int64_t& value)
{
    const QStringView number = trimView(text);
    qsizetype pos = 0;
    const bool negative = pos < number.size() && number[pos] == u'-';
    if (pos < number.size() && (number[pos] == u'+' || number[pos] == u'-'))
        ++pos;
    int base = 10;
    // The prefix is looked for after the sign, so "-$10" reads as -16. A prefix without digits is
    // refused below.
    if (number.mid(pos).startsWith(u'$')) {
        base = 16;
        pos += 1;
    } else if (number.mid(pos).startsWith(u"0x", Qt::CaseInsensitive)) {
        base = 16;
        pos += 2;
    }
    if (pos == number.size())
        return false;
    // Accumulated as a magnitude so that the most negative value still fits.
    const std::uint64_t limit =
        static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + (negative ? 1 : 0);
    std::uint64_t magnitude = 0;
    for (; pos < number.size(); ++pos) {
        const int digit = digitValue(number[pos], base);
        // Tests before multiplying, so the unsigned arithmetic cannot wrap. For positive decimals,
        // 922337203685477580 may still take a 7 but not an 8.
        if (digit < 0 || magnitude > (limit - static_cast<std::uint64_t>(digit)) /
                                         static_cast<std::uint64_t>(base))
            return false;
        magnitude =
            magnitude * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    }
    // Negating while unsigned covers the magnitude 2^63, which has no positive signed counterpart.
    value =
        negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
    return true;
}

std::int64_t StrToInt64(const QString& text)
{
    std::int64_t value = 0;
    if (!TryStrToInt64(text, value))
        throw EConvertError(QStringLiteral("'%1' no es un valor entero válido").arg(text));
    return value;
}

int StrToInt(const QString& text)
{
    const std::int64_t value = StrToInt64(text);
    // Hexadecimal is held to the same range: "$FFFFFFFF" is 4294967295 and raises, it does not
    // become -1.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw EConvertError(QStringLiteral("'%1' no es un valor entero válido").arg(text));
    return static_cast<int>(value);
}

}  // namespace rtl
