#pragma once

#include <QString>

#include "rtl/DateTime.h"
#include "rtl/FormatSettings.h"

namespace rtl {

// Formats a date with the platform's date pattern language (pattern letters
// in either case):
//   d dd ddd dddd   day, day with zero, short and long weekday name
//   ddddd dddddd    short / long date format; c = short date + long time
//                   (the time only when there is one)
//   m mm mmm mmmm   month, month with zero, short and long month name;
//                   m/mm directly after an h/hh token are minutes
//   yy yyyy         year in two / four digits
//   h hh n nn s ss  hour, minutes, seconds (without / with leading zero)
//   z zzz           milliseconds
//   t tt            short / long time format
//   am/pm a/p ampm  12-hour clock with a marker (ampm uses the settings' markers)
//   '...' "..."     literal text; "/" and ":" become the date and time separators
// Any other character is copied. An empty pattern means "c".
QString FormatDateTime(const QString& pattern, DateTime value,
                       const FormatSettings& settings = CurrentFormatSettings());

// Short date, and long time when there is a time of day.
QString DateTimeToStr(DateTime value, const FormatSettings& settings = CurrentFormatSettings());
QString DateToStr(DateTime value, const FormatSettings& settings = CurrentFormatSettings());

// Read a date typed in the user's short date format (day, month and year in
// the order of shortDateFormat, separated by the date separator; a two-digit
// year is taken in the window of the current century; a missing year is the
// current one). StrToDateTime also accepts a following time of day (h:n[:s[.z]]
// with an optional am/pm marker). Both raise EConvertError with the message
// "'TEXT' no es una fecha válida" (or "... fecha y hora válida") on junk or an
// impossible date such as 31/02/2013.
DateTime StrToDate(const QString& text, const FormatSettings& settings = CurrentFormatSettings());
DateTime StrToDateTime(const QString& text,
                       const FormatSettings& settings = CurrentFormatSettings());
bool TryStrToDate(const QString& text, DateTime& value,
                  const FormatSettings& settings = CurrentFormatSettings());
bool TryStrToDateTime(const QString& text, DateTime& value,
                      const FormatSettings& settings = CurrentFormatSettings());

}  // namespace rtl
