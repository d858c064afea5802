/*
 * Checks that trimming drops characters up to U+0020 from both ends, in the plain form and in the
 * view form.
 */
#include <gtest/gtest.h>

#include "rtl/Trim.h"

using namespace Qt::StringLiterals;

namespace {

TEST(Trim, DropsEveryCharacterUpToTheBlankAtBothEndsAndNothingElse)
{
    // U+007F and U+00A0 lie above the blank and stay, whereas QString::trimmed would drop U+00A0.
    const struct {
        const char* what;
        QString text;
        QString trimmed;
    } cases[] = {
        {"blanks and line ends", u"\t a b \r\n"_s, u"a b"_s},
        {"control characters", u"\u0001abc\u0002"_s, u"abc"_s},
        {"NUL and unit separator", QString(QChar(0)) + u"x\x1F"_s, u"x"_s},
        {"inner characters stay", u" a\u0001b "_s, u"a\u0001b"_s},
        {"only trimmed characters", u" \u0001 "_s, QString()},
        {"DEL and no-break space are text", u"\u007Fa\u00A0"_s, u"\u007Fa\u00A0"_s},
        {"empty", QString(), QString()},
    };
    // A null QString equals an empty one, so these checks do not tell them apart.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(rtl::Trim(c.text), c.trimmed);
        EXPECT_EQ(rtl::trimView(c.text), QStringView(c.trimmed));
        EXPECT_EQ(rtl::Trim(c.text).isEmpty(), c.trimmed.isEmpty());
    }
}

}  // namespace
