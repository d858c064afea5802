/*
 * Checks dates kept as a double: the whole part counts days from 30 December 1899 and the fraction
 * is the time, which runs forward from midnight on negative days too. Encoding, decoding,
 * composing and the conversions to and from Qt's types are held against fixed values and against
 * each other, from kFirstDay to kLastDay. Values beyond that range must raise EConvertError. The
 * closing tests read the clock and the process's time zone; the zone is shared by the whole
 * process, so ZoneScope restores it afterwards.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QDateTime>

#include <cmath>
#include <ctime>
#include <iomanip>
#include <limits>

#include "rtl/DateTime.h"
#include "rtl/Exception.h"

using namespace rtl;

namespace {

// With times included, valid values run from just above kFirstDay - 1 to just below kLastDay + 1,
// because the fraction points away from zero on both sides.
constexpr double kFirstDay = -693593;  // 1 Jan 0001
constexpr double kLastDay = 2958465;   // 31 Dec 9999

// The Gregorian rules apply to all dates, without the gap of 1582: 4 October 1582 is -115869,
// eleven days before the 15th. 1 March 1900 is 61, that is 2 + 31 + 28, as 1900 had no 29
// February.
TEST(DateTime, EncodeDateGivesThePlatformsDayCount)
{
    struct Case {
        int year, month, day;
        double count;
    };
    // Day counts confirmed against the original platform's runtime.
    const Case cases[] = {
        {1899, 12, 30, 0},    {1899, 12, 29, -1},       {1900, 1, 1, 2},
        {1900, 3, 1, 61},     {2000, 1, 1, 36526},      {2012, 2, 29, 40968},
        {2013, 5, 10, 41404}, {1582, 10, 4, -115869},   {1, 1, 1, kFirstDay},
        {1, 3, 1, -693534},   {9999, 12, 31, kLastDay},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << '-' << c.month << '-' << c.day);
        EXPECT_EQ(EncodeDate(c.year, c.month, c.day), c.count);
        const DateParts parts = DecodeDate(c.count);
        EXPECT_EQ(parts.year, c.year);
        EXPECT_EQ(parts.month, c.month);
        EXPECT_EQ(parts.day, c.day);
    }
}

TEST(DateTime, EncodeDateRefusesImpossibleDates)
{
    struct Case {
        int year, month, day;
    };
    const Case cases[] = {{2013, 2, 29}, {1900, 2, 29}, {2100, 2, 29}, {2013, 4, 31},
                          {2013, 1, 0},  {2013, 1, 32}, {2013, 0, 1},  {2013, 13, 1},
                          {0, 1, 1},     {10000, 1, 1}, {-5, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.year << '-' << c.month << '-' << c.day);
        try {
            EncodeDate(c.year, c.month, c.day);
            ADD_FAILURE() << "accepted";
        } catch (const EConvertError& e) {
            // The numbers appear as passed, without padding, so the first case reads 2013-2-29.
            // Each arg call fills the lowest placeholder still left, which keeps year, month and
            // day in order.
            EXPECT_EQ(e.message(),
                      QStringLiteral("%1-%2-%3 no es una especificación de fecha válida")
                          .arg(c.year)
                          .arg(c.month)
                          .arg(c.day));
        }
    }
    // The counterpart of 1900 and 2100 above: 2000 is divisible by 400 and so is a leap year.
    EXPECT_NO_THROW(EncodeDate(2000, 2, 29));
}

// Every day of the calendar decodes and encodes back to itself, and the
// weekday advances by one each day.
TEST(DateTime, EveryDayRoundTripsAndWeekdaysCycle)
{
    // The start comes from DayOfWeek itself, so this loop proves the step from day to day; the
    // fixed weekdays are pinned in DayOfWeekCountsFromSunday.
    int expectedWeekday = DayOfWeek(kFirstDay);
    for (double day = kFirstDay; day <= kLastDay; ++day) {
        const DateParts parts = DecodeDate(day);
        // Asserted so that a fault stops the loop at once and does not repeat over some 3.65
        // million days.
        ASSERT_EQ(EncodeDate(parts.year, parts.month, parts.day), day);
        ASSERT_EQ(DayOfWeek(day), expectedWeekday) << day;
        // Runs from 1 to 7 and wraps: 6 gives 7, and 7 gives 1.
        expectedWeekday = expectedWeekday % 7 + 1;
    }
}

TEST(DateTime, DayOfWeekCountsFromSunday)
{
    EXPECT_EQ(DayOfWeek(0), 7);  // Saturday 30 Dec 1899
    EXPECT_EQ(DayOfWeek(1), 1);
    // -1.25 is 06:00 on 29 December 1899, a Friday. Rounding down to -2 would wrongly give
    // Thursday.
    EXPECT_EQ(DayOfWeek(-1.25), 6);
    EXPECT_EQ(DayOfWeek(EncodeDate(2013, 5, 10) + 0.9), 6);
    EXPECT_EQ(DayOfWeek(kFirstDay), 2);
}

TEST(DateTime, GregorianLeapYearsAndMonthLengths)
{
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_TRUE(IsLeapYear(2012));
    EXPECT_FALSE(IsLeapYear(2013));
    EXPECT_FALSE(IsLeapYear(2100));
    EXPECT_EQ(DaysInMonth(2012, 2), 29);
    EXPECT_EQ(DaysInMonth(1900, 2), 28);
    EXPECT_EQ(DaysInMonth(2013, 4), 30);
    EXPECT_EQ(DaysInMonth(2013, 12), 31);
    // A month outside the year gives 0 days and raises nothing.
    EXPECT_EQ(DaysInMonth(2013, 13), 0);
}

TEST(DateTime, EncodeTimeRefusesOutOfRangeParts)
{
    const int cases[][4] = {{24, 0, 0, 0},   {0, 60, 0, 0}, {0, 0, 60, 0},
                            {0, 0, 0, 1000}, {-1, 0, 0, 0}, {0, 0, 0, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c[0] << ':' << c[1] << ':' << c[2] << '.' << c[3]);
        EXPECT_THROW(EncodeTime(c[0], c[1], c[2], c[3]), EConvertError);
    }
    EXPECT_EQ(EncodeTime(6, 0, 0, 0), 0.25);
    // 23:59:59.999 is 86399999 ms after midnight, the largest time a day can hold, so an encoded
    // time stays below 1.
    EXPECT_EQ(EncodeTime(23, 59, 59, 999), 86399999 / kMsPerDay);
}

// A date and a time composed into one value come back part for part, through
// DecodeDate/DecodeTime and through Qt, on days before and after day 0 and at
// both ends of the day.
TEST(DateTime, DateAndTimeRoundTripToTheMillisecond)
{
    const double days[] = {kFirstDay, -36522, -1, 0, 1, 41404, kLastDay};
    for (const double day : days) {
        const DateParts date = DecodeDate(day);
        // The step is 86659 ms, not a whole number of seconds, so the millisecond part varies
        // along with the others.
        for (int ms = 0; ms < 86400000; ms += 86400000 / 997) {
            // The mirrored value makes the loop reach both ends exactly: with ms at 0 it gives 0
            // and 86399999.
            for (const int at : {ms, 86399999 - ms}) {
                SCOPED_TRACE(testing::Message() << "day " << day << " ms " << at);
                const DateTime time =
                    EncodeTime(at / 3600000, at / 60000 % 60, at / 1000 % 60, at % 1000);
                const DateTime value = ComposeDateTime(day, time);
                // At the size of kLastDay neighbouring doubles lie about 0.04 ms apart, so a
                // stored time can be slightly off and decoding has to round to the nearest
                // millisecond.
                const TimeParts parts = DecodeTime(value);
                ASSERT_EQ(((parts.hour * 60 + parts.minute) * 60 + parts.second) * 1000 + parts.ms,
                          at);
                ASSERT_EQ(DecodeDate(value).day, date.day);
                const QDateTime qt = toQDateTime(value);
                ASSERT_EQ(qt.date(), QDate(date.year, date.month, date.day));
                ASSERT_EQ(qt.time().msecsSinceStartOfDay(), at);
                ASSERT_EQ(fromQDateTime(qt), value);
            }
        }
    }
}

TEST(DateTime, NegativeCountsKeepTheTimeCountingForwardFromMidnight)
{
    const QDateTime sixAm(QDate(1899, 12, 29), QTime(6, 0));
    EXPECT_EQ(fromQDateTime(sixAm), -1.25);
    EXPECT_EQ(toQDateTime(-1.25), sixAm);
    // A plain sum of -1 and 0.25 would be -0.75, which means 18:00 on 30 December 1899.
    EXPECT_EQ(ComposeDateTime(EncodeDate(1899, 12, 29), EncodeTime(6, 0, 0, 0)), -1.25);
    // Between -1 and 0 the whole part is 0: the same day as the positive fraction.
    EXPECT_EQ(toQDateTime(-0.5), QDateTime(QDate(1899, 12, 30), QTime(12, 0)));
    // The whole part, -693592, is 2 January of the year 1, and the fraction makes it 18:00 that
    // day.
    EXPECT_EQ(toQDate(-693592.75), QDate(1, 1, 2));
}

TEST(DateTime, TimesThatRoundToMidnightStayOnTheirDay)
{
    struct Case {
        DateTime value;
        QDate date;
    };
    // The times here round up to 86400000 ms, a full day, and must be held at 23:59:59.999 without
    // moving the date. For the negative value the day is the whole part, -2, which is 28 December
    // 1899.
    const Case cases[] = {
        {41404.9999999999, QDate(2013, 5, 10)},
        {std::nextafter(41405.0, 0.0), QDate(2013, 5, 10)},
        {41404 + 86399999.6 / kMsPerDay, QDate(2013, 5, 10)},
        {-2.99999999999, QDate(1899, 12, 28)},
        {std::nextafter(kLastDay + 1, 0.0), QDate(9999, 12, 31)},
    };
    for (const Case& c : cases) {
        // With the default six digits these values would print as whole numbers such as 41405 and
        // hide which case failed.
        SCOPED_TRACE(testing::Message() << std::setprecision(17) << c.value);
        const TimeParts t = DecodeTime(c.value);
        EXPECT_EQ(t.hour, 23);
        EXPECT_EQ(t.minute, 59);
        EXPECT_EQ(t.second, 59);
        EXPECT_EQ(t.ms, 999);
        EXPECT_EQ(toQDateTime(c.value), QDateTime(c.date, QTime(23, 59, 59, 999)));
        EXPECT_EQ(toQDate(c.value), c.date);
    }
    // Just below half a millisecond rounds down, just above rounds up.
    EXPECT_EQ(DecodeTime(41404 + 1000.4 / kMsPerDay).ms, 0);
    EXPECT_EQ(DecodeTime(41404 + 1000.6 / kMsPerDay).ms, 1);
}

TEST(DateTime, ValuesOutsideTheCalendarAreRefused)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const double value :
         {nan, inf, -inf, kFirstDay - 1, kFirstDay - 1.5, kLastDay + 1, 1e300}) {
        SCOPED_TRACE(value);
        EXPECT_THROW(DecodeDate(value), EConvertError);
        EXPECT_THROW(toQDate(value), EConvertError);
        EXPECT_THROW(toQDateTime(value), EConvertError);
        EXPECT_THROW(DayOfWeek(value), EConvertError);
    }
    EXPECT_THROW(DecodeTime(nan), EConvertError);
    EXPECT_THROW(fromQDate(QDate()), EConvertError);
    EXPECT_THROW(fromQDate(QDate(10000, 1, 1)), EConvertError);
    // QDate has no year 0, so 31 December of year -1 is the day right before 1 January of year 1.
    EXPECT_THROW(fromQDate(QDate(-1, 12, 31)), EConvertError);
    EXPECT_THROW(fromQDateTime(QDateTime()), EConvertError);
    EXPECT_EQ(fromQDate(QDate(2013, 5, 10)), 41404);
}

TEST(DateTime, NowAndDateReadTheClock)
{
    // Two readings through Qt enclose the calls, so Now() can be checked without knowing the time.
    const DateTime before = fromQDateTime(QDateTime::currentDateTime());
    const DateTime now = Now();
    const DateTime today = Date();
    const DateTime after = fromQDateTime(QDateTime::currentDateTime());
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);
    EXPECT_EQ(today, std::floor(today));
    // Midnight may pass between the readings, so the day of either one is accepted.
    EXPECT_TRUE(today == std::floor(before) || today == std::floor(after));
}

// Sets TZ for one test and puts the process's zone back afterwards.
class ZoneScope {
public:
    // qgetenv gives an empty array both for an unset TZ and for an empty one, so the flag is kept
    // to tell them apart when restoring.
    ZoneScope() : m_hadZone(qEnvironmentVariableIsSet("TZ")), m_zone(qgetenv("TZ")) {}
    ~ZoneScope()
    {
        if (m_hadZone)
            qputenv("TZ", m_zone);
        else
            qunsetenv("TZ");
        // The C library keeps the zone it has worked out, so tzset is needed after changing TZ,
        // here and in set().
        tzset();
    }
    void set(const char* zone)
    {
        qputenv("TZ", zone);
        tzset();
    }

private:
    bool m_hadZone;
    QByteArray m_zone;
};

// The cases stand on both sides of zone changes. In Madrid 01:59:59.999 is followed by 03:00 in
// March, and the hour from 02:00 comes twice in October. Lord Howe moves by half an hour, from
// 01:59:59.999 back to 01:30, and Santiago goes from the end of 4 April back to 23:00 that day.
// The last row has a negative day count: 12:00 less 14 min 44 s is 11:45:16.
TEST(DateTime, LocalDateTimeFollowsTheZoneAcrossItsChanges)
{
    struct Case {
        const char* zone;
        const char* utc;
        const char* local;
    };
    // Each instant is read after the one before it, so a value kept from the
    // previous minute or the previous zone shows as a wrong wall clock.
    const Case cases[] = {
        {"Europe/Madrid", "2026-03-29T00:59:59.999Z", "2026-03-29 01:59:59.999"},
        {"Europe/Madrid", "2026-03-29T01:00:00.000Z", "2026-03-29 03:00:00.000"},
        {"Europe/Madrid", "2026-03-29T01:00:30.000Z", "2026-03-29 03:00:30.000"},
        {"UTC", "2026-03-29T01:00:30.000Z", "2026-03-29 01:00:30.000"},
        {"Europe/Madrid", "2026-10-25T00:59:59.999Z", "2026-10-25 02:59:59.999"},
        {"Europe/Madrid", "2026-10-25T01:00:00.000Z", "2026-10-25 02:00:00.000"},
        {"Europe/Madrid", "2026-12-31T23:00:00.000Z", "2027-01-01 00:00:00.000"},
        // Before 1901 the zone was 14 min 44 s behind UTC.
        {"Europe/Madrid", "1900-12-31T23:59:59.999Z", "1900-12-31 23:45:15.999"},
        {"Europe/Madrid", "1901-01-01T00:00:00.000Z", "1901-01-01 00:00:00.000"},
        {"Australia/Lord_Howe", "2026-04-04T14:59:59.999Z", "2026-04-05 01:59:59.999"},
        {"Australia/Lord_Howe", "2026-04-04T15:00:00.000Z", "2026-04-05 01:30:00.000"},
        {"America/Santiago", "2026-04-05T02:59:59.999Z", "2026-04-04 23:59:59.999"},
        {"America/Santiago", "2026-04-05T03:00:00.000Z", "2026-04-04 23:00:00.000"},
        {"Europe/Madrid", "1899-12-29T12:00:00.000Z", "1899-12-29 11:45:16.000"},
    };
    // Declared outside the loop, so the process's own zone comes back once, after the last case.
    ZoneScope scope;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.zone << ' ' << c.utc);
        scope.set(c.zone);
        // The Z marks the text as UTC, so the milliseconds do not depend on the zone just set.
        const qint64 ms = QDateTime::fromString(QString::fromLatin1(c.utc), Qt::ISODateWithMs)
                              .toMSecsSinceEpoch();
        const DateTime value = localDateTimeAt(ms);
        EXPECT_EQ(toQDateTime(value).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")),
                  QString::fromLatin1(c.local));
        // The text above fixes the wall clock to the millisecond; this also requires the same
        // double that Qt's own conversion to local time gives.
        EXPECT_EQ(value, fromQDateTime(QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime)));
    }
}

}  // namespace
