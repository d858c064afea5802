#include "rtl/DateFormat.h"

#include <optional>

#include "rtl/Exception.h"

namespace rtl {

namespace {

QChar asciiLower(QChar c)
{
    return c >= u'A' && c <= u'Z' ? QChar(c.unicode() + (u'a' - u'A')) : c;
}

bool isAsciiLetter(QChar c)
{
    const QChar lower = asciiLower(c);
    return lower >= u'a' && lower <= u'z';
}

bool startsWithNoCase(QStringView text, qsizetype at, QStringView prefix)
{
    return text.sliced(at).startsWith(prefix, Qt::CaseInsensitive);
}

QString nameAt(const QStringList& names, int index)
{
    return index >= 0 && index < names.size() ? names[index] : QString();
}

bool isQuote(QChar c)
{
    return c == u'\'' || c == u'"';
}

// The quote that closes the one at `at`; an unclosed quote runs to the end,
// which is then where it closes.
qsizetype closingQuote(QStringView pattern, qsizetype at)
{
    const qsizetype close = pattern.indexOf(pattern[at], at + 1);
    return close < 0 ? pattern.size() : close;
}

// Length of the 12-hour marker at `at` ("am/pm", "a/p", "ampm"), or 0.
qsizetype markerLength(QStringView pattern, qsizetype at)
{
    for (const QStringView marker : {u"am/pm", u"a/p", u"ampm"}) {
        if (startsWithNoCase(pattern, at, marker))
            return marker.size();
    }
    return 0;
}

// One formatting run. The date is decoded on first use, so a pattern of
// time tokens only formats any finite value.
class Formatter {
public:
    Formatter(DateTime value, const FormatSettings& settings)
        : m_value(value), m_settings(settings), m_time(DecodeTime(value))
    {
    }

    QString format(QStringView pattern)
    {
        append(pattern.isEmpty() ? QStringView(u"c") : pattern, 0);
        return m_out;
    }

private:
    // A pattern may name the settings' own formats, which may name others;
    // the depth bound keeps settings that name each other from looping.
    static constexpr int kMaxNesting = 2;

    void append(QStringView pattern, int depth);
    // A run of one pattern letter at `at`; returns where the run ends.
    qsizetype appendLetters(QStringView pattern, qsizetype at, int depth);
    void appendNested(const QString& pattern, int depth)
    {
        if (depth < kMaxNesting)
            append(pattern, depth + 1);
    }
    void appendNumber(int value, int minDigits)
    {
        m_out += QString::number(value).rightJustified(minDigits, u'0');
    }
    // A marker at `at`, or the "a" itself; returns the characters used.
    qsizetype appendMarker(QStringView pattern, qsizetype at);
    bool twelveHourMarkerFollows(QStringView pattern, qsizetype from) const;
    void appendDateToken(QChar letter, int count, int depth);
    void appendTimeToken(QChar letter, int count, int depth);

    const DateParts& date()
    {
        if (!m_date)
            m_date = DecodeDate(m_value);
        return *m_date;
    }
    bool hasTimeOfDay() const
    {
        return m_time.hour != 0 || m_time.minute != 0 || m_time.second != 0;
    }

