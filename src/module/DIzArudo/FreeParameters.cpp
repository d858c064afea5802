#include "module/DIzArudo/FreeParameters.h"

#include "rtl/Trim.h"

namespace DIzArudo {

namespace {

constexpr QChar kBlank = u' ';
constexpr QChar kQuote = u'"';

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
            entries.append(rtl::Trim(token));
            rest.clear();
            return;
        }
        const QChar c = rest.at(i);
        if (c != kBlank && c != kQuote)
            token.append(c);
        if (c == kBlank || rtl::Trim(token) == rtl::Trim(rest)) {
            entries.append(rtl::Trim(token));
            const qsizetype at = rest.indexOf(token);
            if (!token.isEmpty() && at >= 0)
                rest.remove(at, token.size());
            rest = rtl::Trim(rest);
            return;
        }
        if (c == kQuote) {
            rest.remove(0, 1);
            const qsizetype closing = rest.indexOf(kQuote);
            if (closing < 0) {
                entries.append(QString());
                return;
            }
            entries.append(rtl::Trim(rest.left(closing)));
            rest = rtl::Trim(rest.mid(closing + 1));
            return;
        }
    }
}

}  // namespace

FreeParameters SplitFreeParameters(const QString& text)
{
    FreeParameters result;
    QString rest = text;
    while (!rtl::Trim(rest).isEmpty())
        takeEntry(rest, result.entries);

    // Walking backwards leaves the first "AND" entry as the condition.
    for (qsizetype i = result.entries.size() - 1; i >= 0; --i) {
        if (beginsWithAnd(result.entries.at(i)))
            result.condition = result.entries.takeAt(i);
    }
    return result;
}

}  // namespace DIzArudo
