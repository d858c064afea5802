/*
 * Turns the text of a filter into a tree of conditions and tests rows of cells against it. The
 * work has three steps: constructing a Filter parses the text, resolve() ties names to columns and
 * converts literals to the type of the field they meet, and matches() walks the tree for one row.
 * Resolving writes columns and comparison domains into the nodes, and evaluation reads them
 * without checking again. Errors in the text or the names raise EDatabaseError in the first two
 * steps, and matches() gives false until resolve() has succeeded.
 */
#include "db/Filter.h"

#include "db/Field.h"
#include "db/Messages.h"
#include "rtl/DateFormat.h"
#include "rtl/Exception.h"
#include "rtl/FormatSettings.h"
#include "rtl/NumberFormat.h"

#include <vector>

namespace db {

namespace {

// Equal to GreaterEqual must stay together, because isComparison tests them as a range.
enum class TokenKind {
    End,
    Name,
    Number,
    Text,
    Equal,
    NotEqual,
    Less,
    LessEqual,
    Greater,
    GreaterEqual,
    Open,
    Close
};

struct Token {
    TokenKind kind = TokenKind::End;
    QString text;      // as written (names without their brackets, texts unquoted)
    qsizetype at = 0;  // position in the filter, from 0
    // Set for names in brackets or double quotes, which isKeyword does not take for keywords:
    // [NULL] is a field, NULL is the literal.
    bool quotedName = false;
};

// How the two sides of a comparison are read from the cells. Dates have no domain of their own;
// they compare as numbers.
enum class Domain { Number, Text, Boolean };

}  // namespace

// One struct serves all the kinds. Or, And and Compare have both children; Not, IsNull and Truth
// have only `left`; the operand kinds have none. The parser fills the upper part and the resolver
// the last three members, but the resolver may also change a literal's kind and value.
struct Filter::Node {
    enum class Kind { Or, And, Not, Compare, IsNull, Truth, Field, Number, Text, Boolean, Null };

    Kind kind;
    qsizetype at = 0;
    std::unique_ptr<Node> left;
    std::unique_ptr<Node> right;
    TokenKind op = TokenKind::Equal;  // Compare
    bool negated = false;             // IsNull: IS NOT NULL
    QString text;                     // Field: the name; Number, Text: as written
    double number = 0.0;              // Number literal, or a literal converted to Number
    bool boolean = false;             // Boolean literal, or a literal converted to Boolean

    // Resolved.
    int column = -1;  // Field
    FieldType fieldType = FieldType::Unknown;
    Domain domain = Domain::Number;  // Compare, Truth
};

namespace {

using Node = Filter::Node;
using Kind = Filter::Node::Kind;

bool isNameStart(QChar c)
{
    return c.isLetter() || c == u'_';
}

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// Messages count from 1 while tokens and nodes count from 0, so position 4 is shown as 5.
QString at(qsizetype position)
{
    return QStringLiteral("en la posición %1").arg(position + 1);
}

// Recursive descent with one token of lookahead: m_token is the current token and m_next the place
// just after it. From loosest to tightest the levels are OR, AND, NOT, comparison, operand. Each
// parse method starts on the first token of its part and leaves m_token on the first one after it.
// The text is held by reference, so it must outlive the parser.
class Parser {
public:
    explicit Parser(const QString& text) : m_text(text) { advance(); }

    std::unique_ptr<Node> parse()
    {
        auto root = parseOr();
        if (m_token.kind != TokenKind::End)
            fail(QStringLiteral("sobra '%1' %2").arg(tokenText(), at(m_token.at)));
        return root;
    }

private:
    // Parentheses and NOT recurse; a text typed or pasted with thousands of
    // them would exhaust the stack, here and in every walk of the tree.
    static constexpr int kMaxNesting = 100;

    class Nesting {
    public:
        explicit Nesting(Parser& parser) : m_parser(parser)
        {
            // The counter covers open parentheses and NOTs together, so level 101 raises. The
            // destructor lowers it again, so groups that stand side by side do not add up.
            if (++m_parser.m_nesting > kMaxNesting) {
                m_parser.fail(QStringLiteral("hay más de %1 niveles de paréntesis o NOT %2")
                                  .arg(kMaxNesting)
                                  .arg(at(m_parser.m_token.at)));
            }
        }
        ~Nesting() { --m_parser.m_nesting; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;

    private:
        Parser& m_parser;
    };

