/*
 * Feeds short sources to the markup parser and compares the styled runs it returns with a table of
 * expected ones. Paired bold, italic and underline tags set styles, break tags become a separator
 * character, and whatever else looks like a tag must come back as plain text. The parameterised
 * test compares count, text and styles run by run, so a new rule is covered by adding a row to the
 * table. A separate test covers the function that reads no tags.
 */
#include <gtest/gtest.h>

#include "ReportTestSupport.h"
#include "report/Markup.h"

using namespace Qt::StringLiterals;

namespace {

using report::RichText;
using report::StyledRun;
using report::TextStyle;
using report::TextStyles;

constexpr TextStyles kPlain{};
constexpr TextStyles kBold{TextStyle::Bold};
constexpr TextStyles kItalic{TextStyle::Italic};
// Both break tags and line ends in the source become this character inside a run, so a break never
// starts a new run by itself.
const QString kBreak(QChar::LineSeparator);

// One row of the table. The name becomes the last part of the test's name, so it must be unique
// and made of letters and digits.
struct MarkupCase {
    const char* name;
    QString source;
    QList<StyledRun> runs;
};

class MarkupTest : public testing::TestWithParam<MarkupCase> {};

TEST_P(MarkupTest, ParsesTagsAndKeepsEverythingElseAsText)
{
    const MarkupCase& c = GetParam();
    const RichText parsed = report::parseMarkup(c.source);
    // Must be an ASSERT: the loop below indexes both lists by the expected count and would run
    // past a shorter result.
    ASSERT_EQ(parsed.runs.size(), c.runs.size()) << parsed.plainText().toStdString();
    for (qsizetype i = 0; i < c.runs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(parsed.runs[i].text, c.runs[i].text);
        EXPECT_EQ(parsed.runs[i].styles, c.runs[i].styles);
    }
}

// A closing tag pairs with the last opening one of its kind, and a tag left without a partner
// stays text. Pairs may overlap: bold over "ab" and italic over "bc" give a bold run, a run with
// both styles and an italic run.
INSTANTIATE_TEST_SUITE_P(
    Cases, MarkupTest,
    testing::Values(
        MarkupCase{"LogMessage",
                   u"<b>80012</b>  Contrato sin calendario"_s,
                   {{u"80012"_s, kBold}, {u"  Contrato sin calendario"_s, kPlain}}},
        MarkupCase{"UpperCaseAndNesting",
                   u"<B>a<i>b</I></b>c"_s,
                   {{u"a"_s, kBold}, {u"b"_s, kBold | TextStyle::Italic}, {u"c"_s, kPlain}}},
        MarkupCase{"OverlappingPairs",
                   u"<b>a<i>b</b>c</i>"_s,
                   {{u"a"_s, kBold}, {u"b"_s, kBold | TextStyle::Italic}, {u"c"_s, kItalic}}},
        MarkupCase{"Underline",
                   u"x<u>y</u>"_s,
                   {{u"x"_s, kPlain}, {u"y"_s, TextStyles{TextStyle::Underline}}}},
        MarkupCase{"BreakForms",
                   u"a<br>b<BR/>c<br />d"_s,
                   {{u"a"_s + kBreak + u"b"_s + kBreak + u"c"_s + kBreak + u"d"_s, kPlain}}},
        MarkupCase{"SourceLineBreaks",
                   u"a\r\nb\nc\rd"_s,
                   {{u"a"_s + kBreak + u"b"_s + kBreak + u"c"_s + kBreak + u"d"_s, kPlain}}},
        MarkupCase{"UnclosedOpening", u"<b>abc"_s, {{u"<b>abc"_s, kPlain}}},
        MarkupCase{
            "StrayClosing", u"abc</b> <i>d</i>"_s, {{u"abc</b> "_s, kPlain}, {u"d"_s, kItalic}}},
        MarkupCase{
            "OnlyTheLastOpeningPairs", u"<b>a<b>b</b>"_s, {{u"<b>a"_s, kPlain}, {u"b"_s, kBold}}},
        MarkupCase{
            "UnknownTagsAndEntities",
            u"<img src=\"http://x/y.png\"><script>x()</script>&amp;<font color=red>"_s,
            {{u"<img src=\"http://x/y.png\"><script>x()</script>&amp;<font color=red>"_s, kPlain}}},
        MarkupCase{"LessThanInText",
                   u"a < b <b>c</b> <bx>"_s,
                   {{u"a < b "_s, kPlain}, {u"c"_s, kBold}, {u" <bx>"_s, kPlain}}},
        MarkupCase{"ClosingBreakIsText", u"a</br>"_s, {{u"a</br>"_s, kPlain}}},
        MarkupCase{"EmptyPair", u"<b></b>x"_s, {{u"x"_s, kPlain}}},
        MarkupCase{"Empty", QString(), {}}),
    [](const testing::TestParamInfo<MarkupCase>& info) { return std::string(info.param.name); });

TEST(PlainRichText, KeepsTagsAndMakesLineBreaks)
{
    // The two characters of a Windows line end must give one break, not two.
    const RichText text = report::plainRichText(u"<b>a</b>\r\nb"_s);
    ASSERT_EQ(text.runs.size(), 1);
    EXPECT_EQ(text.runs[0].text, u"<b>a</b>"_s + kBreak + u"b"_s);
    EXPECT_EQ(text.runs[0].styles, kPlain);
}

}  // namespace