    DateTime m_value;
    const FormatSettings& m_settings;
    TimeParts m_time;
    std::optional<DateParts> m_date;
    bool m_twelveHour = false;
    QChar m_lastLetter;  // lower case; decides whether m means minutes
    QString m_out;
};

void Formatter::append(QStringView pattern, int depth)
{
    qsizetype i = 0;
    while (i < pattern.size()) {
        const QChar c = pattern[i];
        if (isQuote(c)) {
            const qsizetype close = closingQuote(pattern, i);
            m_out += pattern.sliced(i + 1, close - i - 1);
            i = close + 1;
        } else if (c == u'/' || c == u':') {
            m_out += c == u'/' ? m_settings.dateSeparator : m_settings.timeSeparator;
            ++i;
        } else if (!isAsciiLetter(c)) {
            m_out += c;
            ++i;
        } else if (asciiLower(c) == u'a') {
            i += appendMarker(pattern, i);
            m_lastLetter = u'a';
        } else {
            i = appendLetters(pattern, i, depth);
        }
    }
}

qsizetype Formatter::appendLetters(QStringView pattern, qsizetype at, int depth)
{
    QChar letter = asciiLower(pattern[at]);
    qsizetype runEnd = at + 1;
    while (runEnd < pattern.size() && asciiLower(pattern[runEnd]) == letter)
        ++runEnd;
    const int count = static_cast<int>(runEnd - at);
    if (letter == u'm' && m_lastLetter == u'h')
        letter = u'n';
    if (letter == u'h')
        m_twelveHour = m_twelveHour || twelveHourMarkerFollows(pattern, runEnd);
    m_lastLetter = letter;
    switch (letter.unicode()) {
        case u'y':
        case u'm':
        case u'd':
            appendDateToken(letter, count, depth);
            break;
        case u'h':
        case u'n':
        case u's':
        case u'z':
        case u't':
        case u'c':
            appendTimeToken(letter, count, depth);
            break;
        default:
            m_out += pattern.sliced(at, count);
    }
    return runEnd;
}

void Formatter::appendDateToken(QChar letter, int count, int depth)
{
    const DateParts& d = date();
    switch (letter.unicode()) {
        case u'y':
            if (count <= 2)
                appendNumber(d.year % 100, 2);
            else
                appendNumber(d.year, 4);
            break;
        case u'm':
            if (count <= 2)
                appendNumber(d.month, count);
            else
                m_out += nameAt(count == 3 ? m_settings.shortMonthNames : m_settings.longMonthNames,
                                d.month - 1);
            break;
        default:
            if (count <= 2)
                appendNumber(d.day, count);
            else if (count <= 4)
                m_out += nameAt(count == 3 ? m_settings.shortDayNames : m_settings.longDayNames,
                                DayOfWeek(m_value) - 1);
            else
                appendNested(count == 5 ? m_settings.shortDateFormat : m_settings.longDateFormat,
                             depth);
    }
}

void Formatter::appendTimeToken(QChar letter, int count, int depth)
{
    switch (letter.unicode()) {
        case u'h': {
            int hour = m_time.hour;
            if (m_twelveHour)
                hour = hour == 0 ? 12 : (hour > 12 ? hour - 12 : hour);
            appendNumber(hour, std::min(count, 2));
            break;
        }
        case u'n':
            appendNumber(m_time.minute, std::min(count, 2));
            break;
        case u's':
            appendNumber(m_time.second, std::min(count, 2));
            break;
        case u'z':
            appendNumber(m_time.ms, count == 1 ? 1 : 3);
            break;
        case u't':
            appendNested(count == 1 ? m_settings.shortTimeFormat : m_settings.longTimeFormat,
                         depth);
            break;
        default:  // c
            appendNested(m_settings.shortDateFormat, depth);
            if (hasTimeOfDay()) {
                m_out += u' ';
                appendNested(m_settings.longTimeFormat, depth);
            }
    }
}

qsizetype Formatter::appendMarker(QStringView pattern, qsizetype at)
{
    const bool afternoon = m_time.hour >= 12;
    const qsizetype length = markerLength(pattern, at);
    // "am/pm" and "a/p" keep the case they are written in: "AM/PM" gives "PM".
    if (length == 5)
        m_out += pattern.sliced(at + (afternoon ? 3 : 0), 2);
    else if (length == 3)
        m_out += pattern[at + (afternoon ? 2 : 0)];
    else if (length == 4)
        m_out += afternoon ? m_settings.timePmString : m_settings.timeAmString;
    else
        m_out += pattern[at];
    m_twelveHour = m_twelveHour || length > 0;
    return std::max<qsizetype>(length, 1);
}

// An hour is on the 12-hour clock when the first "a" after it, outside
// quotes and before the next hour token, starts a marker.
bool Formatter::twelveHourMarkerFollows(QStringView pattern, qsizetype from) const
{
    qsizetype i = from;
    while (i < pattern.size()) {
        const QChar c = asciiLower(pattern[i]);
        if (isQuote(c))
            i = closingQuote(pattern, i) + 1;
        else if (c == u'h')
            return false;
        else if (c == u'a')
            return markerLength(pattern, i) > 0;
        else
            ++i;
    }
    return false;
}

// Reading typed dates and times.

enum class DateOrder { DayMonthYear, MonthDayYear, YearMonthDay };

DateOrder dateOrderOf(QStringView format)
{
    qsizetype i = 0;
    while (i < format.size()) {
        if (isQuote(format[i])) {
            i = closingQuote(format, i) + 1;
            continue;
        }
        switch (asciiLower(format[i++]).unicode()) {
            case u'd':
                return DateOrder::DayMonthYear;
            case u'm':
                return DateOrder::MonthDayYear;
            case u'y':
                return DateOrder::YearMonthDay;
            default:
                break;
        }
    }
    return DateOrder::DayMonthYear;
}

// Blanks may surround every number, separator and marker. A failed step
// leaves the position where it was, so the caller can try something else.
class Scanner {
public:
    explicit Scanner(QStringView text) : m_text(text) {}