    [[noreturn]] void fail(const QString& reason) const
    {
        throw rtl::EDatabaseError(messages::invalidFilter(m_text, reason));
    }

    QString tokenText() const
    {
        return m_token.kind == TokenKind::End ? QString()
                                              : m_text.mid(m_token.at, m_next - m_token.at);
    }

    bool isKeyword(const char16_t* word) const
    {
        return m_token.kind == TokenKind::Name && !m_token.quotedName &&
               m_token.text.compare(QString::fromUtf16(word), Qt::CaseInsensitive) == 0;
    }

    void advance()
    {
        qsizetype i = m_next;
        while (i < m_text.size() && m_text[i].isSpace())
            ++i;
        m_token = Token{};
        m_token.at = i;
        if (i >= m_text.size()) {
            m_next = i;
            return;
        }
        const QChar c = m_text[i];
        const QChar following = i + 1 < m_text.size() ? m_text[i + 1] : QChar();
        const QChar decimal = rtl::currentFormatSettings().decimalSeparator;
        if (isNameStart(c)) {
            qsizetype end = i;
            while (end < m_text.size() && isNameChar(m_text[end]))
                ++end;
            m_token.kind = TokenKind::Name;
            m_token.text = m_text.mid(i, end - i);
            m_next = end;
        } else if (c.isDigit() || ((c == u'.' || c == decimal) && following.isDigit())) {
            // The dot and the decimal separator of the current format settings both count, but
            // they open a number only before a digit: .5 is a number, while a lone dot goes on to
            // readOperator and raises.
            readNumber(i);
        } else if (c == u'\'') {
            readQuoted(i, u'\'', TokenKind::Text);
        } else if (c == u'"') {
            readQuoted(i, u'"', TokenKind::Name);
        } else if (c == u'[') {
            const qsizetype end = m_text.indexOf(u']', i + 1);
            if (end < 0)
                fail(QStringLiteral("falta ']' para el nombre que empieza %1").arg(at(i)));
            m_token.kind = TokenKind::Name;
            m_token.quotedName = true;
            m_token.text = m_text.mid(i + 1, end - i - 1);
            m_next = end + 1;
        } else {
            readOperator(i, c, following);
        }
    }

    void readNumber(qsizetype start)
    {
        const QChar decimal = rtl::currentFormatSettings().decimalSeparator;
        // A number ends where its digits do, so a keyword may follow it without
        // a blank ("COD_TIPC = 10AND ..."); only an exponent continues it.
        auto digitAt = [this](qsizetype i) { return i < m_text.size() && m_text[i].isDigit(); };
        qsizetype end = start;
        while (end < m_text.size()) {
            const QChar c = m_text[end];
            if (c.isDigit() || c == u'.' || c == decimal) {
                ++end;
            } else if ((c == u'e' || c == u'E') &&
                       (digitAt(end + 1) ||
                        ((end + 1 < m_text.size() &&
                          (m_text[end + 1] == u'+' || m_text[end + 1] == u'-')) &&
                         digitAt(end + 2)))) {
                // Steps onto the first digit of the exponent: one place past the e in 1e5, two in
                // 1e+5. With no digit there, as in "10e", the number ends before the e, which then
                // starts a name.
                end += digitAt(end + 1) ? 1 : 2;
            } else {
                break;
            }
        }
        m_token.kind = TokenKind::Number;
        m_token.text = m_text.mid(start, end - start);
        m_next = end;
    }

    // `start` is the place of the opening quote. A doubled quote stands for one inside the text,
    // so 'a''b' gives a'b, and two quotes alone give an empty text.
    void readQuoted(qsizetype start, QChar quote, TokenKind kind)
    {
        QString value;
        qsizetype i = start + 1;
        for (;;) {
            if (i >= m_text.size())
                fail(QStringLiteral("falta la comilla de cierre del texto que empieza %1")
                         .arg(at(start)));
            if (m_text[i] == quote) {
                if (i + 1 < m_text.size() && m_text[i + 1] == quote) {
                    value.append(quote);
                    i += 2;
                    continue;
                }
                break;
            }
            value.append(m_text[i]);
            ++i;
        }
        m_token.kind = kind;
        m_token.quotedName = kind == TokenKind::Name;
        m_token.text = value;
        m_next = i + 1;
    }

