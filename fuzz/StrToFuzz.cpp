// Dates, times and numbers typed by a user, read with one of a few regional
// settings (the first byte chooses them). When the first byte has the bit 4,
// the text's first line replaces the short date format, and the first
// character of that line that is no letter the date separator: the
// regional settings come from a settings file a user can edit.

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
    rtl::FormatSettings settings = fuzz::settingsFor(data[0]);
    QString text = fuzz::utf8(data + 1, size - 1);
    if (data[0] & 4) {
        const qsizetype end = text.indexOf(u'\n');
        settings.shortDateFormat = text.left(end);
        for (const QChar c : std::as_const(settings.shortDateFormat)) {
            if (!c.isLetter()) {
                settings.dateSeparator = c;
                break;
            }
        }
        text = end < 0 ? QString() : text.mid(end + 1);
    }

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

    // A date that reads is a real day; with a four-digit year in one of the
    // usual formats, the text it writes reads back to it.
    rtl::DateTime date = 0;
    if (rtl::TryStrToDate(text, date, settings)) {
        fuzz::check(std::isfinite(date) && date == std::trunc(date), "StrToDate gave a time", text);
        rtl::DateTime again = 0;
        const bool usual = !(data[0] & 4) && settings.shortDateFormat.contains(u"yyyy");
        fuzz::check(!usual || (rtl::TryStrToDate(rtl::DateToStr(date, settings), again, settings) &&
                               again == date),
                    "a date does not read back from its own text", text);
    }
    rtl::DateTime dateTime = 0;
    if (rtl::TryStrToDateTime(text, dateTime, settings))
        rtl::DecodeTime(dateTime);
    return 0;
}
