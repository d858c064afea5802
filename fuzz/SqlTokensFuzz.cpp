// The SQL token scanner over any text and both engines: the tokens follow
// one another with nothing between them and nothing left over, so joining
// them gives the text back; none is empty, and a doubt is only ever set on
// the kinds of token that can carry one; and each is the token the one full
// reader reads at its place, however the scan read it.

#include "FuzzSupport.h"
#include "db/SqlTokens.h"

namespace {

bool canDoubt(const db::SqlToken& token)
{
    using db::SqlTokenKind;
    switch (token.doubt) {
        case db::SqlDoubt::None:
            return true;
        case db::SqlDoubt::Unclosed:
            return token.kind == SqlTokenKind::Text || token.kind == SqlTokenKind::QuotedName ||
                   token.kind == SqlTokenKind::BlockComment;
        case db::SqlDoubt::NestedComment:
            return token.kind == SqlTokenKind::BlockComment;
        case db::SqlDoubt::EscapeText:
            return token.kind == SqlTokenKind::Text || token.kind == SqlTokenKind::Word;
        case db::SqlDoubt::DollarSign:
            return token.kind == SqlTokenKind::Text || token.kind == SqlTokenKind::Punctuation;
        case db::SqlDoubt::CommentEnd:
            return token.kind == SqlTokenKind::LineComment;
    }
    return false;
}

void checkTokens(const QString& text, db::SqlEngine engine)
{
    QString joined;
    joined.reserve(text.size());
    qsizetype next = 0;
    for (const db::SqlToken& token : db::SqlTokens(text, engine)) {
        fuzz::check(token.offset == next && token.length > 0, "tokens do not follow each other",
                    text);
        fuzz::check(token.end() <= text.size(), "a token runs past the text", text);
        fuzz::check(canDoubt(token), "a doubt on a kind of token that cannot have it", text);
        fuzz::check(token == db::readSqlToken(text, token.offset, engine),
                    "the inline reading of a token differs from the reader's", text);
        joined += token.in(text);
        next = token.end();
    }
    fuzz::check(joined == text, "the tokens do not join back into the text", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = fuzz::utf8(data, size);
    checkTokens(text, db::SqlEngine::Sqlite);
    checkTokens(text, db::SqlEngine::PostgreSql);
    return 0;
}
