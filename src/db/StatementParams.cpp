#include "db/StatementParams.h"

namespace db {

namespace {

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// Index just past a quoted section opened at `start` (a doubled quote stays
// inside); the end of the text when it is not closed.
qsizetype skipQuoted(const QString& text, qsizetype start)
{
    const QChar quote = text[start];
    qsizetype i = start + 1;
    while (i < text.size()) {
        if (text[i] == quote) {
            if (i + 1 < text.size() && text[i + 1] == quote) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return i;
}

qsizetype skipComment(const QString& text, qsizetype start)
{
    if (text[start + 1] == u'-') {
        const qsizetype end = text.indexOf(u'\n', start);
        return end < 0 ? text.size() : end + 1;
    }
    const qsizetype end = text.indexOf(QStringLiteral("*/"), start + 2);
    return end < 0 ? text.size() : end + 2;
}

}  // namespace

QStringList StatementParamNames(const QString& text)
{
    QStringList names;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        const QChar nextChar = i + 1 < text.size() ? text[i + 1] : QChar();
        if (c == u'\'' || c == u'"') {
            i = skipQuoted(text, i);
        } else if ((c == u'-' && nextChar == u'-') || (c == u'/' && nextChar == u'*')) {
            i = skipComment(text, i);
        } else if (c == u':' && nextChar == u':') {
            i += 2;
        } else if (c == u':' && isNameChar(nextChar)) {
            qsizetype end = i + 1;
            while (end < text.size() && isNameChar(text[end]))
                ++end;
            const QString name = text.mid(i + 1, end - i - 1);
            if (!names.contains(name, Qt::CaseInsensitive))
                names.append(name);
            i = end;
        } else {
            ++i;
        }
    }
    return names;
}

}  // namespace db
