#pragma once

#include <string>

namespace rtl {

// A finite double as a decimal digit string, the common ground of number
// formatting and currency rounding: value = (negative ? -1 : 1) x 0.digits x 10^exponent.
// The digits carry no leading or trailing zeros; zero has no digits.
struct DecimalDigits {
    bool negative = false;
    std::string digits;
    int exponent = 0;

    bool isZero() const { return digits.empty(); }
};

// The value correctly rounded to `significantDigits` digits (1..17). The
// caller keeps NaN and infinities away.
DecimalDigits toDecimalDigits(double value, int significantDigits);

// Keeps `decimals` digits after the decimal point (a negative count rounds to
// tens, hundreds...), halves away from zero. The sign survives a round to zero.
void roundToDecimals(DecimalDigits& number, int decimals);

}  // namespace rtl
