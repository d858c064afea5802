#pragma once

#include <QStringView>

#include <cstdint>
#include <iterator>
#include <string_view>

// The tokens of an SQL text as an engine splits it, for every piece of code
// that must know where quoted texts and comments are before it looks for
// parameters, words or numbers. A token is a view into the text (offset and
// length), nothing is copied, and the tokens of a text, joined in order,
// give the text back exactly, whatever it holds.
namespace db {

// The quoting rules a text is read with.
enum class SqlEngine : std::uint8_t { Sqlite, PostgreSql };

enum class SqlTokenKind : std::uint8_t {
    Space,         // a run of ASCII white space
    LineComment,   // "--" up to, not including, the line break
    BlockComment,  // "/* ... */"; PostgreSQL nests them
    Text,          // '...' with '' inside; PostgreSQL also E'...' and $tag$...$tag$
    QuotedName,    // "..." with "" inside; SQLite also [...] and `...` with `` inside
    Parameter,     // ":NAME", NAME being letters, digits and "_"
    Cast,          // "::"
    // A keyword or unquoted identifier: an ASCII letter, "_" or any other
    // character beyond ASCII, then those, digits or "$" (both engines read
    // every character beyond ASCII as part of a name).
    Word,
    Number,       // digits, optionally "." and digits, optionally an exponent
    Punctuation,  // any other single character
};

// Why a token may not be read the same way by both engines, or by one
// engine under all its settings. A caller that must know exactly how the
// engine reads the text (the read-only check) refuses a token with a doubt.
enum class SqlDoubt : std::uint8_t {
    None,
    Unclosed,       // a text, quoted name or comment that runs to the end
    NestedComment,  // "/*" inside a block comment: PostgreSQL nests, SQLite does not
    // E'...': PostgreSQL reads backslash escapes in it (the token is the
    // whole text), SQLite a word E (the token) and then a text.
    EscapeText,
    // "$" outside a name: PostgreSQL's dollar quoting (the token is the whole
    // text) or positional parameter, SQLite's parameter.
    DollarSign,
    // A line comment with a carriage return not followed by a line feed:
    // PostgreSQL ends the comment there, SQLite at the line feed.
    CommentEnd,
};

struct SqlToken {
    qsizetype offset = 0;
    qsizetype length = 0;
    SqlTokenKind kind = SqlTokenKind::Space;
    SqlDoubt doubt = SqlDoubt::None;

    qsizetype end() const { return offset + length; }
    QStringView in(QStringView text) const { return text.sliced(offset, length); }
    bool operator==(const SqlToken&) const = default;
};

namespace sqlchars {

// ASCII white space.
constexpr bool isSpace(char16_t c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

constexpr bool isDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// What a word, a parameter's name or a dollar quote's tag starts with.
constexpr bool isWordStart(char16_t c)
{
    return c >= 0x80 || c == u'_' || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// What a parameter's name or a dollar quote's tag goes on with.
constexpr bool isNameChar(char16_t c)
{
    return isWordStart(c) || isDigit(c);
}

// What a word goes on with.
constexpr bool isWordChar(char16_t c)
{
    return isNameChar(c) || c == u'$';
}

// An ASCII character that is a token of its own on both engines: not a
// quote, nor the start of a comment, a parameter, a cast or a dollar quote.
constexpr bool isPlainPunctuation(char16_t c)
{
    constexpr std::u16string_view kTokenStarts = u"-/'\":$`[";
    return c < 0x80 && !isSpace(c) && !isWordStart(c) && !isDigit(c) &&
           kTokenStarts.find(c) == std::u16string_view::npos;
}

}  // namespace sqlchars

// The token that starts at `offset`, which must be inside the text, read
// by the one reader of every kind.
SqlToken readSqlToken(QStringView text, qsizetype offset, SqlEngine engine);

// The same token as readSqlToken(), with the kinds that make most of a
// statement (words, white space, a lone punctuation mark) read inline: the
// scanning of a statement is a call per token otherwise.
inline SqlToken sqlTokenAt(QStringView text, qsizetype offset, SqlEngine engine)
{
    const char16_t first = text[offset].unicode();
    const bool space = sqlchars::isSpace(first);
    // E'...' is a text with escapes on PostgreSQL: not a plain word.
    const bool word =
        sqlchars::isWordStart(first) && !((first == u'e' || first == u'E') &&
                                          offset + 1 < text.size() && text[offset + 1] == u'\'');
    if (!space && !word) {
        if (sqlchars::isPlainPunctuation(first))
            return {offset, 1, SqlTokenKind::Punctuation, SqlDoubt::None};
        return readSqlToken(text, offset, engine);
    }
    qsizetype end = offset + 1;
    while (end < text.size() && (space ? sqlchars::isSpace(text[end].unicode())
                                       : sqlchars::isWordChar(text[end].unicode())))
        ++end;
    return {offset, end - offset, space ? SqlTokenKind::Space : SqlTokenKind::Word, SqlDoubt::None};
}

// The tokens of a text in order, read one at a time:
//     for (const db::SqlToken& token : db::SqlTokens(text, engine)) ...
// The text must outlive the range.
class SqlTokens {
public:
    class Iterator {
    public:
        using value_type = SqlToken;
        using difference_type = std::ptrdiff_t;

        Iterator() = default;
        Iterator(QStringView text, SqlEngine engine) : m_text(text), m_engine(engine) { read(0); }

        const SqlToken& operator*() const { return m_token; }
        const SqlToken* operator->() const { return &m_token; }
        Iterator& operator++()
        {
            read(m_token.end());
            return *this;
        }
        void operator++(int) { ++*this; }
        bool operator==(std::default_sentinel_t) const { return m_token.length == 0; }

    private:
        void read(qsizetype offset)
        {
            m_token = offset < m_text.size() ? sqlTokenAt(m_text, offset, m_engine) : SqlToken{};
        }

        QStringView m_text;
        SqlEngine m_engine = SqlEngine::Sqlite;
        SqlToken m_token;
    };

    SqlTokens(QStringView text, SqlEngine engine) : m_text(text), m_engine(engine) {}

    Iterator begin() const { return {m_text, m_engine}; }
    std::default_sentinel_t end() const { return {}; }

private:
    QStringView m_text;
    SqlEngine m_engine;
};

}  // namespace db
