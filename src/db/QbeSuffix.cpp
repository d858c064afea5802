/*
 * Writes the condition suffix of a statement and reads it back under a strict grammar.
 * buildQbeSuffix and Parser are two halves of one format: a change to the text that one writes
 * must be matched in what the other accepts. Reading starts in checkQbeCommandText, which removes
 * the base statement, and goes on through Parser, which pulls tokens one at a time from Tokenizer.
 * The first departure from the grammar ends the reading with an exception from refuse, so no
 * partial list of terms is returned. Parameter values do not pass through the suffix, only their
 * numbered names.
 */
#include "db/QbeSuffix.h"

#include <cstdint>
#include <utility>

#include "rtl/Exception.h"

namespace db {

namespace {

// Must name the same character as kQbeLikeEscape; otherwise the ESCAPE clause would not match the
// escapes that qbeLikePattern writes.
constexpr QStringView kEscapeLiteral = u"'!'";

// Plain ASCII ranges, so accented letters are refused in names.
bool isNameStart(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
}

bool isNameChar(QChar c)
{
    return isNameStart(c) || (c >= u'0' && c <= u'9');
}

bool isPlainName(const QString& name)
{
    if (name.isEmpty() || !isNameStart(name.front()))
        return false;
    for (QChar c : name) {
        if (!isNameChar(c))
            return false;
    }
    return true;
}

// Being noreturn, it lets functions such as column() and comparison() end in a refusal without
// returning a value.
[[noreturn]] void refuse(const QString& detail)
{
    throw rtl::EDatabaseError(QStringLiteral("Condición de consulta no válida: %1").arg(detail));
}

// Keywords have no kind of their own: AND, BETWEEN, LIKE and ESCAPE arrive as Name, and the parser
// tells them from columns by where they stand.
enum class TokenKind : std::uint8_t { Name, Param, Open, Close, Comparison, Escape, End };

struct Token {
    TokenKind kind = TokenKind::End;
    QString text;
    qsizetype position = 0;  // from 1, for messages
};

// Splits a suffix into the only tokens its grammar knows; any other
// character (quotes, ";", "-", "/", digits outside names...) is refused here.
class Tokenizer {
public:
    // Keeps a reference, so the text must outlive the tokenizer.
    explicit Tokenizer(const QString& text) : m_text(text) {}

    Token next()
    {
        while (m_pos < m_text.size() && isBlank(m_text[m_pos]))
            ++m_pos;
        Token token;
        token.position = m_pos + 1;
        // At the end of the text the default kind, End, is returned, and again on each later call.
        if (m_pos >= m_text.size())
            return token;
        const QChar c = m_text[m_pos];
        if (isNameStart(c))
            return take(token, TokenKind::Name, nameLength(m_pos));
        // The colon stays in the token, so ":QBE1" is taken as five characters. A colon with no
        // name start after it falls through to the refusal.
        if (c == u':' && m_pos + 1 < m_text.size() && isNameStart(m_text[m_pos + 1]))
            return take(token, TokenKind::Param, 1 + nameLength(m_pos + 1));
        if (c == u'(')
            return take(token, TokenKind::Open, 1);
        if (c == u')')
            return take(token, TokenKind::Close, 1);
        // The quoted escape is matched as a whole; a quote in any other combination is refused.
        if (QStringView(m_text).mid(m_pos).startsWith(kEscapeLiteral))
            return take(token, TokenKind::Escape, kEscapeLiteral.size());
        if (const std::optional<QbeOperator> op = comparisonAt(QStringView(m_text).mid(m_pos)))
            return take(token, TokenKind::Comparison, qbeOperatorText(*op).size());
        refuse(QStringLiteral("carácter no permitido '%1' en la posición %2")
                   .arg(c)
                   .arg(token.position));
    }

private:
    static bool isBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

    qsizetype nameLength(qsizetype from) const
    {
        qsizetype end = from;
        while (end < m_text.size() && isNameChar(m_text[end]))
            ++end;
        return end - from;
    }

