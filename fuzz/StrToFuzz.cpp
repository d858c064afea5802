// Dates, times and numbers typed by a user, read with one of a few regional
// settings (the first byte chooses them).

#include <cmath>

#include "FuzzSupport.h"
#include "rtl/DateFormat.h"
#include "rtl/DateTime.h"
#include "rtl/Exception.h"
#include "rtl/NumberFormat.h"

namespace {

// The throwing and the Try form agree: same value, or both refuse.
template <typename T, typename Throwing, typename Trying>
void agree(const QString& text, Throwing throwing, Trying trying, const char* what)
{
    T tried{};
    const bool ok = trying(tried);
    try {
        const T value = throwing();
        fuzz::check(ok, what, text);
        fuzz::check(value == tried || (value != value && tried != tried), what, text);
    } catch (const rtl::EConvertError&) {
        fuzz::check(!ok, what, text);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const rtl::FormatSettings settings = fuzz::settingsFor(data[0]);
    const QString text = fuzz::utf8(data + 1, size - 1);

    agree<rtl::DateTime>(
        text, [&] { return rtl::StrToDate(text, settings); },
        [&](rtl::DateTime& v) { return rtl::TryStrToDate(text, v, settings); }, "StrToDate");
    agree<rtl::DateTime>(
        text, [&] { return rtl::StrToDateTime(text, settings); },
        [&](rtl::DateTime& v) { return rtl::TryStrToDateTime(text, v, settings); },
        "StrToDateTime");
    agree<double>(
        text, [&] { return rtl::StrToFloat(text, settings); },
        [&](double& v) { return rtl::TryStrToFloat(text, v, settings); }, "StrToFloat");
    agree<std::int64_t>(
        text, [&] { return rtl::StrToInt64(text); },
        [&](std::int64_t& v) { return rtl::TryStrToInt64(text, v); }, "StrToInt64");

    // A date that reads is a real day: it decodes and writes back.
    rtl::DateTime date = 0;
    if (rtl::TryStrToDate(text, date, settings)) {
        fuzz::check(std::isfinite(date) && date == std::trunc(date), "StrToDate gave a time", text);
        const rtl::DateTime again = rtl::StrToDate(rtl::DateToStr(date, settings), settings);
        fuzz::check(settings.shortDateFormat.count(u'y', Qt::CaseInsensitive) < 4 || again == date,
                    "a date does not read back from its own text", text);
    }
    rtl::DateTime dateTime = 0;
    if (rtl::TryStrToDateTime(text, dateTime, settings))
        rtl::DecodeTime(dateTime);
    return 0;
}
