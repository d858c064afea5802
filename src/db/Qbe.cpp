/*
 * Turns the conditions of a query by example into a statement with bound parameters. A condition
 * starts as typed text, which makeQbeCondition reads by the field's type, or arrives ready made
 * and goes through checkQbeConditions; both apply the same operator rules through checkOperator.
 * bindQbeConditions then builds two lists side by side, the terms that become statement text and
 * the values that are bound. The lists must agree in order and in parameters per operator, because
 * names are given to values by position alone.
 */
#include "db/Qbe.h"

#include <algorithm>
#include <array>

#include "db/DataSet.h"
#include "db/Field.h"
#include "db/QbeSuffix.h"
#include "rtl/DateFormat.h"
#include "rtl/Exception.h"
#include "rtl/NumberFormat.h"

namespace db {

namespace {

const QList<QbeOperator> kComparisons = {QbeOperator::Equal,   QbeOperator::NotEqual,
                                         QbeOperator::Less,    QbeOperator::LessOrEqual,
                                         QbeOperator::Greater, QbeOperator::GreaterOrEqual,
                                         QbeOperator::Between};

// Longest text first, so that "<=" is not read as "<" followed by "=".
constexpr std::array<QbeOperator, 6> kComparisonsLongestFirst = {
    QbeOperator::LessOrEqual, QbeOperator::GreaterOrEqual, QbeOperator::NotEqual,
    QbeOperator::Equal,       QbeOperator::Less,           QbeOperator::Greater,
};

rtl::Variant readInteger(FieldType type, const QString& text)
{
    // An unsigned 32-bit value such as 3000000000 does not fit a signed 32-bit integer, so
    // LongWord shares the 64-bit path.
    if (type == FieldType::LargeInt || type == FieldType::LongWord)
        return rtl::Variant(static_cast<long long>(rtl::StrToInt64(text)));
    return rtl::Variant(rtl::StrToInt(text));
}

// Expects a type that checkOperator has already accepted, since the last case takes whatever the
// earlier ones leave.
rtl::Variant readValue(FieldType type, const QString& text)
{
    if (isTextType(type))
        return rtl::Variant(text);
    if (isIntegerType(type))
        return readInteger(type, text);
    // Tested before the general float case, so that a currency value gets its own kind of variant
    // whatever isFloatType answers for it.
    if (type == FieldType::Currency)
        return rtl::Variant::FromCurrency(rtl::StrToFloat(text));
    if (isFloatType(type))
        return rtl::Variant(rtl::StrToFloat(text));
    if (type == FieldType::Date)
        return rtl::Variant::FromDate(rtl::StrToDate(text));
    // Of the queryable types, the date types other than Date are left here, so a time is read as a
    // date-time.
    return rtl::Variant::FromDate(rtl::StrToDateTime(text));
}

// The type is tested first because a type that is not queryable has an empty operator list: the
// second test would refuse it too, but would blame the operator.
void checkOperator(const QbeField& field, QbeOperator op)
{
    if (!isQueryable(field.type))
        throw rtl::Exception(
            QStringLiteral("El campo '%1' no admite consultas").arg(field.displayLabel()));
    if (!qbeOperatorsFor(field.type).contains(op))
        throw rtl::Exception(QStringLiteral("El operador '%1' no aplica al campo '%2'")
                                 .arg(qbeOperatorText(op), field.displayLabel()));
}

[[noreturn]] void missingSecondValue(const QbeField& field)
{
    throw rtl::Exception(
        QStringLiteral("Falta el segundo valor de '%1'").arg(field.displayLabel()));
}

bool isPatternMatch(QbeOperator op)
{
    return op == QbeOperator::BeginsWith || op == QbeOperator::Contains;
}

// Returns the caller's own variant by reference, so the result lasts only as long as the argument
// does.
const rtl::Variant& requiredValue(const Field& field, const rtl::Variant& value)
{
    if (value.isEmptyOrNull())
        throw rtl::Exception(QStringLiteral("Falta el valor de '%1'").arg(field.displayLabel()));
    return value;
}

rtl::Variant storedValue(const Field& field, const rtl::Variant& value)
{
    return field.toStored(requiredValue(field, value));
}

// The type and value of each parameter one condition binds, in order.
void appendBoundValues(const Field& field, const QbeCondition& condition,
                       QList<QbeParamValue>& bound)
{
    // A pattern is bound as a String and bypasses toStored, because it is not a value of the
    // field: "AB" under Contains becomes "%AB%", and cutting that to a two-character field would
    // lose the closing wildcard.
    if (isPatternMatch(condition.op)) {
        const QString text = requiredValue(field, condition.value).toString();
        bound.append({{}, FieldType::String, rtl::Variant(qbeLikePattern(text, condition.op))});
        return;
    }
    // The name stays empty here; bindQbeConditions fills it in once all the terms are known.
    bound.append({{}, field.dataType(), storedValue(field, condition.value)});
    // The low value goes in before the high one, the order in which BETWEEN names its parameters.
    if (condition.op == QbeOperator::Between)
        bound.append({{}, field.dataType(), storedValue(field, condition.value2)});
}

// A line break after a base that does not end in one.
QString lineBreakAfter(const QString& base)
{
    // A lone CR or LF counts as a finished line, so a base ending in either gets no second break.
    const bool openLine = !base.isEmpty() && !base.endsWith(u'\n') && !base.endsWith(u'\r');
    return openLine ? QStringLiteral("\r\n") : QString();
}

}  // namespace

QList<QbeField> qbeFieldsOf(const DataSet& dataSet)
{
    QList<QbeField> fields;
    for (const Field* field : dataSet.fields()) {
        if (field->fieldKind() == FieldKind::Data && isQueryable(field->dataType()))
            fields.append({field->fieldName(), field->displayLabel(), field->dataType()});
    }
    return fields;
}

bool isQueryable(FieldType type)
{
    return isTextType(type) || isIntegerType(type) || isFloatType(type) || isDateType(type);
}

QList<QbeOperator> qbeOperatorsFor(FieldType type)
{
    if (!isQueryable(type))
        return {};
    // Works on a copy, so the text operators added below never reach the shared list.
    QList<QbeOperator> ops = kComparisons;
    if (isTextType(type))
        ops << QbeOperator::BeginsWith << QbeOperator::Contains;
    return ops;
}

QString qbeOperatorText(QbeOperator op)
{
    switch (op) {
        case QbeOperator::Equal:
            return QStringLiteral("=");
        case QbeOperator::NotEqual:
            return QStringLiteral("<>");
        case QbeOperator::Less:
            return QStringLiteral("<");
        case QbeOperator::LessOrEqual:
            return QStringLiteral("<=");
        case QbeOperator::Greater:
            return QStringLiteral(">");
        case QbeOperator::GreaterOrEqual:
            return QStringLiteral(">=");
        case QbeOperator::Between:
            return QStringLiteral("entre");
        case QbeOperator::BeginsWith:
            return QStringLiteral("comienza con");
        case QbeOperator::Contains:
            return QStringLiteral("contiene");
    }
    // Reached only by a value that is none of the enumerators; the switch has no default.
    return {};
}

std::optional<QbeOperator> comparisonAt(QStringView text)
{
    // Between, BeginsWith and Contains are not in this array, so their display words are never
    // taken for a comparison.
    for (QbeOperator op : kComparisonsLongestFirst) {
        if (text.startsWith(qbeOperatorText(op)))
            return op;
    }
    return std::nullopt;
}

QbeCondition makeQbeCondition(const QbeField& field, QbeOperator op, const QString& text,
                              const QString& text2)
{
    // Must come before any reading: it guarantees readValue a queryable type, and a wrong operator
    // is reported ahead of a value that does not convert.
    checkOperator(field, op);
    QbeCondition condition{field.name, op, readValue(field.type, text), {}};
    if (op == QbeOperator::Between) {
        // A second text of blanks alone counts as missing, even for a text field.
        if (text2.trimmed().isEmpty())
            missingSecondValue(field);
        condition.value2 = readValue(field.type, text2);
    }
    return condition;
}

void checkQbeConditions(const QList<QbeField>& fields, const QList<QbeCondition>& conditions)
{
    for (const QbeCondition& condition : conditions) {
        // Names are compared exactly, letter case included.
        const auto field = std::find_if(fields.begin(), fields.end(), [&](const QbeField& f) {
            return f.name == condition.field;
        });
        if (field == fields.end())
            throw rtl::Exception(
                QStringLiteral("El campo '%1' no está en la consulta").arg(condition.field));
        checkOperator(*field, condition.op);
        const bool between = condition.op == QbeOperator::Between;
        // Only the second value is examined here; an empty first value is caught later, by
        // requiredValue during binding.
        if (between && condition.value2.isEmpty())
            missingSecondValue(*field);
        if (!between && !condition.value2.isEmpty())
            throw rtl::Exception(QStringLiteral("El operador '%1' lleva un solo valor en '%2'")
                                     .arg(qbeOperatorText(condition.op), field->displayLabel()));
    }
}

QbeStatement bindQbeConditions(const DataSet& dataSet, const QString& base,
                               const QList<QbeCondition>& conditions)
{
    QList<QbeTerm> terms;
    QList<QbeParamValue> bound;
    for (const QbeCondition& condition : conditions) {
        const Field& field = *dataSet.fieldByName(condition.field);
        // Converting before the base is looked at means that a bad value is reported ahead of a
        // blank statement.
        appendBoundValues(field, condition, bound);
        terms.append({field.fieldName(), condition.op});
    }
    // Returns before the blank test below, so a blank base is accepted when there is nothing to
    // add to it.
    if (terms.isEmpty())
        return {base, {}};
    if (base.trimmed().isEmpty()) {
        throw rtl::EDatabaseError(
            QStringLiteral("%1: no tiene sentencia a la que añadir condiciones")
                .arg(dataSet.objectName()));
    }
    // Names and values pair up by index: an Equal followed by a Between gives three values, named
    // QBE1, QBE2 and QBE3. A change to the values appendBoundValues adds for an operator needs the
    // same change in qbeParamCount.
    const QStringList names = qbeParamNames(terms);
    Q_ASSERT(names.size() == bound.size());
    for (qsizetype i = 0; i < bound.size(); ++i)
        bound[i].name = names[i];
    return {base + lineBreakAfter(base) + buildQbeSuffix(terms), bound};
}

}  // namespace db
