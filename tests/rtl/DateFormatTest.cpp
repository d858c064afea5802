/*
 * Checks the text form of date values in both directions: formatting by pattern, and parsing typed
 * text under the same settings. Tables of cases drive much of it, and the instants kAfternoon,
 * kMidnight and kEarly serve as shared input. Calls that pass no settings use
 * currentFormatSettings(), which a ScopedFormatSettings replaces for its lifetime, so they rely on
 * the defaults being in force outside such a scope. Texts that must be refused go through
 * expectRefused, which holds the throwing and the Try form to the same cases. The last test joins
 * both directions by parsing what was formatted.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <span>

#include "rtl/DateFormat.h"
#include "rtl/Exception.h"
#include "rtl/FormatSettings.h"

using namespace rtl;

namespace {

TEST(FormatSettings, DefaultsAreSpanishColombia)
{
    const FormatSettings s = FormatSettings::spanishColombia();
    EXPECT_EQ(s.dateSeparator, u'/');
    EXPECT_EQ(s.decimalSeparator, u',');
    EXPECT_EQ(s.thousandSeparator, u'.');
    EXPECT_EQ(s.shortDateFormat, QStringLiteral("dd/MM/yyyy"));
    // The sizes are asserted, not just expected, because the lines below index into the lists.
    ASSERT_EQ(s.longMonthNames.size(), 12);
    ASSERT_EQ(s.shortMonthNames.size(), 12);
    ASSERT_EQ(s.longDayNames.size(), 7);
    ASSERT_EQ(s.shortDayNames.size(), 7);
    // The lists count from 0 and the week starts on Sunday: month 8 is September, day 0 Sunday and
    // day 3 Wednesday.
    EXPECT_EQ(s.longMonthNames[8], QStringLiteral("septiembre"));
    EXPECT_EQ(s.shortDayNames[0], QStringLiteral("dom"));
    EXPECT_EQ(s.longDayNames[3], QStringLiteral("miércoles"));
    // The settings in force at the start must match the Colombian defaults, which the tests that
    // pass no settings depend on.
    EXPECT_EQ(currentFormatSettings().longDayNames, s.longDayNames);
}

TEST(FormatSettings, ScopedSettingsAreRestored)
{
    FormatSettings dotted;
    dotted.dateSeparator = u'.';
    {
        const ScopedFormatSettings outer(dotted);
        EXPECT_EQ(currentFormatSettings().dateSeparator, u'.');
        FormatSettings dashed;
        dashed.dateSeparator = u'-';
        {
            const ScopedFormatSettings inner(dashed);
            EXPECT_EQ(currentFormatSettings().dateSeparator, u'-');
        }
        // Leaving the inner scope brings back the outer scope's dot, not the default slash, so
        // each scope must restore what it found on entry.
        EXPECT_EQ(currentFormatSettings().dateSeparator, u'.');
    }
    EXPECT_EQ(currentFormatSettings().dateSeparator, u'/');
}

// Friday 3 May 2013 14:07:09.045, the same day at midnight, and Saturday
// 5 January 2013 00:05.
const DateTime kAfternoon = EncodeDate(2013, 5, 3) + EncodeTime(14, 7, 9, 45);
const DateTime kMidnight = EncodeDate(2013, 5, 3);
// Adding the time to the day works because these days lie after day 0. On negative days the time
// is subtracted instead, as ComposeDateTime does.
const DateTime kEarly = EncodeDate(2013, 1, 5) + EncodeTime(0, 5, 0, 0);

// Both texts are UTF-16 literals, so accented letters need no decoding until the test turns them
// into QString.
struct PatternCase {
    const char16_t* pattern;
    DateTime value;
    const char16_t* expected;
};

// Expected texts confirmed against the original platform's runtime with the
// same regional settings, except where a comment says otherwise.
const PatternCase kPatternCases[] = {
    {u"d/m/yy", kAfternoon, u"3/5/13"},
    {u"dd/mm/yyyy", kEarly, u"05/01/2013"},
    {u"ddd dddd", kAfternoon, u"vie viernes"},
    {u"ddd dddd", kEarly, u"sáb sábado"},
    {u"ddddd", kAfternoon, u"03/05/2013"},
    {u"dddddd", kAfternoon, u"viernes, 3 de mayo de 2013"},
    {u"ddddddd", kEarly, u"sábado, 5 de enero de 2013"},
    {u"c", kAfternoon, u"03/05/2013 14:07:09"},
    {u"c", kMidnight, u"03/05/2013"},
    {u"c", kEarly, u"05/01/2013 00:05:00"},
    {u"c", kMidnight + EncodeTime(0, 0, 0, 5), u"03/05/2013"},
    {u"cc", kAfternoon, u"03/05/2013 14:07:09"},
    {u"", kAfternoon, u"03/05/2013 14:07:09"},
    {u"hh:mm", kAfternoon, u"14:07"},
    {u"h:m", kEarly, u"0:5"},
    {u"hh:mmm", kAfternoon, u"14:07"},
    {u"h:m:mm", kAfternoon, u"14:7:05"},
    {u"hh:nn:mm", kAfternoon, u"14:07:05"},
    {u"mm:ss", kAfternoon, u"05:09"},
    {u"hh'x'mm", kAfternoon, u"14x07"},
    {u"hh.mm hh,mm", kAfternoon, u"14.07 14,07"},
    {u"nn mm", kAfternoon, u"07 05"},
    {u"hh dd mm", kAfternoon, u"14 03 05"},
    // The nearest letter decides: a blank does not end the hour, a copied
    // letter does.
    {u"hh mm", kAfternoon, u"14 07"},
    {u"hhxmm", kAfternoon, u"14x05"},
    {u"hh:nn:ss.zzz", kAfternoon, u"14:07:09.045"},
    {u"z zz zzz zzzz", kAfternoon, u"45 045 045 045"},
    {u"hhh nnn sss", kAfternoon, u"14 07 09"},
    {u"yy y yyy yyyyy", kAfternoon, u"13 13 2013 2013"},
    {u"yy yyyy", EncodeDate(5, 1, 1), u"05 0005"},
    {u"mmm mmmm mmmmm", kEarly, u"ene enero enero"},
    {u"dD MmM", kAfternoon, u"03 may"},
    {u"t|tt|ttt", kAfternoon, u"14:07|14:07:09|14:07:09"},
    {u"h am/pm", kAfternoon, u"2 pm"},
    {u"h am/pm", kMidnight, u"12 am"},
    {u"hh:nn AM/PM", kAfternoon, u"02:07 PM"},
    {u"h Am/pM", kAfternoon, u"2 pM"},
    {u"h Am/pM", kMidnight, u"12 Am"},
    {u"h a/p", kAfternoon, u"2 p"},
    {u"h A/P", kMidnight, u"12 A"},
    {u"h:nn a/p", kMidnight + 0.5, u"12:00 p"},
    {u"hh:nn am/pm", kMidnight + EncodeTime(23, 59, 0, 0), u"11:59 pm"},
    {u"hh ampm", kAfternoon, u"02 p. m."},
    {u"hh ampm", kMidnight, u"12 a. m."},
    {u"am/pm h", kAfternoon, u"pm 2"},
    {u"hh:mm:ss am/pm", kAfternoon, u"02:07:09 pm"},
    {u"hh:nn am/pm hh", kAfternoon, u"02:07 pm 02"},
    {u"h \"am/pm\"", kAfternoon, u"14 am/pm"},
    // Letters that form no token are copied as written, where the reference
    // runtime upper-cases them and refuses an "a" that starts no marker.
    {u"'quoted' \"dq\" x", kAfternoon, u"quoted dq x"},
    {u"x\"unterminated", kAfternoon, u"xunterminated"},
    {u"aaa g e", kAfternoon, u"aaa g e"},
    {u"yyyy-mm-dd hh:nn", -1.25, u"1899-12-29 06:00"},
    // Quoted text is skipped whole when looking for a marker.
    {u"h \"it's\" am/pm", kAfternoon, u"2 it's pm"},
    // A time that rounds to midnight stays on its day (the reference runtime
    // moves it to the next one).
    {u"dd/mm/yyyy hh:nn:ss.zzz", 41404.9999999999, u"10/05/2013 23:59:59.999"},
};

// The table pins the double meaning of mm: minutes when the nearest token before it is an hour,
// the month otherwise. For 14:07 on 3 May, hh:mm gives 14:07, while hh:nn:mm gives 14:07:05
// because the minutes stand between. A marker such as am/pm switches the hours to the twelve-hour
// clock wherever it stands, so "am/pm h" gives "pm 2", but inside quotes it is plain text and the
// hour stays 14.
TEST(FormatDateTime, PatternLanguage)
{
    const FormatSettings settings = FormatSettings::spanishColombia();
    // Pattern c leaves the time out when hour, minute and second are all zero: 5 ms past midnight
    // still gives 03/05/2013 alone, while 00:05 gives 05/01/2013 00:05:00. An empty pattern gives
    // the same text as c.
    for (const PatternCase& c : kPatternCases) {
        const QString pattern = QString::fromUtf16(c.pattern);
        SCOPED_TRACE(pattern.toStdString());
        EXPECT_EQ(FormatDateTime(pattern, c.value, settings), QString::fromUtf16(c.expected));
    }
}

TEST(FormatDateTime, SeparatorsNamesAndDefaultsComeFromTheSettings)
{
    FormatSettings settings;
    // The slash and colon of a pattern stand for the separators of the settings, so dd/mm/yyyy
    // hh:nn comes out as 03-05-2013 14.07.
    settings.dateSeparator = u'-';
    settings.timeSeparator = u'.';
    settings.longMonthNames[4] = QStringLiteral("MAYO");
    // Takes away Saturday, the last of the seven names. As kEarly is a Saturday, ddd must then
    // write nothing between the brackets and not read past the list.
    settings.shortDayNames.removeLast();
    EXPECT_EQ(FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn mmmm"), kAfternoon, settings),
              QStringLiteral("03-05-2013 14.07 MAYO"));
    EXPECT_EQ(FormatDateTime(QStringLiteral("[ddd]"), kEarly, settings), QStringLiteral("[]"));
    EXPECT_EQ(DateTimeToStr(kAfternoon, settings), QStringLiteral("03-05-2013 14.07.09"));
    EXPECT_EQ(DateToStr(kAfternoon, settings), QStringLiteral("03-05-2013"));

    settings.timeAmString = QStringLiteral("de la mañana");
    // From here on the calls pass no settings and must pick up the scoped ones. At 00:05 the
    // twelve-hour clock shows 12, followed by the changed morning text.
    const ScopedFormatSettings scoped(settings);
    EXPECT_EQ(FormatDateTime(QStringLiteral("h ampm"), kEarly), QStringLiteral("12 de la mañana"));
    EXPECT_EQ(DateTimeToStr(kMidnight), QStringLiteral("03-05-2013"));
}

TEST(FormatDateTime, FormatsThatNameEachOtherEnd)
{
    FormatSettings settings;
    // The short date format contains the token that stands for the short date format, so expanding
    // it without a limit would never end.
    settings.shortDateFormat = QStringLiteral("x ddddd");
    settings.longTimeFormat = QStringLiteral("c");
    // The two x's show that the format was opened twice and that the token at the next level wrote
    // nothing.
    EXPECT_EQ(FormatDateTime(QStringLiteral("ddddd"), kAfternoon, settings),
              QStringLiteral("x x "));
    // Here tt opens the long time format, whose c in turn opens both the date format and the long
    // time format again. The result must still be finite: one x and three blanks.
    EXPECT_EQ(FormatDateTime(QStringLiteral("tt"), kAfternoon, settings), QStringLiteral("x   "));
}

TEST(FormatDateTime, ValuesOutsideTheCalendarRaiseOnlyWhereTheDateIsWritten)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN has no time of day either, so even a pattern without a date is refused.
    EXPECT_THROW(FormatDateTime(QStringLiteral("hh:nn"), nan), EConvertError);
    EXPECT_THROW(FormatDateTime(QStringLiteral("dd/mm/yyyy"), 1e9), EConvertError);
    // One day before -693593, which is 1 January 0001, the first day of the calendar.
    EXPECT_THROW(DateToStr(-693594), EConvertError);
    // The day is far past year 9999, but the pattern asks for the time alone, and 0.75 of a day is
    // 18:00.
    EXPECT_EQ(FormatDateTime(QStringLiteral("hh:nn"), 1e9 + 0.75), QStringLiteral("18:00"));
}

// Dates typed without a year take the clock's year, so what the tests expect of them has to be
// worked out at run time.
int currentYear()
{
    return DecodeDate(Date()).year;
}

// Pads to two digits: 2005 % 100 is 5, which becomes 05.
QString twoDigits(int year)
{
    return QString::number(year % 100).rightJustified(2, u'0');
}

// The number of digits, not the value, decides how a year is read: 13 means 2013, while 013 and
// 0013 mean the year 13.
TEST(StrToDate, ReadsTheShortDateFormatsOrder)
{
    struct Case {
        QString text;
        int year, month, day;
    };
    // The window's edges move with the clock. In 2026 they would be 75, read as 2075, and 76, read
    // as 1976; the two rows built with twoDigits test both sides of that step.
    const int year = currentYear();
    const Case cases[] = {
        {QStringLiteral("03/05/2013"), 2013, 5, 3},
        {QStringLiteral("3/5/2013"), 2013, 5, 3},
        {QStringLiteral(" 03/05/2013 "), 2013, 5, 3},
        {QStringLiteral("3 / 5 / 2013"), 2013, 5, 3},
        {QStringLiteral("29/02/2012"), 2012, 2, 29},
        {QStringLiteral("31/12/9999"), 9999, 12, 31},
        {QStringLiteral("1/1/0001"), 1, 1, 1},
        {QStringLiteral("3/5/0013"), 13, 5, 3},
        {QStringLiteral("3/5/013"), 13, 5, 3},
        {QStringLiteral("3/5/13"), 2013, 5, 3},
        // The two-digit window: the hundred years from fifty years ago.
        {QStringLiteral("1/1/") + twoDigits(year + 49), year + 49, 1, 1},
        {QStringLiteral("1/1/") + twoDigits(year - 50), year - 50, 1, 1},
        {QStringLiteral("3/5"), year, 5, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(StrToDate(c.text), EncodeDate(c.year, c.month, c.day));
    }
    // A single digit goes through the same window as two digits.
    EXPECT_EQ(StrToDate(QStringLiteral("1/1/5")), StrToDate(QStringLiteral("1/1/05")));
}

TEST(StrToDate, OtherOrdersAndSeparators)
{
    FormatSettings monthFirst;
    // The order of the letters in the short date format decides which number is the month, so 5/3
    // is 3 May here and 5 March under the defaults.
    monthFirst.shortDateFormat = QStringLiteral("MM/dd/yyyy");
    EXPECT_EQ(StrToDate(QStringLiteral("5/3/2013"), monthFirst), EncodeDate(2013, 5, 3));
    EXPECT_EQ(StrToDate(QStringLiteral("5/3"), monthFirst), EncodeDate(currentYear(), 5, 3));

    FormatSettings yearFirst;
    yearFirst.shortDateFormat = QStringLiteral("yyyy-MM-dd");
    yearFirst.dateSeparator = u'-';
    EXPECT_EQ(StrToDate(QStringLiteral("2013-5-3"), yearFirst), EncodeDate(2013, 5, 3));
    EXPECT_EQ(StrToDate(QStringLiteral("13-05-03"), yearFirst), EncodeDate(2013, 5, 3));
    // Without a year the other two numbers keep the format's order, here month and then day.
    EXPECT_EQ(StrToDate(QStringLiteral("5-3"), yearFirst), EncodeDate(currentYear(), 5, 3));
    // The slash is refused because the text must use the separator of the settings, and here that
    // is a dash.
    EXPECT_THROW(StrToDate(QStringLiteral("2013/5/3"), yearFirst), EConvertError);

    // Quoted text in the format does not decide the order.
    FormatSettings quoted;
    // If the m of the quoted word counted, the order would be month first and 3/5/2013 would be
    // read as 5 March.
    quoted.shortDateFormat = QStringLiteral("'month 'dd/MM/yyyy");
    EXPECT_EQ(StrToDate(QStringLiteral("3/5/2013"), quoted), EncodeDate(2013, 5, 3));
}

using Reader = DateTime (*)(const QString&, const FormatSettings&);
using TryReader = bool (*)(const QString&, DateTime&, const FormatSettings&);

// Each text raises EConvertError with the message naming it, and the Try
// form answers false without touching its output.
void expectRefused(std::span<const char16_t* const> cases, Reader read, TryReader tryRead,
                   const QString& message)
{
    for (const char16_t* const typed : cases) {
        const QString text = QString::fromUtf16(typed);
        SCOPED_TRACE(text.toStdString());
        try {
            // A call through a function pointer cannot use default arguments, so the settings are
            // passed explicitly.
            read(text, currentFormatSettings());
            ADD_FAILURE() << "accepted";
        } catch (const EConvertError& e) {
            // The message must quote the text exactly as typed, with its blanks: the entry of
            // three spaces appears as three spaces between the quotes.
            EXPECT_EQ(e.message(), message.arg(text));
        }
        // An arbitrary mark: a Try form that stored a partial result before refusing would change
        // it.
        DateTime value = 123;
        EXPECT_FALSE(tryRead(text, value, currentFormatSettings()));
        EXPECT_EQ(value, 123);
    }
}

TEST(StrToDate, RefusesJunkAndImpossibleDatesNamingTheText)
{
    // Several entries sit one step from accepted text: 29/02/2012 is read but 29/02/2013 is not,
    // and 3/5/0013 is read but 3/5/0000 is not, as the calendar has no year 0. The last entry
    // writes 1/5/2013 in Arabic-Indic digits, which are not taken as digits here.
    const char16_t* const cases[] = {
        u"31/02/2013",   u"29/02/2013",  u"0/1/2013",
        u"1/13/2013",    u"1/0/2013",    u"1//2013",
        u"/5/2013",      u"3/5/",        u"3",
        u"03-05-2013",   u"03.05.2013",  u"",
        u"   ",          u"abc",         u"3/5/2013x",
        u"+3/5/2013",    u"-3/5/2013",   u"3/5/20134",
        u"3/5/0000",     u"03/05/2013/", u"3/5/2013 14:07",
        u"00003/5/2013", u"١/٥/٢٠١٣",
    };
    expectRefused(cases, StrToDate, TryStrToDate, QStringLiteral("'%1' no es una fecha válida"));
}

TEST(StrToDateTime, ReadsADateATimeOrBoth)
{
    struct Case {
        QString text;
        DateTime expected;
    };
    const DateTime may3 = EncodeDate(2013, 5, 3);
    // Digits after the seconds are a decimal fraction, so ",5" is 500 ms and ",045" is 45 ms, with
    // comma or point. A time alone falls on day 0. In the last two rows the day is negative and
    // the time is subtracted: 06:00 on day -1 is -1 - 0.25 = -1.25.
    const Case cases[] = {
        {QStringLiteral("03/05/2013"), may3},
        {QStringLiteral("03/05/2013 14:07"), may3 + EncodeTime(14, 7, 0, 0)},
        {QStringLiteral("03/05/2013 14:07:09"), may3 + EncodeTime(14, 7, 9, 0)},
        {QStringLiteral("03/05/2013 14:07:09,045"), may3 + EncodeTime(14, 7, 9, 45)},
        {QStringLiteral("03/05/2013 14:07:09.045"), may3 + EncodeTime(14, 7, 9, 45)},
        {QStringLiteral("03/05/2013 14:07:09,5"), may3 + EncodeTime(14, 7, 9, 500)},
        {QStringLiteral("03/05/2013 2:07 pm"), may3 + EncodeTime(14, 7, 0, 0)},
        {QStringLiteral("03/05/2013 2:07 PM"), may3 + EncodeTime(14, 7, 0, 0)},
        {QStringLiteral("03/05/2013 2:07 p. m."), may3 + EncodeTime(14, 7, 0, 0)},
        {QStringLiteral("03/05/2013 2:07 A. M."), may3 + EncodeTime(2, 7, 0, 0)},
        {QStringLiteral("3/5/13 2:07am"), may3 + EncodeTime(2, 7, 0, 0)},
        {QStringLiteral("03/05/2013 12:00 am"), may3},
        {QStringLiteral("03/05/2013 12:30 pm"), may3 + EncodeTime(12, 30, 0, 0)},
        {QStringLiteral("03/05/2013 2 pm"), may3 + EncodeTime(14, 0, 0, 0)},
        {QStringLiteral(" 03/05/2013\t14 : 07 "), may3 + EncodeTime(14, 7, 0, 0)},
        {QStringLiteral("3/5 14:07"), EncodeDate(currentYear(), 5, 3) + EncodeTime(14, 7, 0, 0)},
        {QStringLiteral("14:07"), EncodeTime(14, 7, 0, 0)},
        {QStringLiteral("2:07 p. m."), EncodeTime(14, 7, 0, 0)},
        {QStringLiteral("29/12/1899 06:00"), -1.25},
        {QStringLiteral("01/01/0001 23:59:59,999"), -693593 - EncodeTime(23, 59, 59, 999)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // Compares doubles exactly, so the parser must arrive at the same fraction as EncodeTime,
        // not just a close one.
        EXPECT_EQ(StrToDateTime(c.text), c.expected);
    }
}

TEST(StrToDateTime, RefusesJunkNamingTheText)
{
    // An hour alone needs a marker: "14" is refused although "2 pm" is read. With a marker the
    // hour must lie between 1 and 12, so 13:07 pm and 0:07 am fail, and a fraction may have at
    // most three digits. Date and time must be parted by a blank, not by nothing or a T.
    const char16_t* const cases[] = {
        u"03/05/2013 24:00",
        u"03/05/2013 14:60",
        u"03/05/2013 14:07:60",
        u"03/05/2013 13:07 pm",
        u"03/05/2013 0:07 am",
        u"03/05/2013 14:07 x",
        u"03/05/201314:07",
        u"03/05/2013T14:07",
        u"03/05/2013 14",
        u"14",
        u"03/05/2013 14:07:09:01",
        u"03/05/2013 14:07:",
        u"03/05/2013 :07",
        u"31/02/2013 10:00",
        u"03/05/2013 14:07:09,0455",
        u"a. m.",
        u"03/05/2013 pm",
        u"",
    };
    expectRefused(cases, StrToDateTime, TryStrToDateTime,
                  QStringLiteral("'%1' no es una fecha y hora válida"));
}

// What the platform writes it reads back, to the second, before and after day 0.
TEST(StrToDateTime, ReadsBackWhatIsWritten)
{
    FormatSettings twelveHour;
    twelveHour.longTimeFormat = QStringLiteral("hh:nn:ss ampm");
    for (const FormatSettings& settings : {FormatSettings(), twelveHour}) {
        // The last two values are noon on the first day of the calendar and 18:00 on its last, 31
        // December 9999.
        for (const DateTime value : {kAfternoon, kMidnight, kEarly, -1.25, -693593.5, 2958465.75}) {
            const QString text = DateTimeToStr(value, settings);
            SCOPED_TRACE(text.toStdString());
            const TimeParts t = DecodeTime(value);
            // trunc and not floor, because the whole part names the day even below zero: -1.25
            // belongs to day -1, where floor would give -2.
            const DateTime day = std::trunc(value);
            // The written text has no milliseconds, so the 45 ms of kAfternoon are lost and the
            // expected time is built with 0.
            EXPECT_EQ(StrToDateTime(text, settings),
                      ComposeDateTime(day, EncodeTime(t.hour, t.minute, t.second, 0)));
            EXPECT_EQ(StrToDate(DateToStr(value, settings), settings), day);
        }
    }
}

}  // namespace
