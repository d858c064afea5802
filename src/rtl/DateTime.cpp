#include "rtl/DateTime.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "rtl/Exception.h"

namespace rtl {

namespace {

// Julian day number of 30 December 1899, day 0 of the platform's count.
constexpr qint64 kJulianDayOfDay0 = 2415019;
constexpr int kMinYear = 1;
constexpr int kMaxYear = 9999;
constexpr qint64 kMsPerDayInt = 86400000;

bool inYearRange(const QDate& date)
{
    return date.isValid() && date.year() >= kMinYear && date.year() <= kMaxYear;
}

// The day of a value as a QDate; refuses what no calendar day can be, so a
// NaN or a huge count never reaches an integer conversion.
QDate calendarDay(DateTime value)
{
    const double day = std::trunc(value);
    // Far wider than years 1..9999; it only keeps the integer conversion
    // defined, the year test is the exact one.
    constexpr double kLimit = 4.0e6;
    QDate date;
    if (std::isfinite(day) && std::abs(day) < kLimit)
        date = QDate::fromJulianDay(static_cast<qint64>(day) + kJulianDayOfDay0);
    if (!inYearRange(date))
        throw EConvertError(
            QStringLiteral("%1 no es un valor de fecha válido").arg(value, 0, 'g', 17));
    return date;
}

// Milliseconds since midnight, rounded, never 24:00.
int msOfDay(DateTime value)
{
    if (!std::isfinite(value))
        throw EConvertError(QStringLiteral("%1 no es un valor de hora válido").arg(value));
    const double fraction = std::abs(value - std::trunc(value));
    const auto ms = static_cast<qint64>(std::llround(fraction * kMsPerDay));
    return static_cast<int>(std::min(ms, kMsPerDayInt - 1));
}

DateTime dayNumber(const QDate& date)
{
    if (!date.isValid())
        throw EConvertError(QStringLiteral("La fecha no es válida"));
    if (!inYearRange(date))
        throw EConvertError(QStringLiteral("La fecha %1 está fuera del rango de los años 1 a 9999")
                                .arg(date.toString(Qt::ISODate)));
    return static_cast<double>(date.toJulianDay() - kJulianDayOfDay0);
}

// Julian day number of 1 January 1970, where milliseconds since the epoch
// count from.
constexpr qint64 kJulianDayOfEpoch = 2440588;
constexpr qint64 kMsPerMinute = 60000;

qint64 floorDiv(qint64 value, qint64 divisor)
{
    const qint64 quotient = value / divisor;
    return quotient - (value % divisor < 0 ? 1 : 0);
}

qint64 offsetFromUtcMs(qint64 msSinceEpoch)
{
    return qint64{QDateTime::fromMSecsSinceEpoch(msSinceEpoch, Qt::LocalTime).offsetFromUtc()} *
           1000;
}

// Every local-time conversion makes the C library check the zone file again
// (one stat of /etc/localtime per call when TZ is unset), which a load that
// stamps thousands of rows pays per row. Zone changes fall on whole minutes,
// so one UTC minute shares one offset; the cache is also keyed by TZ, so a
// zone set for the process takes effect at once. A zone file replaced under a
// running process is seen from the next minute on.
class LocalOffsetCache {
public:
    qint64 offsetMsAt(qint64 msSinceEpoch)
    {
        const char* zone = std::getenv("TZ");
        const qint64 minute = floorDiv(msSinceEpoch, kMsPerMinute);
        if (m_offsetMs && m_minute == minute && sameZone(zone))
            return *m_offsetMs;
        const qint64 offsetMs = offsetFromUtcMs(msSinceEpoch);
        const qint64 minuteStart = minute * kMsPerMinute;
        // A minute the offset changes within (some historical zones moved
        // by odd seconds) is answered without caching.
        if (offsetFromUtcMs(minuteStart) != offsetMs ||
            offsetFromUtcMs(minuteStart + kMsPerMinute - 1) != offsetMs) {
            m_offsetMs.reset();
            return offsetMs;
        }
        m_minute = minute;
        m_offsetMs = offsetMs;
        m_zoneSet = zone != nullptr;
        m_zone = zone ? zone : "";
        return offsetMs;
    }

private:
    bool sameZone(const char* zone) const
    {
        return (zone != nullptr) == m_zoneSet && (!zone || m_zone == zone);
    }