    // Digits 0-9 only, at most maxDigits of them.
    bool number(int& value, int& digits, int maxDigits = 4)
    {
        const qsizetype start = m_pos;
        skipBlanks();
        value = 0;
        digits = 0;
        while (atDigit() && digits < maxDigits) {
            value = value * 10 + (m_text[m_pos].unicode() - u'0');
            ++digits;
            ++m_pos;
        }
        if (digits > 0 && !atDigit())
            return true;
        m_pos = start;
        return false;
    }
    bool number(int& value)
    {
        int digits = 0;
        return number(value, digits);
    }
    bool accept(QChar c) { return acceptNoCase(QStringView(&c, 1)); }
    bool acceptNoCase(QStringView word)
    {
        const qsizetype start = m_pos;
        skipBlanks();
        if (!word.isEmpty() && startsWithNoCase(m_text, m_pos, word)) {
            m_pos += word.size();
            return true;
        }
        m_pos = start;
        return false;
    }
    bool atBlank() const { return m_pos < m_text.size() && m_text[m_pos].isSpace(); }
    bool atEnd()
    {
        skipBlanks();
        return m_pos == m_text.size();
    }
    void rewind() { m_pos = 0; }

private:
    bool atDigit() const
    {
        return m_pos < m_text.size() && m_text[m_pos] >= u'0' && m_text[m_pos] <= u'9';
    }
    void skipBlanks()
    {
        while (m_pos < m_text.size() && m_text[m_pos].isSpace())
            ++m_pos;
    }

