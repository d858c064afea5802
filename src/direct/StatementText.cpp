#include "direct/StatementText.h"

#include <QRegularExpression>

#include <vector>

#include "direct/Messages.h"
#include "rtl/Exception.h"

namespace direct {
namespace {

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// Walks a statement, telling quoted text and comments apart from the rest, so
// that directives and parameters are only seen where the server would see
// SQL.
class Scanner {
public:
    explicit Scanner(const QString& text) : m_text(text) {}

    bool atEnd() const { return m_pos >= m_text.size(); }
    qsizetype pos() const { return m_pos; }
    QChar at(qsizetype i) const { return i < m_text.size() ? m_text[i] : QChar(); }
    QChar current() const { return at(m_pos); }
    QChar next() const { return at(m_pos + 1); }
    int line() const { return m_line; }

    bool atQuote() const { return current() == u'\'' || current() == u'"'; }
    bool atLineComment() const { return current() == u'-' && next() == u'-'; }
    bool atBlockComment() const { return current() == u'/' && next() == u'*'; }

    // Each consumes the construct at the current position and returns its text.
    QString takeQuoted()
    {
        const QChar quote = current();
        qsizetype i = m_pos + 1;
        while (i < m_text.size()) {
            if (m_text[i] == quote) {
                if (at(i + 1) == quote) {
                    i += 2;
                    continue;
                }
                ++i;
                break;
            }
            ++i;
        }
        return takeUntil(i);
    }
    // A line comment stops before its line break, which stays SQL.
    QString takeLineComment()
    {
        const qsizetype end = m_text.indexOf(u'\n', m_pos);
        return takeUntil(end < 0 ? m_text.size() : end);
    }
    QString takeBlockComment()
    {
        const qsizetype end = m_text.indexOf(QStringLiteral("*/"), m_pos + 2);
        return takeUntil(end < 0 ? m_text.size() : end + 2);
    }
    QString takeName()  // after the ":" of a parameter
    {
        qsizetype end = m_pos + 1;
        while (end < m_text.size() && isNameChar(m_text[end]))
            ++end;
        const QString name = m_text.mid(m_pos + 1, end - m_pos - 1);
        m_pos = end;
        return name;
    }
    QString takeUntil(qsizetype end)
    {
        const QString part = m_text.mid(m_pos, end - m_pos);
        m_line += static_cast<int>(part.count(u'\n'));
        m_pos = end;
        return part;
    }
    QChar take() { return takeUntil(m_pos + 1)[0]; }

private:
    const QString& m_text;
    qsizetype m_pos = 0;
    int m_line = 1;
};

enum class DirectiveKind { None, If, Else, Fi };

struct Directive {
    DirectiveKind kind = DirectiveKind::None;
    QString name;  // of an IF
    qsizetype end = 0;
};

// The directive that starts at `start` (a "{"), or None for other braces.
Directive directiveAt(const QString& text, qsizetype start)
{
    const qsizetype close = text.indexOf(u'}', start);
    if (close < 0)
        return {};
    const QString inner = text.mid(start + 1, close - start - 1).trimmed();
    qsizetype wordEnd = 0;
    while (wordEnd < inner.size() && inner[wordEnd].isLetter())
        ++wordEnd;
    const QString word = inner.left(wordEnd).toUpper();
    const QString rest = inner.mid(wordEnd).trimmed();
    if (word == u"IF" && (wordEnd == inner.size() || inner[wordEnd].isSpace()))
        return {DirectiveKind::If, rest, close + 1};
    if (rest.isEmpty() && word == u"ELSE")
        return {DirectiveKind::Else, {}, close + 1};
    if (rest.isEmpty() && word == u"FI")
        return {DirectiveKind::Fi, {}, close + 1};
    return {};
}

struct Section {
    bool parentActive;
    bool condition;
    bool sawElse;
    int line;
    QString name;
    bool active() const { return parentActive && (sawElse ? !condition : condition); }
};

[[noreturn]] void malformed(const QString& problem, int line)
{
    throw rtl::EDatabaseError(messages::sectionError(problem, line));
}

}  // namespace

QString resolveSections(const QString& text, const QString& driverName)
{
    QString result;
    result.reserve(text.size());
    std::vector<Section> open;
    const auto active = [&] { return open.empty() || open.back().active(); };
    Scanner scan(text);
    while (!scan.atEnd()) {
        QString part;
        if (scan.atQuote()) {
            part = scan.takeQuoted();
        } else if (scan.atLineComment()) {
            part = scan.takeLineComment();
        } else if (scan.atBlockComment()) {
            part = scan.takeBlockComment();
        } else if (scan.current() == u'{') {
            const Directive directive = directiveAt(text, scan.pos());
            const int line = scan.line();
            switch (directive.kind) {
                case DirectiveKind::None:
                    part = scan.take();
                    break;
                case DirectiveKind::If:
                    if (directive.name.isEmpty())
                        malformed(QStringLiteral("{IF} sin nombre de controlador"), line);
                    open.push_back(
                        {active(), directive.name == driverName, false, line, directive.name});
                    break;
                case DirectiveKind::Else:
                    if (open.empty())
                        malformed(QStringLiteral("{ELSE} sin {IF}"), line);
                    if (open.back().sawElse)
                        malformed(QStringLiteral("segundo {ELSE} en {IF %1}").arg(open.back().name),
                                  line);
                    open.back().sawElse = true;
                    break;
                case DirectiveKind::Fi:
                    if (open.empty())
                        malformed(QStringLiteral("{FI} sin {IF}"), line);
                    open.pop_back();
                    break;
            }
            if (directive.kind != DirectiveKind::None)
                scan.takeUntil(directive.end);
        } else {
            part = scan.take();
        }
        if (active())
            result += part;
    }
    if (!open.empty())
        malformed(QStringLiteral("{IF %1} sin {FI}").arg(open.back().name), open.back().line);
    return result;
}

PlaceholderText withPlaceholders(const QString& resolvedText, PlaceholderStyle style)
{
    PlaceholderText out;
    out.text.reserve(resolvedText.size());
    Scanner scan(resolvedText);
    while (!scan.atEnd()) {
        if (scan.atQuote()) {
            out.text += scan.takeQuoted();
        } else if (scan.atLineComment()) {
            scan.takeLineComment();
        } else if (scan.atBlockComment()) {
            const bool hint = scan.at(scan.pos() + 2) == u'+';
            const QString comment = scan.takeBlockComment();
            out.text += hint ? comment : QStringLiteral(" ");
        } else if (scan.current() == u':' && scan.next() == u':') {
            out.text += scan.takeUntil(scan.pos() + 2);
        } else if (scan.current() == u':' && isNameChar(scan.next())) {
            const QString name = scan.takeName();
            if (style == PlaceholderStyle::QuestionMark) {
                out.text += u'?';
                out.names.append(name);
                continue;
            }
            qsizetype index = 0;
            while (index < out.names.size() &&
                   out.names[index].compare(name, Qt::CaseInsensitive) != 0)
                ++index;
            if (index == out.names.size())
                out.names.append(name);
            out.text += u'$' + QString::number(index + 1);
        } else {
            out.text += scan.take();
        }
    }
    return out;
}

QString checkedIdentifier(const QString& name)
{
    static const QRegularExpression kIdentifier(
        QStringLiteral("^(?:[A-Za-z_][A-Za-z0-9_]{0,127}\\.)?[A-Za-z_][A-Za-z0-9_]{0,127}$"));
    if (!kIdentifier.match(name).hasMatch())
        throw rtl::EDatabaseError(messages::invalidIdentifier(name));
    return name;
}

}  // namespace direct
