#include <gtest/gtest.h>

#include "module/DIzArudo/FreeParameters.h"

namespace {

struct SplitCase {
    const char16_t* text;
    QStringList entries;
    const char16_t* condition;
};

class SplitFreeParametersTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitFreeParametersTest, GivesEntriesAndCondition)
{
    const SplitCase& c = GetParam();
    const DIzArudo::FreeParameters result =
        DIzArudo::SplitFreeParameters(QString::fromUtf16(c.text));
    EXPECT_EQ(result.entries, c.entries);
    EXPECT_EQ(result.condition, QString::fromUtf16(c.condition));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitFreeParametersTest,
    ::testing::Values(
        // Quoted phrases group blanks; the quoted condition leaves the list.
        SplitCase{u"P1 P2  \"a b c\" \"AND COD_EMPR = 1\"",
                  {QStringLiteral("P1"), QStringLiteral("P2"), QStringLiteral("a b c")},
                  u"AND COD_EMPR = 1"},
        // Unquoted, every word is an entry and only "AND" itself is the condition.
        SplitCase{u"X AND COD_EMPR = 1",
                  {QStringLiteral("X"), QStringLiteral("COD_EMPR"), QStringLiteral("="),
                   QStringLiteral("1")},
                  u"AND"},
        // Both entries begin with "AND" once upper-cased; the first one wins.
        SplitCase{u"Andrea \"AND COD_EMPL > 5\"", {}, u"Andrea"},
        SplitCase{u"uno dos tres",
                  {QStringLiteral("uno"), QStringLiteral("dos"), QStringLiteral("tres")},
                  u""},
        // A leading blank yields one empty entry first.
        SplitCase{u" P1 P2", {QString(), QStringLiteral("P1"), QStringLiteral("P2")}, u""},
        // An unclosed quote yields an empty entry, then the rest.
        SplitCase{u"\"abc", {QString(), QStringLiteral("abc")}, u""},
        SplitCase{u"\"a b\" c", {QStringLiteral("a b"), QStringLiteral("c")}, u""},
        // Trailing blanks and control characters never make entries.
        SplitCase{u"uno   dos \t", {QStringLiteral("uno"), QStringLiteral("dos")}, u""},
        // A tab is part of a word; only the blank separates.
        SplitCase{u"uno\tdos", {QStringLiteral("uno\tdos")}, u""},
        // Letter case is kept in entries and in the condition.
        SplitCase{u"and x=1 Bb", {QStringLiteral("x=1"), QStringLiteral("Bb")}, u"and"}));

}  // namespace
