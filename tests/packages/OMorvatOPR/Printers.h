/*
 * Overloads that GoogleTest finds by argument-dependent lookup when it prints the operands of a
 * failed comparison.
 */
#pragma once

#include <QString>

#include <ostream>

#include "rtl/Variant.h"

// Readable values in GoogleTest failure messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace rtl {
inline void PrintTo(const Variant& value, std::ostream* os)
{
    *os << varTypeName(value.type()).toStdString();
    // Empty, null and array variants print their type name alone.
    if (!value.isEmptyOrNull() && !value.isArray())
        *os << ' ' << value.toString().toStdString();
}
}  // namespace rtl
