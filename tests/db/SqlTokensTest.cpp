/*
 * Checks how SQL text is split into tokens for SQLite and for PostgreSQL. One table of cases holds
 * for both engines and one more for each shows where they part: escapes, nested comments, dollar
 * signs, brackets and comment ends. A single helper runs every table and also checks that the
 * tokens cover the text without gaps. A token may carry a doubt, which marks text that is unclosed
 * or that engines read in different ways.
 */
#include <gtest/gtest.h>

#include <QString>

#include <initializer_list>
#include <vector>

#include "db/SqlTokens.h"

namespace {

using db::SqlDoubt;
using db::SqlEngine;
using db::SqlTokenKind;

struct Expected {
    const char16_t* text;
    SqlTokenKind kind;
    // Defaults to None, so a case names a doubt only where one is expected.
    SqlDoubt doubt = SqlDoubt::None;
};

struct Case {
    const char16_t* text;
    std::vector<Expected> tokens;
};

constexpr auto Space = SqlTokenKind::Space;
constexpr auto Line = SqlTokenKind::LineComment;
constexpr auto Block = SqlTokenKind::BlockComment;
constexpr auto Text = SqlTokenKind::Text;
constexpr auto Name = SqlTokenKind::QuotedName;
constexpr auto Param = SqlTokenKind::Parameter;
constexpr auto Cast = SqlTokenKind::Cast;
constexpr auto Word = SqlTokenKind::Word;
constexpr auto Number = SqlTokenKind::Number;
constexpr auto Punct = SqlTokenKind::Punctuation;

// Read alike by both engines.
const std::vector<Case> kCommon = {
    {u"SELECT a$b, :P_1::int",
     {{u"SELECT", Word},
      {u" ", Space},
      {u"a$b", Word},
      {u",", Punct},
      {u" ", Space},
      {u":P_1", Param},
      {u"::", Cast},
      {u"int", Word}}},
    {u"'it''s':x\"q\"\"n\"", {{u"'it''s'", Text}, {u":x", Param}, {u"\"q\"\"n\"", Name}}},
    {u"1.5e-3 2. 7x 3e+",
     {{u"1.5e-3", Number},
      {u" ", Space},
      {u"2.", Number},
      {u" ", Space},
      {u"7", Number},
      {u"x", Word},
      {u" ", Space},
      {u"3", Number},
      {u"e", Word},
      {u"+", Punct}}},
    {u"-- :a\n/**/x/* :b */",
     {{u"-- :a", Line}, {u"\n", Space}, {u"/**/", Block}, {u"x", Word}, {u"/* :b */", Block}}},
    {u"x := año_1\t\v",
     {{u"x", Word},
      {u" ", Space},
      {u":", Punct},
      {u"=", Punct},
      {u" ", Space},
      {u"año_1", Word},
      {u"\t\v", Space}}},
    {u"E 'a' xE'b'",
     {{u"E", Word}, {u" ", Space}, {u"'a'", Text}, {u" ", Space}, {u"xE", Word}, {u"'b'", Text}}},
    {u"'open", {{u"'open", Text, SqlDoubt::Unclosed}}},
    {u"\"open", {{u"\"open", Name, SqlDoubt::Unclosed}}},
    {u"x /* open", {{u"x", Word}, {u" ", Space}, {u"/* open", Block, SqlDoubt::Unclosed}}},
    {u"-- end", {{u"-- end", Line}}},
};

const std::vector<Case> kSqlite = {
    {u"E'\\''", {{u"E", Word, SqlDoubt::EscapeText}, {u"'\\''", Text, SqlDoubt::Unclosed}}},
    {u"/* x /* y */ z */",
     {{u"/* x /* y */", Block, SqlDoubt::NestedComment},
      {u" ", Space},
      {u"z", Word},
      {u" ", Space},
      {u"*", Punct},
      {u"/", Punct}}},
    {u"$$ $1",
     {{u"$", Punct, SqlDoubt::DollarSign},
      {u"$", Punct, SqlDoubt::DollarSign},
      {u" ", Space},
      {u"$", Punct, SqlDoubt::DollarSign},
      {u"1", Number}}},
    {u"[a'b] `c``d`[x",
     {{u"[a'b]", Name}, {u" ", Space}, {u"`c``d`", Name}, {u"[x", Name, SqlDoubt::Unclosed}}},
    {u"-- a\rb\nc", {{u"-- a\rb", Line, SqlDoubt::CommentEnd}, {u"\n", Space}, {u"c", Word}}},
    {u"-- a\r\n", {{u"-- a\r", Line}, {u"\n", Space}}},
};

// After E a backslash escapes the quote, so ":x" lies inside the text and is no parameter. A
// nested comment needs as many ends as starts. Unclosed texts of the E and dollar kinds, and an
// unclosed nested comment, report their own doubt and not Unclosed. Brackets quote nothing, so the
// quote in "[a'b]`" opens a text that runs to the end. A carriage return ends a line comment and
// goes to the space after it.
const std::vector<Case> kPostgreSql = {
    {u"E'\\''':x' e'\\\\'",
     {{u"E'\\''':x'", Text, SqlDoubt::EscapeText},
      {u" ", Space},
      {u"e'\\\\'", Text, SqlDoubt::EscapeText}}},
    {u"E'\\", {{u"E'\\", Text, SqlDoubt::EscapeText}}},
    {u"/* x /* y */ z */ w",
     {{u"/* x /* y */ z */", Block, SqlDoubt::NestedComment}, {u" ", Space}, {u"w", Word}}},
    {u"/* /* */", {{u"/* /* */", Block, SqlDoubt::NestedComment}}},
    {u"$$a:b$$ $1 $t$ $$ $t$ $u$x",
     {{u"$$a:b$$", Text, SqlDoubt::DollarSign},
      {u" ", Space},
      {u"$", Punct, SqlDoubt::DollarSign},
      {u"1", Number},
      {u" ", Space},
      {u"$t$ $$ $t$", Text, SqlDoubt::DollarSign},
      {u" ", Space},
      {u"$u$x", Text, SqlDoubt::DollarSign}}},
    {u"[a'b]`", {{u"[", Punct}, {u"a", Word}, {u"'b]`", Text, SqlDoubt::Unclosed}}},
    {u"-- a\rb\nc",
     {{u"-- a", Line, SqlDoubt::CommentEnd},
      {u"\r", Space},
      {u"b", Word},
      {u"\n", Space},
      {u"c", Word}}},
    {u"-- a\r\n", {{u"-- a", Line}, {u"\r\n", Space}}},
};

void expectTokens(const std::vector<Case>& cases, SqlEngine engine)
{
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        std::vector<db::SqlToken> tokens;
        for (const db::SqlToken& token : db::SqlTokens(text, engine))
            tokens.push_back(token);
        // Leaves the helper on a difference in count, which keeps the indexing below in range but
        // also skips the remaining cases of this table.
        ASSERT_EQ(tokens.size(), c.tokens.size());
        // Holds the end of the previous token. Each token must start there and the last must end
        // at the text's size, so no character is lost or read twice.
        qsizetype joined = 0;
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(tokens[i].offset, joined);
            joined = tokens[i].end();
            EXPECT_EQ(tokens[i].in(text).toString(), QString::fromUtf16(c.tokens[i].text));
            EXPECT_EQ(tokens[i].kind, c.tokens[i].kind);
            EXPECT_EQ(tokens[i].doubt, c.tokens[i].doubt);
            // Reading again from a token's offset must give the same token, doubt included, so a
            // token depends on the text and its position and not on the tokens read before it.
            EXPECT_EQ(tokens[i], db::readSqlToken(text, tokens[i].offset, engine));
        }
        EXPECT_EQ(joined, text.size());
    }
}

TEST(SqlTokensTest, SqliteSplitsAsItsEngineDoes)
{
    expectTokens(kCommon, SqlEngine::Sqlite);
    expectTokens(kSqlite, SqlEngine::Sqlite);
}

TEST(SqlTokensTest, PostgreSqlSplitsAsItsEngineDoes)
{
    expectTokens(kCommon, SqlEngine::PostgreSql);
    expectTokens(kPostgreSql, SqlEngine::PostgreSql);
}

TEST(SqlTokensTest, AnEmptyTextHasNoToken)
{
    // Even a null view must give an empty range, with no token of zero length.
    const db::SqlTokens tokens(QStringView(), SqlEngine::PostgreSql);
    EXPECT_TRUE(tokens.begin() == tokens.end());
}

}  // namespace
