#include "appserver/MNmPvaca/ComparedNumbers.h"

#include <optional>
#include <vector>

namespace appserver {
namespace {

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

bool isComparisonChar(QChar c)
{
    return c == u'=' || c == u'<' || c == u'>' || c == u'!';
}

bool isComparison(QStringView op)
{
    return op == u"=" || op == u"==" || op == u"<>" || op == u"!=" || op == u"<" || op == u">" ||
           op == u"<=" || op == u">=";
}

class Lifter {
public:
    explicit Lifter(const QString& text) : m_statement(text), m_text(text) {}

    ComparedNumbers run()
    {
        while (m_pos < m_text.size())
            step();
        if (m_clientUsesUnderscore || m_taken.empty())
            return {m_statement, {}};
        ComparedNumbers numbers;
        numbers.text.reserve(m_text.size() + 4 * static_cast<qsizetype>(m_taken.size()));
        qsizetype copied = 0;
        for (const Taken& taken : m_taken) {
            numbers.text += m_text.sliced(copied, taken.start - copied);
            numbers.text += u":_";
            numbers.text += QString::number(numbers.values.size() + 1);
            numbers.values.append(taken.value);
            copied = taken.end;
        }
        numbers.text += m_text.sliced(copied);
        return numbers;
    }

private:
    QChar at(qsizetype i) const { return i < m_text.size() ? m_text[i] : QChar(); }

    void step()
    {
        const QChar c = m_text[m_pos];
        if (c.isSpace()) {
            ++m_pos;
            return;
        }
        const bool afterComparison = m_afterComparison;
        m_afterComparison = false;
        if (c == u'\'' || c == u'"' || c == u'`') {
            skipTo(closingOf(c, m_pos + 1, true));
        } else if (c == u'[') {
            skipTo(closingOf(u']', m_pos + 1, false));
        } else if (c == u'-' && at(m_pos + 1) == u'-') {
            const qsizetype end = m_text.indexOf(u'\n', m_pos);
            skipTo(end < 0 ? m_text.size() : end + 1);
        } else if (c == u'/' && at(m_pos + 1) == u'*') {
            const qsizetype end = m_text.indexOf(u"*/", m_pos + 2);
            skipTo(end < 0 ? m_text.size() : end + 2);
        } else if (c == u':' && at(m_pos + 1) == u':') {
            skipTo(m_pos + 2);
        } else if (c == u':' && isWordChar(at(m_pos + 1))) {
            m_clientUsesUnderscore = m_clientUsesUnderscore || at(m_pos + 1) == u'_';
            skipTo(wordEnd(m_pos + 1));
        } else if (isComparisonChar(c)) {
            qsizetype end = m_pos;
            while (end < m_text.size() && isComparisonChar(m_text[end]))
                ++end;
            m_afterComparison = isComparison(m_text.sliced(m_pos, end - m_pos));
            skipTo(end);
        } else if (c.isDigit()) {
            number(afterComparison);
        } else if (isWordChar(c)) {
            skipTo(wordEnd(m_pos));
        } else {
            skipTo(m_pos + 1);
        }
    }

    // Index just past the quote that closes a quoted section; a doubled
    // quote stays inside when the quote can be doubled.
    qsizetype closingOf(QChar quote, qsizetype from, bool doubles) const
    {
        for (qsizetype i = from; i < m_text.size(); ++i) {
            if (m_text[i] != quote)
                continue;
            if (doubles && at(i + 1) == quote) {
                ++i;
                continue;
            }
            return i + 1;
        }
        return m_text.size();
    }

    qsizetype wordEnd(qsizetype from) const
    {
        while (from < m_text.size() && isWordChar(m_text[from]))
            ++from;
        return from;
    }

    qsizetype digitsEnd(qsizetype from) const
    {
        while (from < m_text.size() && m_text[from].isDigit())
            ++from;
        return from;
    }

    void number(bool afterComparison)
    {
        qsizetype end = digitsEnd(m_pos);
        const bool decimal = at(end) == u'.' && at(end + 1).isDigit();
        if (decimal)
            end = digitsEnd(end + 1);
        // "1e5", "0x1F", "1.2.3" and the like stay as written.
        if (!afterComparison || isWordChar(at(end)) || at(end) == u'.') {
            skipTo(isWordChar(at(end)) ? wordEnd(end) : end);
            return;
        }
        const std::optional<QVariant> value = valueOf(m_text.sliced(m_pos, end - m_pos), decimal);
        if (value)
            m_taken.push_back({m_pos, end, *value});
        m_pos = end;
    }

    static std::optional<QVariant> valueOf(QStringView digits, bool decimal)
    {
        bool ok = false;
        if (decimal) {
            const double value = digits.toDouble(&ok);
            return ok ? std::optional<QVariant>(value) : std::nullopt;
        }
        const qlonglong value = digits.toLongLong(&ok);
        return ok ? std::optional<QVariant>(value) : std::nullopt;
    }

    // Everything up to `end` stays as written.
    void skipTo(qsizetype end) { m_pos = end; }

    struct Taken {
        qsizetype start;
        qsizetype end;
        QVariant value;
    };

    const QString& m_statement;
    QStringView m_text;
    qsizetype m_pos = 0;
    bool m_afterComparison = false;
    bool m_clientUsesUnderscore = false;
    std::vector<Taken> m_taken;
};

}  // namespace

ComparedNumbers parameteriseComparedNumbers(const QString& statement)
{
    return Lifter(statement).run();
}

std::optional<QVariant> ComparedNumbers::valueOf(QStringView name) const
{
    if (name.size() < 2 || name[0] != u'_')
        return std::nullopt;
    bool ok = false;
    const qsizetype number = name.sliced(1).toLongLong(&ok);
    if (!ok || number < 1 || number > values.size())
        return std::nullopt;
    return values[number - 1];
}

}  // namespace appserver
