/*
 * Turns numbers and dates into message text through one constant settings object that both
 * functions share.
 */
#include "appserver/MNmPvaca/ServerFormat.h"

#include "rtl/DateFormat.h"
#include "rtl/FormatSettings.h"
#include "rtl/NumberFormat.h"

namespace appserver {
namespace {

const rtl::FormatSettings& settings()
{
    // Built on the first call; concurrent first callers wait until it is complete.
    static const rtl::FormatSettings server = rtl::FormatSettings::spanishColombia();
    return server;
}

}  // namespace

QString numberText(double value)
{
    return rtl::FloatToStr(value, settings());
}

QString dateText(rtl::DateTime value)
{
    return rtl::DateToStr(value, settings());
}

}  // namespace appserver
