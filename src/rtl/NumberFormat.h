#pragma once

#include <QString>

#include "rtl/FormatSettings.h"

namespace rtl {

// Formats a number with the platform's picture language:
//   0   digit always written        #   digit written when significant
//   .   first one: decimal point, written as the decimal separator
//   ,   anywhere: thousands grouping with the thousands separator
//   E+ E- e+ e-   scientific notation (the digits after it set the exponent width)
//   '...' "..."   literal text
//   ;   sections: positive;negative;zero (negative section: no sign written)
// The value is rounded to the last digit written, halves away from zero. An
// empty picture gives FloatToStr's text.
QString FormatFloat(const QString& picture, double value,
                    const FormatSettings& settings = currentFormatSettings());

// Shortest general form with up to 15 significant digits, scientific form for
// exponents below -5 or at 15 and above ("1,5E-10"), with the decimal separator.
QString FloatToStr(double value, const FormatSettings& settings = currentFormatSettings());

// Reads a number written with the decimal separator (optional sign, digits,
// optional fraction, optional exponent; surrounding blanks allowed; no
// thousands grouping). StrToFloat raises EConvertError
// "'TEXT' no es un valor numérico válido" on anything else.
double StrToFloat(const QString& text, const FormatSettings& settings = currentFormatSettings());
bool TryStrToFloat(const QString& text, double& value,
                   const FormatSettings& settings = currentFormatSettings());

// Decimal integer with optional sign (surrounding blanks allowed; also
// "$"-prefixed hexadecimal as the platform allows). StrToInt raises
// EConvertError "'TEXT' no es un valor entero válido".
std::int64_t StrToInt64(const QString& text);
int StrToInt(const QString& text);
bool TryStrToInt64(const QString& text, std::int64_t& value);

}  // namespace rtl
