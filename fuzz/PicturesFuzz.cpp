// Date and number pictures: the first line is the value (a number in C
// notation, a day count for dates), the second the picture, and any further
// lines replace, in order, the short date, long date, short time and long
// time formats, the AM and PM markers the date picture may expand, and the
// short month names (separated by ",", as many as the line holds).

#include "FuzzSupport.h"
#include "rtl/DateFormat.h"
#include "rtl/Exception.h"
#include "rtl/NumberFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QStringList parts = fuzz::lines(data, size);
    if (parts.size() < 2)
        return 0;
    const double value = parts[0].toDouble();
    const QString& picture = parts[1];

    rtl::FormatSettings settings = rtl::FormatSettings::spanishColombia();
    QString* const replaced[] = {&settings.shortDateFormat, &settings.longDateFormat,
                                 &settings.shortTimeFormat, &settings.longTimeFormat,
                                 &settings.timeAmString,    &settings.timePmString};
    for (qsizetype i = 2; i < parts.size() && i - 2 < qsizetype(std::size(replaced)); ++i)
        *replaced[i - 2] = parts[i];
    if (parts.size() > 8)
        settings.shortMonthNames = parts[8].split(u',');

    try {
        rtl::FormatDateTime(picture, value, settings);
    } catch (const rtl::EConvertError&) {
    }
    rtl::FormatFloat(picture, value, settings);
    return 0;
}
