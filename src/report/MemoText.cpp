/*
 * Cuts a memo's text at its bracketed expressions. parseMemoText walks the text from left to
 * right, finds each bracket's end with closingBracket, and has expression classify what lies
 * inside as a system value, a field or a variable. The segments come out in text order, and the
 * first expression of no known form ends the parse with an exception.
 */
#include "report/MemoText.h"

#include <QRegularExpression>

#include <array>

#include "report/ReportError.h"

namespace report {

namespace {

struct SystemName {
    QStringView name;
    SystemValue value;
};

constexpr std::array kSystemNames{
    SystemName{u"PAGE#", SystemValue::Page}, SystemName{u"LINE#", SystemValue::Line},
    SystemName{u"DATE", SystemValue::Date}, SystemName{u"TIME", SystemValue::Time}};

// Position of the "]" closing the bracket at `open`, skipping quoted text; -1 when none.
qsizetype closingBracket(const QString& text, qsizetype open)
{
    bool quoted = false;
    for (qsizetype i = open + 1; i < text.size(); ++i) {
        // A quote that is never closed hides every later "]", so the bracket counts as unclosed
        // and parseMemoText keeps the rest of the text, later expressions included, as literal.
        if (text[i] == u'"') {
            quoted = !quoted;
        } else if (text[i] == u']' && !quoted) {
            return i;
        }
    }
    return -1;
}

MemoSegment expression(const QString& source, const QString& objectName)
{
    static const QRegularExpression field(
        QStringLiteral(R"re(^(\w+)\s*\.\s*(?:"([^"]+)"|(\w+))$)re"));
    static const QRegularExpression variable(QStringLiteral(R"(^\w+$)"));
    const QString trimmed = source.trimmed();
    // System names are tried before the variable pattern, which would otherwise take DATE and TIME
    // as variables.
    for (const SystemName& system : kSystemNames) {
        if (trimmed.compare(system.name, Qt::CaseInsensitive) == 0) {
            return {MemoSegment::Kind::System, {}, {}, system.value};
        }
    }
    if (const QRegularExpressionMatch match = field.match(trimmed); match.hasMatch()) {
        // Orders."Ship Date" fills group 2 and Orders.Total fills group 3; the other group is
        // empty.
        const QString name = match.captured(2).isEmpty() ? match.captured(3) : match.captured(2);
        return {MemoSegment::Kind::Field, match.captured(1), name};
    }
    if (variable.match(trimmed).hasMatch()) {
        return {MemoSegment::Kind::Variable, trimmed};
    }
    // An empty "[]" ends here too, as both patterns need at least one character.
    throw ETemplateError(
        QStringLiteral("La expresión [%1] de %2 no es válida").arg(source, objectName));
}

}  // namespace

QList<MemoSegment> parseMemoText(const QString& text, const QString& objectName)
{
    QList<MemoSegment> segments;
    QString literal;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype open = text.indexOf(u'[', i);
        const qsizetype close = open < 0 ? -1 : closingBracket(text, open);
        if (close < 0) {
            literal += QStringView(text).sliced(i);
            break;
        }
        literal += QStringView(text).sliced(i, open - i);
        if (!literal.isEmpty()) {
            segments.append({MemoSegment::Kind::Literal, literal});
            literal.clear();
        }
        segments.append(expression(text.sliced(open + 1, close - open - 1), objectName));
        i = close + 1;
    }
    if (!literal.isEmpty()) {
        segments.append({MemoSegment::Kind::Literal, literal});
    }
    return segments;
}

}  // namespace report