    void readOperator(qsizetype i, QChar c, QChar following)
    {
        struct Operator {
            const char16_t* text;
            TokenKind kind;
        };
        // The two-character operators come first, or "<=" would be read as "<" and leave a "="
        // where an operand is expected. At the end of the text `following` is a null character and
        // completes none of them.
        static constexpr Operator kOperators[] = {
            {u"<>", TokenKind::NotEqual},  {u"!=", TokenKind::NotEqual},
            {u"<=", TokenKind::LessEqual}, {u">=", TokenKind::GreaterEqual},
            {u"=", TokenKind::Equal},      {u"<", TokenKind::Less},
            {u">", TokenKind::Greater},    {u"(", TokenKind::Open},
            {u")", TokenKind::Close},
        };
        for (const Operator& candidate : kOperators) {
            const QString op = QString::fromUtf16(candidate.text);
            if (op[0] == c && (op.size() == 1 || op[1] == following)) {
                m_token.kind = candidate.kind;
                m_next = i + op.size();
                return;
            }
        }
        fail(QStringLiteral("carácter no válido '%1' %2").arg(c).arg(at(i)));
    }

    static std::unique_ptr<Node> binary(Kind kind, std::unique_ptr<Node> left,
                                        std::unique_ptr<Node> right)
    {
        auto node = std::make_unique<Node>(Node{kind});
        node->at = left->at;
        node->left = std::move(left);
        node->right = std::move(right);
        return node;
    }

    // A chain of `next` joined by `keyword`.
    std::unique_ptr<Node> parseChain(Kind kind, const char16_t* keyword,
                                     std::unique_ptr<Node> (Parser::*next)())
    {
        // `next` parses the tighter level, which gives AND precedence over OR: "A OR B AND C" has
        // the operands A and (B AND C).
        std::vector<std::unique_ptr<Node>> operands;
        operands.push_back((this->*next)());
        while (isKeyword(keyword)) {
            advance();
            operands.push_back((this->*next)());
        }
        return balanced(kind, operands, 0, operands.size());
    }

    // The operands joined as a balanced tree: AND and OR are associative, so
    // the truth is that of the chain read from left to right, while the depth
    // grows with the logarithm of its length and walking the tree of a filter
    // with thousands of terms does not exhaust the stack. The leaves keep
    // their order, and with it the first term a resolution error names.
    static std::unique_ptr<Node> balanced(Kind kind, std::vector<std::unique_ptr<Node>>& operands,
                                          std::size_t begin, std::size_t end)
    {
        if (end - begin == 1)
            return std::move(operands[begin]);
        // With two or more operands the middle lies strictly inside the range, so both halves get
        // at least one and the recursion ends. Four terms a, b, c, d split into (a, b) and (c, d),
        // a depth of 2 where a plain chain would have 3.
        const std::size_t middle = begin + (end - begin) / 2;
        auto left = balanced(kind, operands, begin, middle);
        return binary(kind, std::move(left), balanced(kind, operands, middle, end));
    }

    std::unique_ptr<Node> parseOr() { return parseChain(Kind::Or, u"OR", &Parser::parseAnd); }

    std::unique_ptr<Node> parseAnd() { return parseChain(Kind::And, u"AND", &Parser::parseNot); }

    // NOT takes the whole comparison after it but stops before AND and OR: NOT A = 1 AND B = 2
    // means (NOT A = 1) AND B = 2.
    std::unique_ptr<Node> parseNot()
    {
        if (!isKeyword(u"NOT"))
            return parseComparison();
        const qsizetype start = m_token.at;
        const Nesting nesting(*this);
        advance();
        auto node = std::make_unique<Node>(Node{Kind::Not});
        node->at = start;
        node->left = parseNot();
        return node;
    }

    static bool isComparison(TokenKind kind)
    {
        return kind >= TokenKind::Equal && kind <= TokenKind::GreaterEqual;
    }

