#pragma once

#include <QString>

#include "rtl/DateTime.h"
#include "rtl/FormatSettings.h"

namespace rtl {

// Formats a date with the platform's date pattern language. Pattern letters
// are ASCII in either case, and a run of one letter counts in any mix of
// cases ("dD" is dd):
//   d dd ddd dddd   day, day with zero, short and long weekday name
//   ddddd dddddd    short / long date format (longer runs: long)
//   c               short date format, then a blank and the long time format
//                   when the hour, minute or second is not zero
//   m mm mmm mmmm   month, month with zero, short and long month name;
//                   a run of m whose nearest pattern letter before it is h
//                   (separators, blanks and quoted text between are fine)
//                   means minutes, written as n or nn
//   yy yyyy         year in two / four digits (y is yy, yyy is yyyy)
//   h hh n nn s ss  hour, minutes, seconds without / with a leading zero
//   z               milliseconds without leading zeros; zz and zzz: three digits
//   t tt            short / long time format
//   am/pm a/p       12-hour clock with the marker as the pattern writes it
//                   ("AM/PM" gives "PM", "am/pm" gives "pm")
//   ampm            12-hour clock with the settings' markers
//   '...' "..."     literal text (an unclosed quote runs to the end)
//   / :             the settings' date and time separators
// Any other character, an "a" that starts no marker included, is copied. An
// hour is on the 12-hour clock when a marker follows it before the next hour
// token, outside quotes, or came earlier in the pattern. The settings' own
// formats are expanded at most two levels deep, so formats that name each
// other end. An empty pattern means "c". Raises EConvertError when the value
// is not a finite number, or when the pattern writes a part of the date and
// DecodeDate refuses the value.
QString FormatDateTime(const QString& pattern, DateTime value,
                       const FormatSettings& settings = currentFormatSettings());

// "c" and "ddddd": short date, and long time when there is a time of day.
QString DateTimeToStr(DateTime value, const FormatSettings& settings = currentFormatSettings());
QString DateToStr(DateTime value, const FormatSettings& settings = currentFormatSettings());

// Read a date typed in the user's short date format: day, month and year as
// numbers of at most four digits, in the order of shortDateFormat, separated
// by the date separator; blanks may surround each part. A year of one or two
// digits falls in the hundred years that begin fifty years before the
// current year ("80" read in 2026 is 1980, "13" is 2013); a missing year is
// the current one. StrToDateTime also accepts a time of day after a blank, or
// a time alone (on day 0): h:n[:s[.z]] or h followed by a marker; the
// fraction of a second follows "." or the decimal separator and reads as a
// fraction (",5" is 500 ms); markers are "am", "pm" and the settings'
// markers, in any case, after an hour of 1 to 12. Both raise EConvertError
// with the message "'TEXT' no es una fecha válida" (StrToDateTime: "'TEXT' no
// es una fecha y hora válida") on junk or an impossible date such as
// 31/02/2013; the Try forms answer false instead and leave value unchanged.
DateTime StrToDate(const QString& text, const FormatSettings& settings = currentFormatSettings());
DateTime StrToDateTime(const QString& text,
                       const FormatSettings& settings = currentFormatSettings());
bool TryStrToDate(const QString& text, DateTime& value,
                  const FormatSettings& settings = currentFormatSettings());
bool TryStrToDateTime(const QString& text, DateTime& value,
                      const FormatSettings& settings = currentFormatSettings());

}  // namespace rtl
