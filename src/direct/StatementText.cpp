/*
 * Prepares statement text for a Qt driver in two steps and checks names that are put into a
 * statement directly. resolveSections runs first and keeps the conditional sections meant for the
 * driver; withPlaceholders takes its result, drops comments and swaps named parameters for
 * placeholders. Both walk the SQL tokens of the driver's engine and copy the text between the
 * tokens they act on, so whatever they do not recognise passes through unchanged.
 */
#include "direct/StatementText.h"

#include <QRegularExpression>
#include <QStringView>

#include <vector>

#include "direct/Messages.h"
#include "rtl/Exception.h"

namespace direct {
namespace {

enum class DirectiveKind { None, If, Else, Fi };

struct Directive {
    DirectiveKind kind = DirectiveKind::None;
    QString name;  // of an IF
    qsizetype end = 0;
};

// The directive that starts at `start` (a "{"), or None for other braces.
Directive directiveAt(const QString& text, qsizetype start)
{
    // A "{" that is never closed is no directive and stays in the text without an error.
    const qsizetype close = text.indexOf(u'}', start);
    if (close < 0)
        return {};
    const QString inner = text.mid(start + 1, close - start - 1).trimmed();
    qsizetype wordEnd = 0;
    while (wordEnd < inner.size() && inner[wordEnd].isLetter())
        ++wordEnd;
    const QString word = inner.left(wordEnd).toUpper();
    const QString rest = inner.mid(wordEnd).trimmed();
    // The word must end at a blank or at the brace, so "{IF1}" is plain text. "{IF}" does count,
    // with an empty name, and apply raises the error for it.
    if (word == u"IF" && (wordEnd == inner.size() || inner[wordEnd].isSpace()))
        return {DirectiveKind::If, rest, close + 1};
    if (rest.isEmpty() && word == u"ELSE")
        return {DirectiveKind::Else, {}, close + 1};
    if (rest.isEmpty() && word == u"FI")
        return {DirectiveKind::Fi, {}, close + 1};
    return {};
}

// One open {IF}. parentActive is fixed when the section opens, so both branches of a section
// nested in dropped text are dropped, whatever its own condition says.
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

// Opens, turns or closes the section of a directive found at `line`.
void apply(const Directive& directive, int line, const QString& driverName,
           std::vector<Section>& open)
{
    // Read before the push below, while the enclosing section is still the last one. Directives in
    // dropped text come through here too, so their errors are raised as well.
    const bool active = open.empty() || open.back().active();
    switch (directive.kind) {
        case DirectiveKind::None:
            break;
        case DirectiveKind::If:
            if (directive.name.isEmpty())
                malformed(QStringLiteral("{IF} sin nombre de controlador"), line);
            open.push_back({active, directive.name == driverName, false, line, directive.name});
            break;
        case DirectiveKind::Else:
            if (open.empty())
                malformed(QStringLiteral("{ELSE} sin {IF}"), line);
            if (open.back().sawElse)
                malformed(QStringLiteral("segundo {ELSE} en {IF %1}").arg(open.back().name), line);
            open.back().sawElse = true;
            break;
        case DirectiveKind::Fi:
            if (open.empty())
                malformed(QStringLiteral("{FI} sin {IF}"), line);
            open.pop_back();
            break;
    }
}

// The driver's placeholder for the parameter `name`, noting the name each
// placeholder takes.
QString placeholder(QStringView name, PlaceholderStyle style, QStringList& names)
{
    if (style == PlaceholderStyle::QuestionMark) {
        names.append(name.toString());
        return QStringLiteral("?");
    }
    // Numbered style looks the name up among those already seen: ":id, :Name, :ID" becomes "$1,
    // $2, $1" with the names "id" and "Name".
    qsizetype index = 0;
    while (index < names.size() && names[index].compare(name, Qt::CaseInsensitive) != 0)
        ++index;
    if (index == names.size())
        names.append(name.toString());
    return u'$' + QString::number(index + 1);
}

}  // namespace

QString resolveSections(const QString& text, const QString& driverName)
{
    QString result;
    result.reserve(text.size());
    std::vector<Section> open;
    const auto active = [&] { return open.empty() || open.back().active(); };
    int line = 1;
    qsizetype counted = 0;  // where `line` was counted to
    // Counts only the line breaks since the previous call, so offsets must never go backwards.
    const auto lineAt = [&](qsizetype offset) {
        line += static_cast<int>(QStringView(text).sliced(counted, offset - counted).count(u'\n'));
        counted = offset;
        return line;
    };
    const db::SqlEngine engine = sqlEngineOf(driverName);
    qsizetype kept = 0;  // the start of what is neither copied nor dropped yet
    qsizetype pos = 0;
    while (pos < text.size()) {
        const db::SqlToken token = db::sqlTokenAt(text, pos, engine);
        pos = token.end();
        // A brace inside a quoted text or a comment belongs to that longer token and is not seen
        // here.
        if (token.kind != db::SqlTokenKind::Punctuation || text[token.offset] != u'{')
            continue;
        const Directive directive = directiveAt(text, token.offset);
        if (directive.kind == DirectiveKind::None)
            continue;
        // The text before a directive belongs to the state that held until then, so it is copied
        // before apply changes it. For another driver, "a {IF X}b{ELSE}c{FI} d" gives "a c d".
        if (active())
            result += QStringView(text).sliced(kept, token.offset - kept);
        apply(directive, lineAt(token.offset), driverName, open);
        kept = pos = directive.end;
    }
    if (active())
        result += QStringView(text).sliced(kept);
    // Names the innermost section still open, with the line of its {IF} rather than the end of the
    // text.
    if (!open.empty())
        malformed(QStringLiteral("{IF %1} sin {FI}").arg(open.back().name), open.back().line);
    return result;
}

PlaceholderText withPlaceholders(const QString& resolvedText, const DriverInfo& driver)
{
    PlaceholderText out;
    out.text.reserve(resolvedText.size());
    const QStringView text(resolvedText);
    qsizetype kept = 0;  // the start of what is not copied yet
    const auto replace = [&](const db::SqlToken& token, QStringView by) {
        out.text += text.sliced(kept, token.offset - kept);
        out.text += by;
        kept = token.end();
    };
    for (const db::SqlToken& token : db::SqlTokens(text, driver.engine)) {
        if (token.kind == db::SqlTokenKind::LineComment) {
            replace(token, {});
        } else if (token.kind == db::SqlTokenKind::BlockComment &&
                   !token.in(text).startsWith(u"/*+")) {
            replace(token, u" ");
        } else if (token.kind == db::SqlTokenKind::Parameter) {
            replace(token, placeholder(token.in(text).sliced(1), driver.placeholders, out.names));
        }
    }
    out.text += text.sliced(kept);
    return out;
}

QString checkedIdentifier(const QString& name)
{
    // The length limit holds for each part by itself: one first character and up to 127 more. One
    // dot is allowed, so "a.b" passes and "a.b.c" raises.
    static const QRegularExpression kIdentifier(
        QStringLiteral("^(?:[A-Za-z_][A-Za-z0-9_]{0,127}\\.)?[A-Za-z_][A-Za-z0-9_]{0,127}$"));
    if (!kIdentifier.match(name).hasMatch())
        throw rtl::EDatabaseError(messages::invalidIdentifier(name));
    return name;
}

}  // namespace direct
