/*
 * Parses the text of a condition into a tree of nodes and evaluates that tree for a line and a
 * page number. The parser is a recursive descent over one token of lookahead: level() handles the
 * binary operators from loosest to tightest and unary() the prefixes, parentheses and values.
 * Everything is a 64-bit integer, where zero is false and comparisons give 0 or 1. Syntax errors
 * are raised while parsing, but a division by zero shows up only during evaluation.
 */
#include "report/Condition.h"

#include <QList>

#include <cstdint>
#include <vector>

#include "report/ReportError.h"
#include "rtl/Exception.h"

namespace report {

namespace {

enum class Op : std::uint8_t {
    Number,
    Line,
    Page,
    Not,
    Negate,
    Or,
    And,
    Equal,
    NotEqual,
    Less,
    LessEqual,
    Greater,
    GreaterEqual,
    Add,
    Subtract,
    Multiply,
    Div,
    Mod,
};

// The default kind, End, is what advance() leaves once the text is used up.
struct Token {
    enum class Kind : std::uint8_t { Number, Name, Symbol, End } kind = Kind::End;
    QString text;
    std::int64_t number = 0;
};

}  // namespace

// Values have no operands, Not and Negate one, the binary operators two. Nodes are const once
// built.
struct Condition::Node {
    Op op = Op::Number;
    std::int64_t number = 0;
    std::vector<std::shared_ptr<const Node>> operands;
};

namespace {

using NodePtr = std::shared_ptr<const Condition::Node>;

// Words must be in upper case here: advance() converts the words it reads, and accept() compares
// exactly.
struct BinaryOp {
    QStringView text;
    Op op;
};

// Precedence levels from the loosest; names compare without regard to case.
const QList<QList<BinaryOp>> kLevels{
    {{u"OR", Op::Or}},
    {{u"AND", Op::And}},
    {{u"=", Op::Equal},
     {u"<>", Op::NotEqual},
     {u"<=", Op::LessEqual},
     {u">=", Op::GreaterEqual},
     {u"<", Op::Less},
     {u">", Op::Greater}},
    {{u"+", Op::Add}, {u"-", Op::Subtract}},
    {{u"*", Op::Multiply}, {u"DIV", Op::Div}, {u"MOD", Op::Mod}},
};

// Keeps references to both strings, so it must not outlive them. The constructor already loads the
// first token, which every parsing method expects to find in m_token.
class Parser {
public:
    Parser(const QString& text, const QString& objectName) : m_text(text), m_objectName(objectName)
    {
        advance();
    }

    NodePtr parseAll()
    {
        NodePtr root = level(0);
        // Rejects leftovers: in "1 2" the expression ends after the 1, and the 2 is an error.
        if (m_token.kind != Token::Kind::End) {
            fail();
        }
        return root;
    }

private:
    [[noreturn]] void fail() const
    {
        throw ETemplateError(
            QStringLiteral("La condición \"%1\" de %2 no es válida").arg(m_text, m_objectName));
    }

    void advance()
    {
        while (m_at < m_text.size() && m_text[m_at].isSpace()) {
            ++m_at;
        }
        m_token = {};
        if (m_at >= m_text.size()) {
            return;
        }
        const QStringView rest = QStringView(m_text).sliced(m_at);
        // Tried before the symbols, or the "<" would be taken as a comparison. The forms with and
        // without "#" both come out as LINE or PAGE.
        for (QStringView variable : {u"<LINE#>", u"<LINE>", u"<PAGE#>", u"<PAGE>"}) {
            if (rest.startsWith(variable, Qt::CaseInsensitive)) {
                m_token = {Token::Kind::Name, variable.sliced(1, 4).toString().toUpper()};
                m_at += variable.size();
                return;
            }
        }
        qsizetype length = 0;
        if (rest[0].isDigit()) {
            while (length < rest.size() && rest[length].isDigit()) {
                ++length;
            }
            // Fails for a number too large for 64 bits. A minus sign is never part of the number;
            // unary() deals with it.
            bool ok = false;
            m_token = {Token::Kind::Number, {}, rest.first(length).toLongLong(&ok)};
            if (!ok) {
                fail();
            }
        } else if (rest[0].isLetter()) {
            // Takes the whole run of letters, so a word that merely begins with OR is not read as
            // that operator.
            while (length < rest.size() && rest[length].isLetter()) {
                ++length;
            }
            m_token = {Token::Kind::Symbol, rest.first(length).toString().toUpper()};
        } else {
            // Two-character comparisons are read as one token. Any other character becomes a
            // symbol of its own, and the parser fails if no rule accepts it.
            const bool twoChars =
                rest.startsWith(u"<>") || rest.startsWith(u"<=") || rest.startsWith(u">=");
            length = twoChars ? 2 : 1;
            m_token = {Token::Kind::Symbol, rest.first(length).toString()};
        }
        m_at += length;
    }

