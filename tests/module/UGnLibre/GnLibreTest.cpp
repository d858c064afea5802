/*
 * Builds library dates from calendar parts and turns dates and strings into text for failure
 * messages.
 */
#include "GnLibreTest.h"

using namespace Qt::StringLiterals;

// Global like QString, so that GoogleTest finds it by argument-dependent lookup.
void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace gnlibre_test {

rtl::DateTime Fecha(int year, int month, int day, int hour, int minute, int second, int ms)
{
    return rtl::EncodeDate(year, month, day) + rtl::EncodeTime(hour, minute, second, ms);
}

std::string Texto(rtl::DateTime value)
{
    return rtl::toQDateTime(value).toString(u"dd/MM/yyyy hh:mm:ss.zzz"_s).toStdString();
}

}  // namespace gnlibre_test