    // Moves past the token as it cuts it, so the following next() starts right after it. The
    // explicit move is there because the token is a reference parameter.
    Token take(Token& token, TokenKind kind, qsizetype length)
    {
        token.kind = kind;
        token.text = m_text.mid(m_pos, length);
        m_pos += length;
        return std::move(token);
    }

    const QString& m_text;
    qsizetype m_pos = 0;
};

class Parser {
public:
    // Reads the first token at once, so that m_token always holds the next one to be judged. A
    // forbidden first character therefore raises from the constructor.
    Parser(const QString& suffix, const QStringList& columns) : m_tokens(suffix), m_columns(columns)
    {
        advance();
    }

    // An empty or blank suffix gives no terms. Otherwise each round must consume one whole "AND (
    // term )".
    QList<QbeTerm> terms()
    {
        QList<QbeTerm> result;
        while (m_token.kind != TokenKind::End) {
            expectKeyword(u"AND");
            expect(TokenKind::Open, QStringLiteral("'('"));
            result << term();
            expect(TokenKind::Close, QStringLiteral("')'"));
        }
        return result;
    }

private:
    QbeTerm term()
    {
        QbeTerm term;
        term.column = column();
        if (isKeyword(u"BETWEEN")) {
            advance();
            term.op = QbeOperator::Between;
            param();
            // This AND belongs to BETWEEN and is consumed here, so terms() meets only the ANDs
            // that open a condition.
            expectKeyword(u"AND");
            param();
        } else if (isKeyword(u"LIKE")) {
            advance();
            term.op = QbeOperator::Contains;
            param();
            expectKeyword(u"ESCAPE");
            expect(TokenKind::Escape, kEscapeLiteral.toString());
        } else {
            term.op = comparison();
            param();
        }
        return term;
    }

    QString column()
    {
        if (m_token.kind != TokenKind::Name)
            expected(QStringLiteral("una columna"));
        // Answers the spelling of the allowed list, not that of the text, which buildQbeSuffix
        // upper-cases. The name belongs to the list, so advancing does not disturb it.
        for (const QString& name : m_columns) {
            if (name.compare(m_token.text, Qt::CaseInsensitive) == 0) {
                advance();
                return name;
            }
        }
        refuse(QStringLiteral("columna desconocida %1 en la posición %2")
                   .arg(m_token.text)
                   .arg(m_token.position));
    }

    QbeOperator comparison()
    {
        if (m_token.kind == TokenKind::Comparison) {
            // The token was cut by this same function, so there is always an operator to
            // dereference.
            const QbeOperator op = *comparisonAt(m_token.text);
            advance();
            return op;
        }
        expected(QStringLiteral("un operador de comparación"));
    }

    void param()
    {
        // The count runs over the whole suffix, not per term: after ":QBE1" only ":QBE2" is
        // accepted, so a parameter can be neither repeated nor skipped.
        const QString name = qbeParamName(++m_params);
        if (m_token.kind != TokenKind::Param ||
            m_token.text.mid(1).compare(name, Qt::CaseInsensitive) != 0) {
            expected(u':' + name);
        }
        advance();
    }

    bool isKeyword(QStringView keyword) const
    {
        return m_token.kind == TokenKind::Name &&
               m_token.text.compare(keyword, Qt::CaseInsensitive) == 0;
    }

    void expectKeyword(QStringView keyword)
    {
        if (!isKeyword(keyword))
            expected(keyword.toString());
        advance();
    }

    void expect(TokenKind kind, const QString& what)
    {
        if (m_token.kind != kind)
            expected(what);
        advance();
    }

    [[noreturn]] void expected(const QString& what) const
    {
        // An End token has no text to quote, so the message names the end instead.
        const QString found = m_token.kind == TokenKind::End ? QStringLiteral("el final del texto")
                                                             : u'\'' + m_token.text + u'\'';
        refuse(QStringLiteral("se esperaba %1 en la posición %2 y se encontró %3")
                   .arg(what)
                   .arg(m_token.position)
                   .arg(found));
    }

