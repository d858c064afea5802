#pragma once

#include <QString>

#include <ostream>

#include "direct/Driver.h"
#include "rtl/Variant.h"

// Readable values in GoogleTest failure messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace rtl {
inline void PrintTo(const Variant& value, std::ostream* os)
{
    *os << VarTypeName(value.type()).toStdString();
    if (!value.isEmptyOrNull() && !value.isArray())
        *os << ' ' << value.toString().toStdString();
}
}  // namespace rtl

namespace direct {
inline void PrintTo(DriverKind kind, std::ostream* os)
{
    *os << (kind == DriverKind::PG ? "PostgreSQL" : "SQLite");
}
}  // namespace direct
