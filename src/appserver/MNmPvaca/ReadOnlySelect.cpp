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

// The statement's words (upper-cased keywords and unquoted identifiers) and
// the first reason it cannot be trusted as one statement.
struct Scan {
    QStringList words;
    QString problem;
};

Scan scan(QStringView text, db::SqlEngine engine)
{
    Scan result;
    bool ended = false;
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
    }
    return result;
}

bool contains(std::span<const QStringView> list, const QString& word)
{
    return std::any_of(list.begin(), list.end(), [&word](QStringView w) { return w == word; });
}

}  // namespace

QString readOnlySelectProblem(QStringView statement, db::SqlEngine engine)
{
    const Scan read = scan(statement, engine);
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
