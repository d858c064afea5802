#pragma once

#include <QString>

#include <gtest/gtest.h>

#include <ostream>

#include "module/UGnLibre/TDtmGnLibre.h"
#include "rtl/DateTime.h"
#include "rtl/FormatSettings.h"

// Readable QString values in failure messages.
void PrintTo(const QString& text, std::ostream* os);

namespace gnlibre_test {

// A date (and time of day) as the library sees it.
rtl::DateTime Fecha(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                    int ms = 0);
// "dd/MM/yyyy hh:mm:ss.zzz", for messages on failed date comparisons.
std::string Texto(rtl::DateTime value);

// A library with the regional settings pinned to the suite's Spanish ones.
class GnLibreTest : public ::testing::Test {
protected:
    rtl::ScopedFormatSettings m_settings{rtl::FormatSettings::spanishColombia()};
    UGnLibre::TDtmGnLibre m_library{nullptr};
};

}  // namespace gnlibre_test
