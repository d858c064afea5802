/*
 * Keeps one settings object, built on first use, that the getter exposes by reference and the
 * setter overwrites. The scoped guard copies the old value first and restores it on destruction,
 * so nested guards must end in reverse order.
 */
#include "rtl/FormatSettings.h"

namespace rtl {

namespace {

FormatSettings& current()
{
    static FormatSettings settings = FormatSettings::spanishColombia();
    return settings;
}

}  // namespace

FormatSettings FormatSettings::spanishColombia()
{
    return FormatSettings{};
}

const FormatSettings& currentFormatSettings()
{
    return current();
}

void setCurrentFormatSettings(const FormatSettings& settings)
{
    current() = settings;
}

ScopedFormatSettings::ScopedFormatSettings(const FormatSettings& settings)
    : m_previous(currentFormatSettings())
{
    setCurrentFormatSettings(settings);
}

ScopedFormatSettings::~ScopedFormatSettings()
{
    setCurrentFormatSettings(m_previous);
}

}  // namespace rtl
