/*
 * Turns a memo's text into styled runs in three passes: tokenize cuts it into literals and
 * recognised tags, pairTags marks which opening and closing tags belong together, and parseMarkup
 * walks the tokens keeping a count of open pairs per style. Pairing has to finish before that
 * walk, because whether an opening tag takes effect depends on a closing tag further on.
 * RunBuilder collects the result and joins neighbours of equal style; plainRichText uses it
 * directly, without looking for tags.
 */
#include "report/Markup.h"

#include <array>
#include <optional>
#include <vector>

namespace report {

namespace {

// The first three values index parseMarkup's depth array, so Break has to stay after them.
enum class TagKind : std::uint8_t { Bold, Italic, Underline, Break };

struct TagName {
    QStringView name;
    TagKind kind;
};

constexpr std::array kTagNames{TagName{u"b", TagKind::Bold}, TagName{u"i", TagKind::Italic},
                               TagName{u"u", TagKind::Underline}, TagName{u"br", TagKind::Break}};

TextStyle styleOf(TagKind kind)
{
    switch (kind) {
        case TagKind::Bold:
            return TextStyle::Bold;
        case TagKind::Italic:
            return TextStyle::Italic;
        default:
            return TextStyle::Underline;
    }
}

// A piece of the source: literal text, or a tag the parser recognised.
struct Token {
    QString text;  // the source characters, printed when the tag stays unpaired
    std::optional<TagKind> tag;
    bool closing = false;
    bool paired = false;
};

// A recognised tag starting at `from` ("<" there), as its length; 0 when none.
qsizetype tagAt(QStringView text, qsizetype from, Token& token)
{
    qsizetype at = from + 1;
    const bool closing = at < text.size() && text[at] == u'/';
    if (closing) {
        ++at;
    }
    for (const TagName& candidate : kTagNames) {
        const qsizetype end = at + candidate.name.size();
        // The length is checked first because sliced() must not run past the end. For "<br>" the
        // candidate "b" matches here but fails at the ">" test below, and the loop goes on to
        // "br".
        if (end > text.size() ||
            text.sliced(at, candidate.name.size()).compare(candidate.name, Qt::CaseInsensitive) !=
                0) {
            continue;
        }
        qsizetype close = end;
        const bool isBreak = candidate.kind == TagKind::Break;
        if (isBreak && !closing) {
            while (close < text.size() && text[close] == u' ') {
                ++close;
            }
            if (close < text.size() && text[close] == u'/') {
                ++close;
            }
        }
        // The token is written only on success. "</br>" is not taken as a tag and stays text, as
        // does "<b >", since spaces are accepted for the break alone.
        if (close < text.size() && text[close] == u'>' && !(isBreak && closing)) {
            token.tag = candidate.kind;
            token.closing = closing;
            return close + 1 - from;
        }
    }
    return 0;
}

std::vector<Token> tokenize(QStringView text)
{
    std::vector<Token> tokens;
    QString literal;
    qsizetype i = 0;
    while (i < text.size()) {
        Token tag;
        const qsizetype length = text[i] == u'<' ? tagAt(text, i, tag) : 0;
        if (length == 0) {
            literal += text[i++];
            continue;
        }
        if (!literal.isEmpty()) {
            tokens.push_back({std::move(literal)});
            literal.clear();
        }
        tag.text = text.sliced(i, length).toString();
        tokens.push_back(std::move(tag));
        i += length;
    }
    if (!literal.isEmpty()) {
        tokens.push_back({std::move(literal)});
    }
    return tokens;
}

void pairTags(std::vector<Token>& tokens)
{
    // Closing tags are taken left to right, each searching backwards from itself. In
    // "<b>x<b>y</b>" the second "<b>" is taken and the first remains text; in "<b><i></b></i>"
    // both pairs form, as tags of another kind are passed over.
    for (std::size_t close = 0; close < tokens.size(); ++close) {
        Token& closing = tokens[close];
        if (!closing.tag || !closing.closing) {
            continue;
        }
        for (std::size_t open = close; open-- > 0;) {
            Token& opening = tokens[open];
            if (opening.tag == closing.tag && !opening.closing && !opening.paired) {
                opening.paired = closing.paired = true;
                break;
            }
        }
    }
}

class RunBuilder {
public:
    void add(const QString& text, TextStyles styles)
    {
        if (text.isEmpty()) {
            return;
        }
        // Merging keeps neighbouring runs different in style: an unpaired "<b>" inside plain text
        // ends up in one run with the text around it.
        if (!m_text.runs.isEmpty() && m_text.runs.last().styles == styles) {
            m_text.runs.last().text += text;
        } else {
            m_text.runs.append({text, styles});
        }
    }
    RichText take() { return std::move(m_text); }

private:
    RichText m_text;
};

QString withLineSeparators(QString text)
{
    // CR LF goes first; otherwise each pair would become two breaks.
    text.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    text.replace(u'\r', QChar::LineSeparator);
    text.replace(u'\n', QChar::LineSeparator);
    return text;
}

}  // namespace

QString RichText::plainText() const
{
    QString text;
    for (const StyledRun& run : runs) {
        text += run.text;
    }
    return text;
}

RichText plainRichText(const QString& text)
{
    RunBuilder builder;
    builder.add(withLineSeparators(text), {});
    return builder.take();
}

RichText parseMarkup(const QString& text)
{
    std::vector<Token> tokens = tokenize(text);
    pairTags(tokens);
    std::array<int, 3> depth{};  // open pairs per style
    RunBuilder builder;
    for (const Token& token : tokens) {
        TextStyles styles;
        for (TagKind kind : {TagKind::Bold, TagKind::Italic, TagKind::Underline}) {
            styles.setFlag(styleOf(kind), depth[static_cast<std::size_t>(kind)] > 0);
        }
        if (token.tag == TagKind::Break && !token.closing) {
            builder.add(QString(QChar::LineSeparator), styles);
        } else if (token.tag && token.paired) {
            // A count rather than a switch: in "<b><b>x</b>y</b>" it runs 1, 2, 1, 0, so y is
            // still bold. An opening tag precedes its partner, so the count does not go below
            // zero.
            depth[static_cast<std::size_t>(*token.tag)] += token.closing ? -1 : 1;
        } else {
            builder.add(withLineSeparators(token.text), styles);
        }
    }
    return builder.take();
}

}  // namespace report
