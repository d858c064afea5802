/*
 * Reads the one SQL token that starts at a given offset, by the quoting rules of SQLite or
 * PostgreSQL. readSqlToken() builds a short-lived Reader, whose token() picks a branch from the
 * first character, and from the second where one is not enough. The branch works out where the
 * token ends, and until() turns that end into a length. Nothing is kept between calls: the caller
 * moves on by the token's length, which is at least 1 for an offset inside the text, so a walk
 * over the tokens cannot stall.
 */
#include "db/SqlTokens.h"

namespace db {
namespace {

using sqlchars::isDigit;
using sqlchars::isNameChar;
using sqlchars::isSpace;
using sqlchars::isWordChar;
using sqlchars::isWordStart;

class Reader {
public:
    Reader(QStringView text, qsizetype start, SqlEngine engine)
        : m_text(text), m_start(start), m_engine(engine)
    {
    }

    // The most frequent kinds first: this runs for every character run of
    // every statement.
    SqlToken token() const
    {
        const char16_t c = at(m_start);
        // Characters beyond ASCII count as word starts, so the switch below meets only ASCII ones.
        if (isWordStart(c))
            return word();
        if (isSpace(c))
            return until(SqlTokenKind::Space, endOf(m_start, isSpace));
        if (isDigit(c))
            return number();
        // NUL when the text ends here, so a lone dash or slash at the end falls through to
        // punctuation.
        const char16_t next = at(m_start + 1);
        switch (c) {
            case u'-':
                return next == u'-' ? lineComment() : punctuation();
            case u'/':
                return next == u'*' ? blockComment() : punctuation();
            case u'\'':
                return quoted(SqlTokenKind::Text, u'\'');
            case u'"':
                return quoted(SqlTokenKind::QuotedName, u'"');
            case u':':
                // Both colons go into one token: in x::int the second one, read alone, would start
                // a parameter named int.
                if (next == u':')
                    return until(SqlTokenKind::Cast, m_start + 2);
                // A name character, not a word start, so :1 is a parameter too.
                if (isNameChar(next))
                    return until(SqlTokenKind::Parameter, endOf(m_start + 1, isNameChar));
                return punctuation();
            case u'$':
                return dollar();
            case u'`':
                return sqlite() ? quoted(SqlTokenKind::QuotedName, u'`') : punctuation();
            case u'[':
                return sqlite() ? bracketed() : punctuation();
            default:
                return punctuation();
        }
    }

private:
    bool sqlite() const { return m_engine == SqlEngine::Sqlite; }
    SqlToken punctuation() const { return until(SqlTokenKind::Punctuation, m_start + 1); }

    // Reading past the end gives NUL, which no character test here accepts, so callers may look
    // ahead without a bounds check. The index must not be negative.
    char16_t at(qsizetype i) const { return i < m_text.size() ? m_text[i].unicode() : u'\0'; }

    template <typename Predicate>
    qsizetype endOf(qsizetype from, Predicate belongs) const
    {
        while (from < m_text.size() && belongs(m_text[from].unicode()))
            ++from;
        return from;
    }

    SqlToken until(SqlTokenKind kind, qsizetype end, SqlDoubt doubt = SqlDoubt::None) const
    {
        return {m_start, end - m_start, kind, doubt};
    }

    // The index just past `closing` searched from `from`, or -1.
    qsizetype pastNext(QStringView closing, qsizetype from) const
    {
        const qsizetype found = m_text.indexOf(closing, from);
        return found < 0 ? -1 : found + closing.size();
    }

    // Takes pastNext()'s -1 as "runs to the end of the text". A token carries one doubt, so a more
    // specific one passed in wins over Unclosed.
    SqlToken unclosedOr(SqlTokenKind kind, qsizetype end, SqlDoubt doubt) const
    {
        if (end < 0)
            return until(kind, m_text.size(), doubt == SqlDoubt::None ? SqlDoubt::Unclosed : doubt);
        return until(kind, end, doubt);
    }

    // PostgreSQL ends a line comment at a carriage return too: the engines
    // part when one stands before the line feed, not at its side.
    SqlToken lineComment() const
    {
        const qsizetype body = m_start + 2;
        qsizetype feed = m_text.indexOf(u'\n', body);
        if (feed < 0)
            feed = m_text.size();
        qsizetype carriage = m_text.sliced(body, feed - body).indexOf(u'\r');
        if (carriage >= 0)
            carriage += body;
        // With a as the comment's only letter, a return at 3 and the feed at 4 raise no doubt (4 <
        // 4 fails); a return at 3 and the feed at 5 do.
        const SqlDoubt doubt =
            carriage >= 0 && carriage + 1 < feed ? SqlDoubt::CommentEnd : SqlDoubt::None;
        const bool endsAtReturn = m_engine == SqlEngine::PostgreSql && carriage >= 0;
        return until(SqlTokenKind::LineComment, endsAtReturn ? carriage : feed, doubt);
    }