    // Moves on only when the symbol matches, so callers can try one alternative after another.
    bool accept(QStringView symbol)
    {
        if (m_token.kind == Token::Kind::Symbol && m_token.text == symbol) {
            advance();
            return true;
        }
        return false;
    }

    static NodePtr node(Op op, std::vector<NodePtr> operands, std::int64_t number = 0)
    {
        return std::make_shared<const Condition::Node>(
            Condition::Node{op, number, std::move(operands)});
    }

    // Each operand comes from the next tighter level, and the loop groups to the left: "10 - 3 -
    // 2" is (10 - 3) - 2 = 5. All comparisons share a level, so "1 < 2 < 3" compares the result of
    // 1 < 2, which is 1, with 3.
    NodePtr level(qsizetype depth)
    {
        if (depth == kLevels.size()) {
            return unary();
        }
        NodePtr left = level(depth + 1);
        for (bool more = true; more;) {
            more = false;
            for (const BinaryOp& binary : kLevels[depth]) {
                if (accept(binary.text)) {
                    left = node(binary.op, {left, level(depth + 1)});
                    more = true;
                    break;
                }
            }
        }
        return left;
    }

    // Prefixes bind tighter than any binary operator: "NOT 1 = 2" means (NOT 1) = 2, which is
    // false, while "NOT (1 = 2)" is true.
    NodePtr unary()
    {
        if (accept(u"NOT")) {
            return node(Op::Not, {unary()});
        }
        if (accept(u"-")) {
            return node(Op::Negate, {unary()});
        }
        if (accept(u"(")) {
            NodePtr inner = level(0);
            if (!accept(u")")) {
                fail();
            }
            return inner;
        }
        const Token token = m_token;
        if (token.kind == Token::Kind::Number) {
            advance();
            return node(Op::Number, {}, token.number);
        }
        if (token.kind == Token::Kind::Name) {
            advance();
            return node(token.text == u"LINE" ? Op::Line : Op::Page, {});
        }
        fail();
    }

    const QString& m_text;
    const QString& m_objectName;
    qsizetype m_at = 0;
    Token m_token;
};

std::int64_t evaluate(const Condition::Node& node, int line, int page)
{
    const auto operand = [&](std::size_t i) { return evaluate(*node.operands[i], line, page); };
    const auto divisor = [&] {
        const std::int64_t value = operand(1);
        if (value == 0) {
            throw rtl::EZeroDivide(
                QStringLiteral("División por cero en una condición de resaltado"));
        }
        return value;
    };
    switch (node.op) {
        case Op::Number:
            return node.number;
        case Op::Line:
            return line;
        case Op::Page:
            return page;
        case Op::Not:
            return operand(0) == 0;
        case Op::Negate:
            return -operand(0);
        case Op::Or:
            return operand(0) != 0 || operand(1) != 0;
        case Op::And:
            return operand(0) != 0 && operand(1) != 0;
        case Op::Equal:
            return operand(0) == operand(1);
        case Op::NotEqual:
            return operand(0) != operand(1);
        case Op::Less:
            return operand(0) < operand(1);
        case Op::LessEqual:
            return operand(0) <= operand(1);
        case Op::Greater:
            return operand(0) > operand(1);
        case Op::GreaterEqual:
            return operand(0) >= operand(1);
        case Op::Add:
            return operand(0) + operand(1);
        case Op::Subtract:
            return operand(0) - operand(1);
        case Op::Multiply:
            return operand(0) * operand(1);
        // Division truncates toward zero and the remainder takes the sign of the left operand: -7
        // DIV 2 is -3 and -7 MOD 2 is -1.
        case Op::Div:
            return operand(0) / divisor();
        case Op::Mod:
            return operand(0) % divisor();
    }
    return 0;
}

}  // namespace

Condition::Condition() = default;

// Blank text is not an error: the condition keeps no root, and holds() is then false everywhere.
Condition Condition::parse(const QString& text, const QString& objectName)
{
    Condition condition;
    if (!text.trimmed().isEmpty()) {
        condition.m_root = Parser(text, objectName).parseAll();
    }
    return condition;
}

bool Condition::holds(int line, int page) const
{
    return m_root && evaluate(*m_root, line, page) != 0;
}

}  // namespace report
