#pragma once

#include <QString>

#include <exception>
#include <string>

namespace rtl {

// Root of the exception family. Every failure the platform or the module
// raises on purpose derives from it; a loop guard that "catches the family"
// catches exactly this type, so std::bad_alloc and logic errors pass through.
//
// The message is the text a user reads (Spanish for the module's own
// messages); what() gives it as UTF-8 for diagnostics.
class Exception : public std::exception {
public:
    explicit Exception(QString message);

    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_message;
    std::string m_utf8;
};

#define MORVAT_RTL_EXCEPTION(Name, Base) \
    class Name : public Base {           \
    public:                              \
        using Base::Base;                \
    };

// A text, date or number that cannot be converted.
MORVAT_RTL_EXCEPTION(EConvertError, Exception)
// A variant operation that has no meaning for the variant's type.
MORVAT_RTL_EXCEPTION(EVariantError, Exception)
// A variant that cannot be converted to the requested type; the message names both types.
MORVAT_RTL_EXCEPTION(EVariantTypeCast, EVariantError)
// Dataset, field, parameter, provider and connection failures.
MORVAT_RTL_EXCEPTION(EDatabaseError, Exception)
// File input and output.
MORVAT_RTL_EXCEPTION(EInOutError, Exception)
// An index outside a list.
MORVAT_RTL_EXCEPTION(EListError, Exception)
// Division by zero (integer or floating point).
MORVAT_RTL_EXCEPTION(EZeroDivide, Exception)
// An object that is not of the expected class.
MORVAT_RTL_EXCEPTION(EInvalidCast, Exception)

#undef MORVAT_RTL_EXCEPTION

}  // namespace rtl