    // Parses an operand and what may follow it: IS [NOT] NULL, a comparison operator with a second
    // operand, or nothing, when the operand must serve as a condition by itself. Whether the
    // operands fit together is left to the Resolver, which knows the field types.
    std::unique_ptr<Node> parseComparison()
    {
        auto left = parseOperand();
        if (isKeyword(u"IS")) {
            advance();
            auto node = std::make_unique<Node>(Node{Kind::IsNull});
            node->at = left->at;
            if (isKeyword(u"NOT")) {
                node->negated = true;
                advance();
            }
            if (!isKeyword(u"NULL"))
                fail(QStringLiteral("se esperaba NULL %1").arg(at(m_token.at)));
            advance();
            node->left = std::move(left);
            return node;
        }
        if (!isComparison(m_token.kind)) {
            // Already a condition, a parenthesised boolean field included.
            if (left->kind == Kind::Or || left->kind == Kind::And || left->kind == Kind::Not ||
                left->kind == Kind::Compare || left->kind == Kind::IsNull ||
                left->kind == Kind::Truth)
                return left;
            // A bare operand becomes a Truth node, so ACTIVE alone asks whether that field is
            // true. The root and the children of Or, And and Not are thus conditions, not
            // operands.
            auto node = std::make_unique<Node>(Node{Kind::Truth});
            node->at = left->at;
            node->left = std::move(left);
            return node;
        }
        const TokenKind op = m_token.kind;
        advance();
        auto right = parseOperand();
        // A comparison with NULL is rewritten as a null test: A = NULL and NULL = A both become A
        // IS NULL, and <> gives IS NOT NULL. The other operators raise, as null has no order.
        if (right->kind == Kind::Null || left->kind == Kind::Null) {
            if (op != TokenKind::Equal && op != TokenKind::NotEqual)
                fail(QStringLiteral("NULL solo se compara con = o <> %1").arg(at(left->at)));
            auto node = std::make_unique<Node>(Node{Kind::IsNull});
            node->at = left->at;
            node->negated = op == TokenKind::NotEqual;
            node->left = left->kind == Kind::Null ? std::move(right) : std::move(left);
            return node;
        }
        auto node = binary(Kind::Compare, std::move(left), std::move(right));
        node->op = op;
        return node;
    }

    std::unique_ptr<Node> parseOperand()
    {
        const Token token = m_token;
        if (token.kind == TokenKind::Open) {
            const Nesting nesting(*this);
            advance();
            auto inner = parseOr();
            if (m_token.kind != TokenKind::Close)
                fail(QStringLiteral("se esperaba ')' %1").arg(at(m_token.at)));
            advance();
            return inner;
        }
        // Starts as a field named by the token, which stands for a name that is no keyword; the
        // cases below change the kind. Literals keep `text` too, because a number may later be
        // compared as text.
        auto node = std::make_unique<Node>(Node{Kind::Field});
        node->at = token.at;
        node->text = token.text;
        // m_token still holds this token until the advance() after the switch; isKeyword and
        // tokenText depend on that.
        switch (token.kind) {
            case TokenKind::Name:
                if (isKeyword(u"NULL")) {
                    node->kind = Kind::Null;
                } else if (isKeyword(u"TRUE") || isKeyword(u"FALSE")) {
                    node->kind = Kind::Boolean;
                    node->boolean = isKeyword(u"TRUE");
                } else if (!token.quotedName && isReserved(token.text)) {
                    fail(QStringLiteral("se esperaba un valor y se encontró '%1' %2")
                             .arg(token.text, at(token.at)));
                }
                break;
            case TokenKind::Number:
                node->kind = Kind::Number;
                node->number = readNumber(token);
                break;
            case TokenKind::Text:
                node->kind = Kind::Text;
                break;
            default:
                fail(token.kind == TokenKind::End
                         ? QStringLiteral("falta un valor al final")
                         : QStringLiteral("se esperaba un valor y se encontró '%1' %2")
                               .arg(tokenText(), at(token.at)));
        }
        advance();
        return node;
    }

