#include "rtl/DateTime.h"

#include <algorithm>
#include <cmath>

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
    return fromQDateTime(QDateTime::currentDateTime());
}

DateTime Date()
{
    return fromQDate(QDate::currentDate());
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
