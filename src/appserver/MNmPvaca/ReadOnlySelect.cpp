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

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// The statement's words (upper-cased keywords and identifiers, outside quotes
// and comments) and the first reason it cannot be trusted as one statement.
struct Scan {
    QStringList words;
    QString problem;
};

class Scanner {
public:
    explicit Scanner(QStringView text) : m_text(text) {}

    Scan run()
    {
        while (m_problem.isEmpty() && m_pos < m_text.size())
            step();
        return {m_words, m_problem};
    }

private:
    QChar at(qsizetype i) const { return i < m_text.size() ? m_text[i] : QChar(); }

    void step()
    {
        const QChar c = m_text[m_pos];
        if (c.isSpace()) {
            ++m_pos;
        } else if (c == u'-' && at(m_pos + 1) == u'-') {
            const qsizetype end = m_text.indexOf(u'\n', m_pos);
            m_pos = end < 0 ? m_text.size() : end + 1;
        } else if (c == u'/' && at(m_pos + 1) == u'*') {
            blockComment();
        } else if (c == u'\'' || c == u'"') {
            quoted(c);
        } else if (c == u';') {
            m_ended = true;
            ++m_pos;
        } else if (m_ended) {
            m_problem = QStringLiteral("contiene más de una sentencia");
        } else if (c == u'$') {
            m_problem = QStringLiteral("el carácter $ no se admite fuera de un texto");
        } else if (isWordChar(c)) {
            word();
        } else {
            ++m_pos;
        }
    }

    void blockComment()
    {
        const qsizetype end = m_text.indexOf(u"*/", m_pos + 2);
        if (end < 0) {
            m_problem = QStringLiteral("tiene un comentario sin cerrar");
            return;
        }
        // PostgreSQL nests block comments and SQLite does not.
        if (m_text.sliced(m_pos + 2, end - m_pos - 2).contains(u"/*")) {
            m_problem = QStringLiteral("tiene un comentario anidado");
            return;
        }
        m_pos = end + 2;
    }

    void quoted(QChar quote)
    {
        if (m_ended) {
            m_problem = QStringLiteral("contiene más de una sentencia");
            return;
        }
        for (qsizetype i = m_pos + 1; i < m_text.size(); ++i) {
            if (m_text[i] == quote) {
                if (at(i + 1) != quote) {
                    m_pos = i + 1;
                    return;
                }
                ++i;
            }
        }
        m_problem = QStringLiteral("tiene un texto entre comillas sin cerrar");
    }

    void word()
    {
        qsizetype end = m_pos;
        while (end < m_text.size() && isWordChar(m_text[end]))
            ++end;
        const QString found = m_text.sliced(m_pos, end - m_pos).toString().toUpper();
        m_pos = end;
        // PostgreSQL reads backslash escapes in E'...' and SQLite does not.
        if (found == u"E" && at(m_pos) == u'\'') {
            m_problem = QStringLiteral("los textos con escapes (E'...') no se admiten");
            return;
        }
        m_words << found;
    }

    QStringView m_text;
    qsizetype m_pos = 0;
    bool m_ended = false;
    QStringList m_words;
    QString m_problem;
};

bool contains(std::span<const QStringView> list, const QString& word)
{
    return std::any_of(list.begin(), list.end(), [&word](QStringView w) { return w == word; });
}

}  // namespace

QString readOnlySelectProblem(QStringView statement)
{
    const Scan scan = Scanner(statement).run();
    if (!scan.problem.isEmpty())
        return scan.problem;
    if (scan.words.isEmpty())
        return QStringLiteral("está vacía");
    const QString& first = scan.words.front();
    if (first != u"SELECT" && first != u"WITH")
        return QStringLiteral("empieza con %1 y no con SELECT").arg(first);
    for (qsizetype i = 0; i < scan.words.size(); ++i) {
        const QString& word = scan.words[i];
        if (contains(kForbidden, word))
            return QStringLiteral("contiene %1").arg(word);
        if (word == u"FOR" && i + 1 < scan.words.size() && contains(kLockClause, scan.words[i + 1]))
            return QStringLiteral("bloquea filas (FOR %1)").arg(scan.words[i + 1]);
    }
    return {};
}

void checkReadOnlySelect(QStringView statement, QStringView provider)
{
    const QString problem = readOnlySelectProblem(statement);
    if (!problem.isEmpty()) {
        throw rtl::EDatabaseError(
            QStringLiteral("La sentencia del proveedor %1 debe ser una sola consulta SELECT de "
                           "sólo lectura: %2.")
                .arg(provider, problem));
    }
}

}  // namespace appserver
