#include <gtest/gtest.h>

#include "rtl/DateFormat.h"
#include "rtl/Exception.h"
#include "rtl/FormatSettings.h"

using namespace rtl;

namespace {

TEST(FormatSettings, DefaultsAreSpanishColombia)
{
    const FormatSettings s = FormatSettings::spanishColombia();
    EXPECT_EQ(s.dateSeparator, u'/');
    EXPECT_EQ(s.decimalSeparator, u',');
    EXPECT_EQ(s.thousandSeparator, u'.');
    EXPECT_EQ(s.shortDateFormat, QStringLiteral("dd/MM/yyyy"));
    ASSERT_EQ(s.longMonthNames.size(), 12);
    ASSERT_EQ(s.shortMonthNames.size(), 12);
    ASSERT_EQ(s.longDayNames.size(), 7);
    ASSERT_EQ(s.shortDayNames.size(), 7);
    EXPECT_EQ(s.longMonthNames[8], QStringLiteral("septiembre"));
    EXPECT_EQ(s.shortDayNames[0], QStringLiteral("dom"));
    EXPECT_EQ(s.longDayNames[3], QStringLiteral("miércoles"));
    EXPECT_EQ(CurrentFormatSettings().longDayNames, s.longDayNames);
}

TEST(FormatSettings, ScopedSettingsAreRestored)
{
    FormatSettings dotted;
    dotted.dateSeparator = u'.';
    {
        const ScopedFormatSettings outer(dotted);
        EXPECT_EQ(CurrentFormatSettings().dateSeparator, u'.');
        FormatSettings dashed;
        dashed.dateSeparator = u'-';
        {
            const ScopedFormatSettings inner(dashed);
            EXPECT_EQ(CurrentFormatSettings().dateSeparator, u'-');
        }
        EXPECT_EQ(CurrentFormatSettings().dateSeparator, u'.');
    }
    EXPECT_EQ(CurrentFormatSettings().dateSeparator, u'/');
}

}  // namespace
