#include "appserver/MNmPvaca/ReadOnlySelect.h"

#include <QStringList>

#include <algorithm>
#include <span>

#include "rtl/Exception.h"

namespace appserver {
namespace {

// Words that make a statement write, define, lock or reach outside the query.
constexpr QStringView kForbidden[] = {
    u"INSERT", u"UPDATE", u"DELETE",   u"MERGE",      u"UPSERT", u"INTO", u"CREATE",
    u"DROP",   u"ALTER",  u"TRUNCATE", u"GRANT",      u"REVOKE", u"COPY", u"ATTACH",
    u"DETACH", u"PRAGMA", u"VACUUM",   u"REINDEX",    u"LOCK",   u"CALL", u"EXECUTE",
    u"NOTIFY", u"LISTEN", u"PREPARE",  u"DEALLOCATE",
};
// What may follow FOR in a row-locking clause (FOR UPDATE, FOR SHARE, FOR NO
// KEY UPDATE, FOR KEY SHARE).
constexpr QStringView kLockClause[] = {u"UPDATE", u"SHARE", u"NO", u"KEY"};
// What may stand before a parenthesis in a plain SELECT: the keywords of a
// query that open a list or a subquery, and built-in functions that read
// their arguments and nothing else. A word missing here only costs the
// statement its transaction-free run.
constexpr QStringView kPlainBeforeParenthesis[] = {
    u"SELECT", u"FROM",     u"WHERE",    u"AND",       u"OR",     u"NOT",       u"IN",
    u"EXISTS", u"ANY",      u"ALL",      u"SOME",      u"ON",     u"USING",     u"AS",
    u"JOIN",   u"BY",       u"HAVING",   u"WHEN",      u"THEN",   u"ELSE",      u"CASE",
    u"LIKE",   u"BETWEEN",  u"IS",       u"UNION",     u"EXCEPT", u"INTERSECT", u"WITH",
    u"OVER",   u"FILTER",   u"DISTINCT", u"COUNT",     u"SUM",    u"MIN",       u"MAX",
    u"AVG",    u"COALESCE", u"NULLIF",   u"ABS",       u"ROUND",  u"UPPER",     u"LOWER",
    u"TRIM",   u"LENGTH",   u"SUBSTR",   u"SUBSTRING", u"CAST",
};

// Why the engines, or one engine under its settings, could read a token
// differently from the check.
QString doubtProblem(const db::SqlToken& token)
{
    using db::SqlDoubt;
    switch (token.doubt) {
        case SqlDoubt::None:
            break;
        case SqlDoubt::Unclosed:
            return token.kind == db::SqlTokenKind::BlockComment
                       ? QStringLiteral("tiene un comentario sin cerrar")
                       : QStringLiteral("tiene un texto entre comillas sin cerrar");
        case SqlDoubt::NestedComment:
            return QStringLiteral("tiene un comentario anidado");
        case SqlDoubt::EscapeText:
            return QStringLiteral("los textos con escapes (E'...') no se admiten");
        case SqlDoubt::DollarSign:
            return QStringLiteral("el carácter $ no se admite fuera de un texto");
        case SqlDoubt::CommentEnd:
            return QStringLiteral("tiene un comentario -- cortado por un retorno de carro");
    }
    return {};
}

bool isComment(const db::SqlToken& token)
{
    return token.kind == db::SqlTokenKind::LineComment ||
           token.kind == db::SqlTokenKind::BlockComment;
}

// The statement's words (upper-cased keywords and unquoted identifiers),
// the name before each opening parenthesis that follows one (the word, or
// nothing for a quoted or schema-qualified name, which may be any
// function), and
// the first reason it cannot be trusted as one statement.
struct Scan {
    QStringList words;
    QStringList beforeParentheses;
    QString problem;
};

Scan scan(QStringView text, db::SqlEngine engine)
{
    Scan result;
    bool ended = false;
    db::SqlToken previous;
    db::SqlToken beforePrevious;
    for (const db::SqlToken& token : db::SqlTokens(text, engine)) {
        const QStringView part = token.in(text);
        if (token.kind == db::SqlTokenKind::Space ||
            (isComment(token) && token.doubt == db::SqlDoubt::None))
            continue;
        if (part == u";") {
            ended = true;
            continue;
        }
        result.problem = ended && !isComment(token)
                             ? QStringLiteral("contiene más de una sentencia")
                             : doubtProblem(token);
        if (!result.problem.isEmpty())
            return result;
        if (token.kind == db::SqlTokenKind::Word)
            result.words << part.toString().toUpper();
        if (part == u"(" && (previous.kind == db::SqlTokenKind::Word ||
                             previous.kind == db::SqlTokenKind::QuotedName)) {
            const bool plainName =
                previous.kind == db::SqlTokenKind::Word && beforePrevious.in(text) != u".";
            result.beforeParentheses
                << (plainName ? previous.in(text).toString().toUpper() : QString());
        }
        beforePrevious = previous;
        previous = token;
    }
    return result;
}

bool contains(std::span<const QStringView> list, const QString& word)
{
    return std::any_of(list.begin(), list.end(), [&word](QStringView w) { return w == word; });
}

QString problemOf(const Scan& read)
{
    if (!read.problem.isEmpty())
        return read.problem;
    const QStringList& words = read.words;
    if (words.isEmpty())
        return QStringLiteral("está vacía");
    const QString& first = words.front();
    if (first != u"SELECT" && first != u"WITH")
        return QStringLiteral("empieza con %1 y no con SELECT").arg(first);
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString& word = words[i];
        if (contains(kForbidden, word))
            return QStringLiteral("contiene %1").arg(word);
        if (word == u"FOR" && i + 1 < words.size() && contains(kLockClause, words[i + 1]))
            return QStringLiteral("bloquea filas (FOR %1)").arg(words[i + 1]);
    }
    return {};
}

}  // namespace

QString readOnlySelectProblem(QStringView statement, db::SqlEngine engine)
{
    return problemOf(scan(statement, engine));
}

bool isPlainSelect(QStringView statement, db::SqlEngine engine)
{
    const Scan read = scan(statement, engine);
    return problemOf(read).isEmpty() &&
           std::all_of(read.beforeParentheses.begin(), read.beforeParentheses.end(),
                       [](const QString& word) { return contains(kPlainBeforeParenthesis, word); });
}

void checkReadOnlySelect(QStringView statement, db::SqlEngine engine, QStringView provider)
{
    const QString problem = readOnlySelectProblem(statement, engine);
    if (!problem.isEmpty()) {
        throw rtl::EDatabaseError(
            QStringLiteral("La sentencia del proveedor %1 debe ser una sola consulta SELECT de "
                           "sólo lectura: %2.")
                .arg(provider, problem));
    }
}

}  // namespace appserver
