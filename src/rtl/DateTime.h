#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cstdint>

namespace rtl {

// The platform's date: days since 30 December 1899 (day 0) as a double; the
// fraction is the time of day. Before day 0 the whole part is negative while
// the fraction still counts forward from midnight (-1.25 is 29 Dec 1899 06:00).
using DateTime = double;

inline constexpr double kMsPerDay = 86400000.0;

// Gregorian calendar (the proleptic one, years 1..9999).
bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

// Midnight of the given day. Raises EConvertError on an impossible date
// (month outside 1..12, day 0 or past the month's end, year outside 1..9999).
DateTime EncodeDate(int year, int month, int day);
// A time of day as a fraction of a day. Raises EConvertError when hour >= 24,
// minute >= 60, second >= 60 or ms >= 1000.
DateTime EncodeTime(int hour, int minute, int second, int ms);

struct DateParts {
    std::uint16_t year = 0, month = 0, day = 0;
};
struct TimeParts {
    std::uint16_t hour = 0, minute = 0, second = 0, ms = 0;
};
// The day is the whole part truncated toward zero. Raises EConvertError for a
// value that is not a number or lies outside years 1..9999.
DateParts DecodeDate(DateTime value);
// The time of day rounded to the millisecond; a time that rounds to 24:00 is
// read as 23:59:59.999 so it never moves to the next day. Raises
// EConvertError for a value that is not a finite number.
TimeParts DecodeTime(DateTime value);

// A day (EncodeDate) and a time of day (EncodeTime) as one value. Before day
// 0 the time is subtracted, so the fraction still counts forward from
// midnight: ComposeDateTime(-1, 0.25) is -1.25, 29 Dec 1899 06:00.
DateTime ComposeDateTime(DateTime date, DateTime time);

// 1 = Sunday .. 7 = Saturday. Raises EConvertError as DecodeDate does.
int DayOfWeek(DateTime value);

// Current local date and time / today at midnight.
DateTime Now();
DateTime Date();
// The local date and time an instant (milliseconds since 1970-01-01 UTC)
// shows in the process's time zone. Raises EConvertError outside years
// 1..9999.
DateTime localDateTimeAt(qint64 msSinceEpoch);

// Conversions to Qt, rounding to the millisecond and clamping at day ends
// (nothing from 23:59:59.9995 on spills into the next day). A QDateTime is
// read as the wall-clock date and time it shows in its own time spec (no zone
// conversion); toQDateTime gives local time. An invalid QDate or QDateTime, or
// one outside years 1..9999, raises EConvertError, as does a value that
// DecodeDate refuses.
QDate toQDate(DateTime value);
QDateTime toQDateTime(DateTime value);
DateTime fromQDate(const QDate& date);
DateTime fromQDateTime(const QDateTime& dateTime);

}  // namespace rtl