    qint64 m_minute = 0;
    std::optional<qint64> m_offsetMs;
    bool m_zoneSet = false;
    std::string m_zone;
};

}  // namespace

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month)
{
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

DateTime EncodeDate(int year, int month, int day)
{
    if (year < kMinYear || year > kMaxYear || day < 1 || day > DaysInMonth(year, month))
        throw EConvertError(QStringLiteral("%1-%2-%3 no es una especificación de fecha válida")
                                .arg(year)
                                .arg(month)
                                .arg(day));
    return dayNumber(QDate(year, month, day));
}

DateTime EncodeTime(int hour, int minute, int second, int ms)
{
    if (hour < 0 || hour >= 24 || minute < 0 || minute >= 60 || second < 0 || second >= 60 ||
        ms < 0 || ms >= 1000)
        throw EConvertError(QStringLiteral("%1:%2:%3.%4 no es una especificación de hora válida")
                                .arg(hour)
                                .arg(minute)
                                .arg(second)
                                .arg(ms));
    return (((hour * 60 + minute) * 60 + second) * 1000 + ms) / kMsPerDay;
}

DateParts DecodeDate(DateTime value)
{
    const QDate date = calendarDay(value);
    return {static_cast<std::uint16_t>(date.year()), static_cast<std::uint16_t>(date.month()),
            static_cast<std::uint16_t>(date.day())};
}

TimeParts DecodeTime(DateTime value)
{
    const int ms = msOfDay(value);
    return {static_cast<std::uint16_t>(ms / 3600000), static_cast<std::uint16_t>(ms / 60000 % 60),
            static_cast<std::uint16_t>(ms / 1000 % 60), static_cast<std::uint16_t>(ms % 1000)};
}

DateTime ComposeDateTime(DateTime date, DateTime time)
{
    return date < 0 ? date - time : date + time;
}

int DayOfWeek(DateTime value)
{
    // Qt counts Monday as 1 and Sunday as 7.
    return calendarDay(value).dayOfWeek() % 7 + 1;
}

DateTime Now()
{
    return localDateTimeAt(QDateTime::currentMSecsSinceEpoch());
}

DateTime Date()
{
    return std::trunc(Now());
}

DateTime localDateTimeAt(qint64 msSinceEpoch)
{
    thread_local LocalOffsetCache cache;
    const qint64 localMs = msSinceEpoch + cache.offsetMsAt(msSinceEpoch);
    const qint64 day = floorDiv(localMs, kMsPerDayInt);
    const auto msOfDay = static_cast<double>(localMs - day * kMsPerDayInt);
    return ComposeDateTime(dayNumber(QDate::fromJulianDay(day + kJulianDayOfEpoch)),
                           msOfDay / kMsPerDay);
}

QDate toQDate(DateTime value)
{
    return calendarDay(value);
}

QDateTime toQDateTime(DateTime value)
{
    return QDateTime(calendarDay(value), QTime::fromMSecsSinceStartOfDay(msOfDay(value)));
}

DateTime fromQDate(const QDate& date)
{
    return dayNumber(date);
}

DateTime fromQDateTime(const QDateTime& dateTime)
{
    if (!dateTime.isValid())
        throw EConvertError(QStringLiteral("La fecha y hora no es válida"));
    return ComposeDateTime(dayNumber(dateTime.date()),
                           dateTime.time().msecsSinceStartOfDay() / kMsPerDay);
}

}  // namespace rtl