    static bool isReserved(const QString& name)
    {
        for (const char16_t* word : {u"AND", u"OR", u"NOT", u"IS"}) {
            if (name.compare(QString::fromUtf16(word), Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    }

    double readNumber(const Token& token) const
    {
        double value = 0.0;
        // Brings a dot to the current decimal separator: where that is a comma, 1.5 becomes 1,5
        // and 1,5 stays as it is. The scanner also takes repeated separators, as in 1.2.3, and
        // leaves it to this conversion to accept or refuse the result.
        QString text = token.text;
        const QChar decimal = rtl::currentFormatSettings().decimalSeparator;
        if (decimal != u'.')
            text.replace(u'.', decimal);
        if (!rtl::TryStrToFloat(text, value))
            fail(QStringLiteral("número no válido '%1' %2").arg(token.text, at(token.at)));
        return value;
    }

    const QString& m_text;
    Token m_token;
    qsizetype m_next = 0;
    int m_nesting = 0;
};

// ---- resolution

enum class Class { Number, Date, Text, Boolean, Other };

// Dates are kept apart from numbers because a text literal is converted differently for each.
// Unknown, Blob and Variant are Other, which bindField refuses.
Class classOf(FieldType type)
{
    if (isTextType(type))
        return Class::Text;
    if (isIntegerType(type) || isFloatType(type))
        return Class::Number;
    if (isDateType(type))
        return Class::Date;
    return type == FieldType::Boolean ? Class::Boolean : Class::Other;
}

Domain domainOf(Class cls)
{
    switch (cls) {
        case Class::Text:
            return Domain::Text;
        case Class::Boolean:
            return Domain::Boolean;
        default:
            return Domain::Number;
    }
}

// Checks the meaning of the parsed tree and writes its findings into the nodes. It changes the
// tree as it goes, so after an error part of it may already be bound; Filter::resolve keeps such a
// tree from being evaluated.
class Resolver {
public:
    Resolver(const QString& filterText, const QList<Field*>& fields, const QString& dataSetName)
        : m_filterText(filterText), m_fields(fields), m_dataSetName(dataSetName)
    {
    }

    void resolve(Node& node)
    {
        switch (node.kind) {
            case Kind::Or:
            case Kind::And:
                resolve(*node.left);
                resolve(*node.right);
                break;
            case Kind::Not:
                resolve(*node.left);
                break;
            case Kind::IsNull:
                requireField(*node.left, QStringLiteral("IS NULL"));
                break;
            case Kind::Truth:
                resolveTruth(node);
                break;
            case Kind::Compare:
                resolveCompare(node);
                break;
            default:
                break;
        }
    }

private:
    [[noreturn]] void fail(const QString& reason) const
    {
        throw rtl::EDatabaseError(messages::invalidFilter(m_filterText, reason));
    }

    void bindField(Node& node)
    {
        // Counts data fields only, because lookup fields have no cell in a row. With the fields A
        // (data), B (lookup) and C (data), C gets column 1. The list must therefore have its data
        // fields in the order of the row's cells.
        int column = 0;
        for (const Field* field : m_fields) {
            const bool isData = field->fieldKind() == FieldKind::Data;
            if (field->fieldName().compare(node.text, Qt::CaseInsensitive) == 0) {
                if (!isData)
                    fail(QStringLiteral("el campo de búsqueda '%1' no se puede usar en un filtro")
                             .arg(field->fieldName()));
                node.column = column;
                node.fieldType = field->dataType();
                if (classOf(node.fieldType) == Class::Other)
                    fail(QStringLiteral("el campo '%1' no se puede comparar")
                             .arg(field->fieldName()));
                return;
            }
            column += isData ? 1 : 0;
        }
        fail(messages::fieldNotFound(node.text, m_dataSetName));
    }

    void requireField(Node& node, const QString& what)
    {
        if (node.kind != Kind::Field)
            fail(QStringLiteral("%1 necesita un campo %2").arg(what, at(node.at)));
        bindField(node);
    }

    // A field is bound first because its type decides. A Boolean field or the literals TRUE and
    // FALSE can stand alone, while a number field, or a literal such as 5, raises.
    void resolveTruth(Node& node)
    {
        Node& operand = *node.left;
        if (operand.kind == Kind::Field)
            bindField(operand);
        const bool boolean =
            operand.kind == Kind::Boolean ||
            (operand.kind == Kind::Field && operand.fieldType == FieldType::Boolean);
        if (!boolean)
            fail(QStringLiteral("se esperaba una condición %1").arg(at(operand.at)));
        node.domain = Domain::Boolean;
    }

    Class literalClass(const Node& node) const
    {
        switch (node.kind) {
            case Kind::Number:
                return Class::Number;
            case Kind::Text:
                return Class::Text;
            case Kind::Boolean:
                return Class::Boolean;
            default:
                return Class::Other;
        }
    }

    [[noreturn]] void incompatible(const Node& node) const
    {
        fail(QStringLiteral("no se pueden comparar valores de distinto tipo %1").arg(at(node.at)));
    }

    // A literal compared with a field is read in the field's type.
    void convertLiteral(Node& literal, Class target)
    {
        const Class from = literalClass(literal);
        if (from == target || (from == Class::Number && target == Class::Date))
            return;
        // Literals are converted once here rather than for each row: '10' against a number field
        // stores 10.0 in `number`. A number against a Boolean field, as in ACTIVE = 1, is refused.
        try {
            if (from == Class::Text && target == Class::Number) {
                literal.number = rtl::StrToFloat(literal.text);
            } else if (from == Class::Text && target == Class::Date) {
                literal.number = rtl::StrToDateTime(literal.text);
            } else if (from == Class::Number && target == Class::Text) {
                // The number as written: NRO_CONT = 123 means the text "123".
            } else if (from == Class::Text && target == Class::Boolean) {
                literal.boolean = rtl::Variant(literal.text.trimmed()).toBool();
            } else {
                incompatible(literal);
            }
        } catch (const rtl::EDatabaseError&) {
            // The error from incompatible() already names the filter, so it passes unchanged;
            // conversion errors get the filter text added by fail().
            throw;
        } catch (const rtl::Exception& error) {
            fail(error.message());
        }
        // A text read as a date ends as Number, because dates are compared in the Number domain.
        literal.kind = target == Class::Text      ? Kind::Text
                       : target == Class::Boolean ? Kind::Boolean
                                                  : Kind::Number;
    }

    void resolveCompare(Node& node)
    {
        Node& left = *node.left;
        Node& right = *node.right;
        for (Node* side : {&left, &right}) {
            if (side->kind == Kind::Field)
                bindField(*side);
            else if (literalClass(*side) == Class::Other)
                fail(QStringLiteral("no se puede comparar una condición %1").arg(at(side->at)));
        }
        const bool leftField = left.kind == Kind::Field;
        const bool rightField = right.kind == Kind::Field;
        Class cls;
        if (leftField && rightField) {
            const Class a = classOf(left.fieldType);
            const Class b = classOf(right.fieldType);
            const bool numeric = (a == Class::Number || a == Class::Date) &&
                                 (b == Class::Number || b == Class::Date);
            // Number and Date fields may be mixed, since both lead to the Number domain; other
            // classes must be equal.
            if (a != b && !numeric)
                incompatible(right);
            cls = a;
        } else if (leftField || rightField) {
            cls = classOf((leftField ? left : right).fieldType);
            convertLiteral(leftField ? right : left, cls);
        } else {
            // Two literals are not converted to each other: 1 = 1 is accepted, '1' = 1 raises.
            cls = literalClass(left);
            if (cls != literalClass(right))
                incompatible(right);
        }
        node.domain = domainOf(cls);
    }

    const QString& m_filterText;
    const QList<Field*>& m_fields;
    const QString& m_dataSetName;
};

// ---- evaluation

const Cell* cell(const Node& node, const Cell* row)
{
    // `row` points to the first cell of the row. The column must have been set by bindField, as
    // its initial -1 would point before the row.
    const Cell* c = row + node.column;
    return c->isNull() ? nullptr : c;
}

bool numberOf(const Node& node, const Cell* row, double& value)
{
    if (node.kind != Kind::Field) {
        value = node.number;
        return true;
    }
    const Cell* c = cell(node, row);
    if (!c)
        return false;
    value = c->number();
    return true;
}

// Text fields store texts only, so a text comparison reads them in place.
const QString* textOf(const Node& node, const Cell* row)
{
    if (node.kind != Kind::Field)
        return &node.text;
    const Cell* c = cell(node, row);
    return c && c->isText() ? &c->text() : nullptr;
}

bool booleanOf(const Node& node, const Cell* row, bool& value)
{
    if (node.kind != Kind::Field) {
        value = node.boolean;
        return true;
    }
    const Cell* c = cell(node, row);
    if (!c)
        return false;
    value = c->boolean();
    return true;
}

// `order` is negative, zero or positive when the left side is below, equal to or above the right.
// The default case is GreaterEqual, the one comparison operator left.
bool compareResult(TokenKind op, int order)
{
    switch (op) {
        case TokenKind::Equal:
            return order == 0;
        case TokenKind::NotEqual:
            return order != 0;
        case TokenKind::Less:
            return order < 0;
        case TokenKind::LessEqual:
            return order <= 0;
        case TokenKind::Greater:
            return order > 0;
        default:
            return order >= 0;
    }
}

template <typename T>
int order(const T& a, const T& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// A null on either side makes the comparison false, NotEqual included: with A null, both A = 5 and
// A <> 5 fail. The domain set by resolveCompare decides how the two sides are read.
bool compare(const Node& node, const Cell* row)
{
    switch (node.domain) {
        case Domain::Number: {
            double a = 0.0;
            double b = 0.0;
            if (!numberOf(*node.left, row, a) || !numberOf(*node.right, row, b))
                return false;
            // Needed before order(), which would give 0 for a NaN, as neither value is less, and
            // so make it equal to the other side.
            if (a != a || b != b)  // NaN orders with nothing
                return node.op == TokenKind::NotEqual;
            return compareResult(node.op, order(a, b));
        }
        case Domain::Text: {
            const QString* a = textOf(*node.left, row);
            const QString* b = a ? textOf(*node.right, row) : nullptr;
            if (!b)
                return false;
            // Orders by character code, not by language: 'Z' comes before 'a', and 'abc' differs
            // from 'ABC'.
            return compareResult(node.op, QString::compare(*a, *b, Qt::CaseSensitive));
        }
        case Domain::Boolean: {
            bool a = false;
            bool b = false;
            if (!booleanOf(*node.left, row, a) || !booleanOf(*node.right, row, b))
                return false;
            return compareResult(node.op, order(a, b));
        }
    }
    return false;
}

// Truth has two values here, without the "unknown" of SQL: a comparison with null is false and NOT
// turns it into true. With A null, NOT A = 5 therefore matches while A <> 5 does not. Or and And
// skip the right side when the left one decides.
bool evaluate(const Node& node, const Cell* row)
{
    switch (node.kind) {
        case Kind::Or:
            return evaluate(*node.left, row) || evaluate(*node.right, row);
        case Kind::And:
            return evaluate(*node.left, row) && evaluate(*node.right, row);
        case Kind::Not:
            return !evaluate(*node.left, row);
        case Kind::IsNull:
            // The inequality flips the test for IS NOT NULL: a null cell gives true != true, which
            // is false.
            return (cell(*node.left, row) == nullptr) != node.negated;
        case Kind::Compare:
            return compare(node, row);
        case Kind::Truth: {
            bool value = false;
            return booleanOf(*node.left, row, value) && value;
        }
        default:
            return false;
    }
}

}  // namespace

// A syntax error raises from the constructor, so a Filter that exists has a whole tree. The Parser
// is a temporary and refers to `text` only during this call.
Filter::Filter(const QString& text) : m_text(text), m_root(Parser(text).parse()) {}

Filter::~Filter() = default;

void Filter::resolve(const QList<Field*>& fields, const QString& dataSetName)
{
    // Cleared first: if the Resolver throws, the filter matches no row, even when an earlier
    // resolve() had succeeded. Columns are stored as positions, so a change in the fields calls
    // for another resolve().
    m_resolved = false;
    Resolver(m_text, fields, dataSetName).resolve(*m_root);
    m_resolved = true;
}

bool Filter::matches(const Cell* row) const
{
    return m_resolved && evaluate(*m_root, row);
}

}  // namespace db
