#include "rtl/DecimalDigits.h"

#include <QtGlobal>

#include <charconv>
#include <cmath>

namespace rtl {

namespace {

void dropTrailingZeros(DecimalDigits& number)
{
    const auto last = number.digits.find_last_not_of('0');
    number.digits.erase(last == std::string::npos ? 0 : last + 1);
}

}  // namespace

DecimalDigits toDecimalDigits(double value, int significantDigits)
{
    // to_chars writes "nan" or "inf" without the exponent mark the digits
    // are read up to, and more than 17 digits do not fit the buffer.
    Q_ASSERT(std::isfinite(value) && significantDigits >= 1 && significantDigits <= 17);
    DecimalDigits number;
    number.negative = std::signbit(value);
    if (value == 0.0)
        return number;
    // to_chars rounds the exact binary value correctly and ignores the C
    // locale, so the digits are the value's own.
    char text[40];
    const auto end = std::to_chars(text, text + sizeof text, std::fabs(value),
                                   std::chars_format::scientific, significantDigits - 1)
                         .ptr;
    const char* mark = text;
    for (; *mark != 'e'; ++mark) {
        if (*mark != '.')
            number.digits.push_back(*mark);
    }
    int exponent = 0;
    std::from_chars(mark + (mark[1] == '+' ? 2 : 1), end, exponent);
    number.exponent = exponent + 1;
    dropTrailingZeros(number);
    return number;
}

void roundToDecimals(DecimalDigits& number, int decimals)
{
    const long keep = static_cast<long>(number.exponent) + decimals;
    if (keep >= static_cast<long>(number.digits.size()))
        return;
    if (keep < 0) {
        number.digits.clear();
        return;
    }
    const bool up = number.digits[static_cast<std::size_t>(keep)] >= '5';
    number.digits.resize(static_cast<std::size_t>(keep));
    if (up) {
        auto position = number.digits.size();
        while (position > 0 && number.digits[position - 1] == '9')
            number.digits[--position] = '0';
        if (position == 0) {
            number.digits.insert(number.digits.begin(), '1');
            ++number.exponent;
        } else {
            ++number.digits[position - 1];
        }
    }
    dropTrailingZeros(number);
}

}  // namespace rtl