    QStringView m_text;
    qsizetype m_pos = 0;
};

// A year of one or two digits falls in the hundred years that start fifty
// years before the current one: a birth year "80" and a payroll year "13"
// both read as meant.
int expandYear(int year, int digits)
{
    if (digits > 2)
        return year;
    const int pivot = DecodeDate(Date()).year - 50;
    year += pivot / 100 * 100;
    return year < pivot ? year + 100 : year;
}

bool scanDate(Scanner& in, const FormatSettings& settings, DateTime& value)
{
    int n[3] = {0, 0, 0};
    int digits[3] = {0, 0, 0};
    if (!in.number(n[0], digits[0]) || !in.accept(settings.dateSeparator) ||
        !in.number(n[1], digits[1]))
        return false;
    const bool hasYear = in.accept(settings.dateSeparator);
    if (hasYear && !in.number(n[2], digits[2]))
        return false;
    const DateOrder order = dateOrderOf(settings.shortDateFormat);
    const bool yearFirst = hasYear && order == DateOrder::YearMonthDay;
    const int year = !hasYear
                         ? DecodeDate(Date()).year
                         : (yearFirst ? expandYear(n[0], digits[0]) : expandYear(n[2], digits[2]));
    // Day and month are the two numbers that are not the year, in either order.
    const int* dayMonth = yearFirst ? n + 1 : n;
    const bool dayFirst = order == DateOrder::DayMonthYear;
    const int day = dayFirst ? dayMonth[0] : dayMonth[1];
    const int month = dayFirst ? dayMonth[1] : dayMonth[0];
    if (year < 1 || year > 9999 || day < 1 || day > DaysInMonth(year, month))
        return false;
    value = EncodeDate(year, month, day);
    return true;
}

// h:n[:s[.z]] or h alone before a marker; "." or the decimal separator
// before the fraction of a second, read as a fraction (",5" is half a second).
bool scanTime(Scanner& in, const FormatSettings& settings, DateTime& value)
{
    int hour = 0, minute = 0, second = 0, ms = 0;
    if (!in.number(hour))
        return false;
    const bool hasMinutes = in.accept(settings.timeSeparator);
    if (hasMinutes) {
        if (!in.number(minute))
            return false;
        if (in.accept(settings.timeSeparator)) {
            if (!in.number(second))
                return false;
            if (in.accept(u'.') || in.accept(settings.decimalSeparator)) {
                int digits = 0;
                if (!in.number(ms, digits, 3))
                    return false;
                for (; digits < 3; ++digits)
                    ms *= 10;
            }
        }
    }
    // The settings' own markers, which the platform writes, and the plain ones
    // that users type.
    const std::pair<QStringView, bool> markers[] = {{settings.timeAmString, false},
                                                    {settings.timePmString, true},
                                                    {u"am", false},
                                                    {u"pm", true}};
    bool hasMarker = false;
    for (const auto& [marker, afternoon] : markers) {
        if (in.acceptNoCase(marker)) {
            if (hour < 1 || hour > 12)
                return false;
            hour = hour % 12 + (afternoon ? 12 : 0);
            hasMarker = true;
            break;
        }
    }
    if (!(hasMinutes || hasMarker) || hour > 23 || minute > 59 || second > 59)
        return false;
    value = EncodeTime(hour, minute, second, ms);
    return true;
}

bool readDate(const QString& text, const FormatSettings& settings, DateTime& value)
{
    Scanner in(text);
    DateTime date = 0;
    if (!scanDate(in, settings, date) || !in.atEnd())
        return false;
    value = date;
    return true;
}

bool readDateTime(const QString& text, const FormatSettings& settings, DateTime& value)
{
    Scanner in(text);
    DateTime date = 0;
    DateTime time = 0;
    if (scanDate(in, settings, date)) {
        // A time must be set apart from the year by a blank.
        const bool blankFollows = in.atBlank();
        if (!in.atEnd() && !(blankFollows && scanTime(in, settings, time)))
            return false;
    } else {
        in.rewind();
        if (!scanTime(in, settings, time))
            return false;
    }
    if (!in.atEnd())
        return false;
    value = ComposeDateTime(date, time);
    return true;
}

}  // namespace

QString FormatDateTime(const QString& pattern, DateTime value, const FormatSettings& settings)
{
    return Formatter(value, settings).format(pattern);
}

QString DateTimeToStr(DateTime value, const FormatSettings& settings)
{
    return FormatDateTime(QStringLiteral("c"), value, settings);
}

QString DateToStr(DateTime value, const FormatSettings& settings)
{
    return FormatDateTime(QStringLiteral("ddddd"), value, settings);
}

DateTime StrToDate(const QString& text, const FormatSettings& settings)
{
    DateTime value = 0;
    if (!readDate(text, settings, value))
        throw EConvertError(QStringLiteral("'%1' no es una fecha válida").arg(text));
    return value;
}

DateTime StrToDateTime(const QString& text, const FormatSettings& settings)
{
    DateTime value = 0;
    if (!readDateTime(text, settings, value))
        throw EConvertError(QStringLiteral("'%1' no es una fecha y hora válida").arg(text));
    return value;
}

bool TryStrToDate(const QString& text, DateTime& value, const FormatSettings& settings)
{
    return readDate(text, settings, value);
}

bool TryStrToDateTime(const QString& text, DateTime& value, const FormatSettings& settings)
{
    return readDateTime(text, settings, value);
}

}  // namespace rtl
