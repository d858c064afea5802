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

const FormatSettings& CurrentFormatSettings()
{
    return current();
}

void SetCurrentFormatSettings(const FormatSettings& settings)
{
    current() = settings;
}

ScopedFormatSettings::ScopedFormatSettings(const FormatSettings& settings)
    : m_previous(CurrentFormatSettings())
{
    SetCurrentFormatSettings(settings);
}

ScopedFormatSettings::~ScopedFormatSettings()
{
    SetCurrentFormatSettings(m_previous);
}

}  // namespace rtl
