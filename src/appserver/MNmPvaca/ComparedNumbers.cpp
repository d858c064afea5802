/*
 * Scans a statement token by token and swaps the numbers that directly follow a comparison
 * operator for numbered parameters. Lifter makes one pass and collects offsets and values, with
 * m_afterComparison carrying the news of an operator over blanks to the next token.
 * parameteriseComparedNumbers then rebuilds the text from those offsets, which are in ascending
 * order. ComparedNumbers::valueOf leads from a generated name back to its value.
 */
#include "appserver/MNmPvaca/ComparedNumbers.h"

#include <optional>
#include <vector>

namespace appserver {
namespace {

using db::SqlToken;
using db::SqlTokenKind;

bool isComparisonChar(QChar c)
{
    return c == u'=' || c == u'<' || c == u'>' || c == u'!';
}

// A run of comparison characters that is no operator, such as "=<", fails here, and the number
// after it stays in the text.
bool isComparison(QStringView op)
{
    return op == u"=" || op == u"==" || op == u"<>" || op == u"!=" || op == u"<" || op == u">" ||
           op == u"<=" || op == u">=";
}

// A number with no exponent and, when it has a point, digits after it.
bool isPlain(QStringView number)
{
    return !number.contains(u'e', Qt::CaseInsensitive) && !number.endsWith(u'.');
}

// The point decides the type: "10" gives the qlonglong 10 and "10.5" the double 10.5.
// "9223372036854775808" is one past the 64-bit range, so it gives nothing and stays as written.
std::optional<QVariant> valueOf(QStringView digits)
{
    bool ok = false;
    if (digits.contains(u'.')) {
        const double value = digits.toDouble(&ok);
        return ok ? std::optional<QVariant>(value) : std::nullopt;
    }
    const qlonglong value = digits.toLongLong(&ok);
    return ok ? std::optional<QVariant>(value) : std::nullopt;
}

struct Taken {
    qsizetype start;
    qsizetype end;
    QVariant value;
};

// Holds only a view, so the text must outlive it, and serves one run, since run() moves the
// collected numbers out.
class Lifter {
public:
    Lifter(QStringView text, db::SqlEngine engine) : m_text(text), m_engine(engine) {}

    // The numbers to take, or nothing when the client's parameters forbid it.
    std::optional<std::vector<Taken>> run()
    {
        qsizetype pos = 0;
        while (pos < m_text.size()) {
            const SqlToken token = db::sqlTokenAt(m_text, pos, m_engine);
            pos = token.end();
            if (token.kind == SqlTokenKind::Space)
                continue;
            // The flag lasts for one token after the operator. In "A = -5" the minus sign uses it
            // up, so the 5 is left alone.
            const bool afterComparison = m_afterComparison;
            m_afterComparison = false;
            const QStringView part = token.in(m_text);
            if (token.kind == SqlTokenKind::Parameter && part.startsWith(u":_"))
                return std::nullopt;
            if (token.kind == SqlTokenKind::Number && afterComparison)
                take(token);
            else if (token.kind == SqlTokenKind::Punctuation && isComparisonChar(part[0]))
                pos = comparisonEnd(token.offset);
        }
        return std::move(m_taken);
    }

private:
    qsizetype comparisonEnd(qsizetype start)
    {
        qsizetype end = start;
        while (end < m_text.size() && isComparisonChar(m_text[end]))
            ++end;
        m_afterComparison = isComparison(m_text.sliced(start, end - start));
        return end;
    }

    // "1e5", "0x1F", "1.2.3", "5abc", "5$" and the like stay as written:
    // the engine reads them as one token, or refuses them.
    void take(const SqlToken& number)
    {
        const QChar after = number.end() < m_text.size() ? m_text[number.end()] : QChar();
        const bool runsOn =
            after == u'.' || after == u'$' ||
            (!after.isNull() &&
             db::sqlTokenAt(m_text, number.end(), m_engine).kind == SqlTokenKind::Word);
        const QStringView digits = number.in(m_text);
        if (runsOn || !isPlain(digits))
            return;
        if (const std::optional<QVariant> value = valueOf(digits))
            m_taken.push_back({number.offset, number.end(), *value});
    }

    QStringView m_text;
    db::SqlEngine m_engine;
    bool m_afterComparison = false;
    std::vector<Taken> m_taken;
};

}  // namespace

ComparedNumbers parameteriseComparedNumbers(const QString& statement, db::SqlEngine engine)
{
    const std::optional<std::vector<Taken>> taken = Lifter(statement, engine).run();
    if (!taken || taken->empty())
        return {statement, {}};
    ComparedNumbers numbers;
    numbers.text.reserve(statement.size() + 4 * static_cast<qsizetype>(taken->size()));
    const QStringView text(statement);
    qsizetype copied = 0;
    // Each step copies the text since the previous number and then writes the parameter: "A = 10
    // AND B = 7" becomes "A = :_1 AND B = :_2" with the values 10 and 7.
    for (const Taken& number : *taken) {
        numbers.text += text.sliced(copied, number.start - copied);
        numbers.text += u":_";
        numbers.text += QString::number(numbers.values.size() + 1);
        numbers.values.append(number.value);
        copied = number.end;
    }
    numbers.text += text.sliced(copied);
    return numbers;
}

std::optional<QVariant> ComparedNumbers::valueOf(QStringView name) const
{
    if (name.size() < 2 || name[0] != u'_')
        return std::nullopt;
    bool ok = false;
    // Names count from 1 and the list from 0. With two values, "_2" gives values[1], while "_0",
    // "_3" and "_x" give nothing.
    const qsizetype number = name.sliced(1).toLongLong(&ok);
    if (!ok || number < 1 || number > values.size())
        return std::nullopt;
    return values[number - 1];
}

}  // namespace appserver
