#include "module/DIzArudo/FreeParameters.h"

namespace DIzArudo {

namespace {

constexpr QChar kBlank = u' ';
constexpr QChar kQuote = u'"';

bool isTrimmed(QChar c)
{
    return c.unicode() <= 0x20;
}

bool beginsWithAnd(const QString& entry)
{
    return entry.toUpper().startsWith(QStringLiteral("AND"));
}

// Takes one entry off the front of `rest` (whose trimmed text is not empty),
// appends it to `entries`, and leaves in `rest` what follows it.
void takeEntry(QString& rest, QStringList& entries)
{
    QString token;
    for (qsizetype i = 0;; ++i) {
        if (i >= rest.size()) {
            // Only reachable through characters that trimming drops; the
            // token then holds every character of the text.
            entries.append(TrimBlanksAndControls(token));
            rest.clear();
            return;
        }
        const QChar c = rest.at(i);
        if (c != kBlank && c != kQuote)
            token.append(c);
        if (c == kBlank || TrimBlanksAndControls(token) == TrimBlanksAndControls(rest)) {
            entries.append(TrimBlanksAndControls(token));
            const qsizetype at = rest.indexOf(token);
            if (!token.isEmpty() && at >= 0)
                rest.remove(at, token.size());
            rest = TrimBlanksAndControls(rest);
            return;
        }
        if (c == kQuote) {
            rest.remove(0, 1);
            const qsizetype closing = rest.indexOf(kQuote);
            if (closing < 0) {
                entries.append(QString());
                return;
            }
            entries.append(TrimBlanksAndControls(rest.left(closing)));
            rest = TrimBlanksAndControls(rest.mid(closing + 1));
            return;
        }
    }
}

}  // namespace

QString TrimBlanksAndControls(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimmed(text.at(begin)))
        ++begin;
    while (end > begin && isTrimmed(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

FreeParameters SplitFreeParameters(const QString& text)
{
    FreeParameters result;
    QString rest = text;
    while (!TrimBlanksAndControls(rest).isEmpty())
        takeEntry(rest, result.entries);

    // Walking backwards leaves the first "AND" entry as the condition.
    for (qsizetype i = result.entries.size() - 1; i >= 0; --i) {
        if (beginsWithAnd(result.entries.at(i)))
            result.condition = result.entries.takeAt(i);
    }
    return result;
}

}  // namespace DIzArudo