    SqlToken blockComment() const
    {
        const qsizetype body = m_start + 2;
        // The search starts after the opener, so the opener's own star cannot serve as part of the
        // closer.
        const qsizetype firstEnd = pastNext(u"*/", body);
        const qsizetype bodyEnd = firstEnd < 0 ? m_text.size() : firstEnd - 2;
        const bool nested = m_text.sliced(body, bodyEnd - body).contains(u"/*");
        if (!nested)
            return unclosedOr(SqlTokenKind::BlockComment, firstEnd, SqlDoubt::None);
        if (sqlite())
            return unclosedOr(SqlTokenKind::BlockComment, firstEnd, SqlDoubt::NestedComment);
        int depth = 1;
        qsizetype i = body;
        while (depth > 0 && i + 1 < m_text.size()) {
            const QStringView pair = m_text.sliced(i, 2);
            if (pair == u"/*" || pair == u"*/") {
                depth += pair == u"/*" ? 1 : -1;
                // Both characters are used up, so the second cannot become the first of another
                // pair.
                i += 2;
            } else {
                ++i;
            }
        }
        return until(SqlTokenKind::BlockComment, depth > 0 ? m_text.size() : i,
                     SqlDoubt::NestedComment);
    }

    // A quote doubled inside stays inside; with `escapes`, so does any
    // character after a backslash.
    SqlToken quoted(SqlTokenKind kind, char16_t quote, qsizetype from = -1,
                    bool escapes = false) const
    {
        // Without `from` the text starts right after the opening quote at m_start; word() passes a
        // start of its own because its quote is the second character.
        qsizetype i = from < 0 ? m_start + 1 : from;
        const SqlDoubt doubt = escapes ? SqlDoubt::EscapeText : SqlDoubt::None;
        while (i < m_text.size()) {
            const char16_t c = at(i);
            // Tested before the quote, or an escaped quote would end the text.
            if (escapes && c == u'\\') {
                // This may step past the end when a backslash is the last character; the loop then
                // stops and the token's end is taken from the text's size, not from i.
                i += 2;
            } else if (c != quote) {
                ++i;
            } else if (at(i + 1) == quote) {
                // In 'a''b' the quotes at 2 and 3 are skipped together and the one at 5 closes,
                // giving a length of 6.
                i += 2;
            } else {
                return until(kind, i + 1, doubt);
            }
        }
        return unclosedOr(kind, -1, doubt);
    }

    // The first closing bracket ends the name; doubling it does not keep it inside.
    SqlToken bracketed() const
    {
        return unclosedOr(SqlTokenKind::QuotedName, pastNext(u"]", m_start + 1), SqlDoubt::None);
    }

    SqlToken dollar() const
    {
        // A digit after the sign, as in $1, rules out a tag, so the sign becomes a token of its
        // own and the digits are read as a number next.
        if (!sqlite() && !isDigit(at(m_start + 1))) {
            const qsizetype tagEnd = endOf(m_start + 1, isNameChar);
            if (at(tagEnd) == u'$') {
                // The delimiter includes both signs and the tag, which may be empty. A text opened
                // with $a$ therefore runs over $b$ and $$ until $a$ comes again.
                const QStringView delimiter = m_text.sliced(m_start, tagEnd + 1 - m_start);
                return unclosedOr(SqlTokenKind::Text, pastNext(delimiter, tagEnd + 1),
                                  SqlDoubt::DollarSign);
            }
        }
        return until(SqlTokenKind::Punctuation, m_start + 1, SqlDoubt::DollarSign);
    }

    SqlToken number() const
    {
        qsizetype end = endOf(m_start, isDigit);
        if (at(end) == u'.')
            end = endOf(end + 1, isDigit);
        const char16_t e = at(end);
        if (e == u'e' || e == u'E') {
            const qsizetype sign = at(end + 1) == u'+' || at(end + 1) == u'-' ? 1 : 0;
            // The exponent is taken only when a digit follows: 2e-3 is one number of length 4, but
            // 2e-x ends after the 2 and leaves the e to be read as a word.
            if (isDigit(at(end + 1 + sign)))
                end = endOf(end + 1 + sign, isDigit);
        }
        return until(SqlTokenKind::Number, end);
    }

    SqlToken word() const
    {
        const qsizetype end = endOf(m_start, isWordChar);
        // The word must be exactly one letter long, so a longer word ending in e before a quote
        // stays a plain word.
        const bool escapeMark =
            end == m_start + 1 && (at(m_start) == u'e' || at(m_start) == u'E') && at(end) == u'\'';
        if (!escapeMark)
            return until(SqlTokenKind::Word, end);
        // The scan starts after the quote, but the token still starts at the E.
        if (m_engine == SqlEngine::PostgreSql)
            return quoted(SqlTokenKind::Text, u'\'', end + 1, true);
        return until(SqlTokenKind::Word, end, SqlDoubt::EscapeText);
    }

    QStringView m_text;
    qsizetype m_start;
    SqlEngine m_engine;
};

}  // namespace

// sqlTokenAt() repeats the rules for words, white space and plain punctuation inline, so a change
// to them in Reader must be made there as well.
SqlToken readSqlToken(QStringView text, qsizetype offset, SqlEngine engine)
{
    return Reader(text, offset, engine).token();
}

}  // namespace db