    void advance() { m_token = m_tokens.next(); }

    Tokenizer m_tokens;
    const QStringList& m_columns;
    Token m_token;
    int m_params = 0;
};

}  // namespace

QString qbeParamName(int n)
{
    return kQbeParamPrefix.toString() + QString::number(n);
}

// The parser's param() calls, the text built for each operator and the values bound in Qbe.cpp all
// have to agree with this count.
int qbeParamCount(QbeOperator op)
{
    return op == QbeOperator::Between ? 2 : 1;
}

QStringList qbeParamNames(const QList<QbeTerm>& terms)
{
    QStringList names;
    for (const QbeTerm& term : terms) {
        // The list's own size supplies the number: Equal then Between gives QBE1, then QBE2 and
        // QBE3.
        for (int i = 0; i < qbeParamCount(term.op); ++i)
            names << qbeParamName(static_cast<int>(names.size()) + 1);
    }
    return names;
}

QString buildQbeSuffix(const QList<QbeTerm>& terms)
{
    QString suffix;
    int n = 0;
    // Captures the counter by reference, so that numbering continues from one term to the next, as
    // Parser::param() expects.
    const auto param = [&n] { return u':' + qbeParamName(++n); };
    for (const QbeTerm& term : terms) {
        // The column is the one part of the suffix that comes from outside this function as text,
        // so it is tested before being joined in; "COD EMPL" is refused for its blank.
        if (!isPlainName(term.column))
            refuse(QStringLiteral("'%1' no es un nombre de columna").arg(term.column));
        QString condition = term.column.toUpper();
        switch (term.op) {
            case QbeOperator::Between:
                // Two statements rather than one expression, because the order in which two
                // param() calls within one would run is not fixed, and the low bound must get the
                // lower number.
                condition += QStringLiteral(" BETWEEN ") + param();
                condition += QStringLiteral(" AND ") + param();
                break;
            case QbeOperator::BeginsWith:
            case QbeOperator::Contains:
                condition += QStringLiteral(" LIKE ") + param() + QStringLiteral(" ESCAPE ") +
                             kEscapeLiteral.toString();
                break;
            default:
                condition += u' ' + qbeOperatorText(term.op) + u' ' + param();
                break;
        }
        // A finished line reads "  AND (COD_EMPL = :QBE1)" plus CR LF; the tokenizer skips the
        // indent and the line break as blanks.
        suffix += QStringLiteral("  AND (") + condition + QStringLiteral(")\r\n");
    }
    return suffix;
}

QString qbeLikePattern(const QString& value, QbeOperator op)
{
    Q_ASSERT(op == QbeOperator::BeginsWith || op == QbeOperator::Contains);
    QString escaped;
    escaped.reserve(value.size() + 2);
    // Escaping comes before the outer wildcards are added, so those keep their meaning: "5%_a!"
    // under Contains becomes "%5!%!_a!!%".
    for (QChar c : value) {
        if (c == u'%' || c == u'_' || c == QChar(kQbeLikeEscape))
            escaped += QChar(kQbeLikeEscape);
        escaped += c;
    }
    escaped += u'%';
    if (op == QbeOperator::Contains)
        escaped.prepend(u'%');
    return escaped;
}

QList<QbeTerm> parseQbeSuffix(const QString& suffix, const QStringList& columns)
{
    // The temporary parser refers to both arguments only during this expression; the terms
    // returned hold their own strings.
    return Parser(suffix, columns).terms();
}

QList<QbeTerm> checkQbeCommandText(const QString& commandText, const QString& baseText,
                                   const QStringList& columns)
{
    // The comparison is exact, letter case and blanks included.
    if (!commandText.startsWith(baseText))
        refuse(QStringLiteral("la sentencia no empieza con la sentencia del proveedor"));
    // Positions in later messages therefore count from the end of the base, not from the start of
    // the statement.
    return parseQbeSuffix(commandText.mid(baseText.size()), columns);
}

}  // namespace db
