/*
 * Turns typed text into typed query conditions and checks lists of finished ones. IsQueryable()
 * decides which field types take part, and QbeOperatorsFor() builds on it. Both MakeQbeCondition()
 * and CheckQbeConditions() go through checkOperator(), so they refuse a field or operator with the
 * same messages. Failures leave as exceptions, and nothing here keeps state between calls.
 */
#include "vcl/Qbe.h"

#include <algorithm>

#include "db/DataSet.h"
#include "db/Field.h"
#include "rtl/DateFormat.h"
#include "rtl/Exception.h"
#include "rtl/NumberFormat.h"

namespace vcl {

namespace {

const QList<QbeOperator> kComparisons = {QbeOperator::Equal,   QbeOperator::NotEqual,
                                         QbeOperator::Less,    QbeOperator::LessOrEqual,
                                         QbeOperator::Greater, QbeOperator::GreaterOrEqual,
                                         QbeOperator::Between};

rtl::Variant readInteger(db::FieldType type, const QString& text)
{
    // An unsigned 32-bit value such as 3000000000 does not fit a signed 32-bit integer, so
    // LongWord is read in 64 bits like LargeInt.
    if (type == db::FieldType::LargeInt || type == db::FieldType::LongWord)
        return rtl::Variant(static_cast<long long>(rtl::StrToInt64(text)));
    return rtl::Variant(rtl::StrToInt(text));
}

// Expects a type that checkOperator() has let through: whatever matches no test falls to the last
// line and is read as a date-time. Currency is tested before the general float types, so it gets a
// currency Variant even if IsFloatType() accepts it too.
rtl::Variant readValue(db::FieldType type, const QString& text)
{
    if (db::IsTextType(type))
        return rtl::Variant(text);
    if (db::IsIntegerType(type))
        return readInteger(type, text);
    if (type == db::FieldType::Currency)
        return rtl::Variant::FromCurrency(rtl::StrToFloat(text));
    if (db::IsFloatType(type))
        return rtl::Variant(rtl::StrToFloat(text));
    if (type == db::FieldType::Date)
        return rtl::Variant::FromDate(rtl::StrToDate(text));
    return rtl::Variant::FromDate(rtl::StrToDateTime(text));
}

void checkOperator(const QbeField& field, QbeOperator op)
{
    // Tested first because an unqueryable type has an empty operator list, and the second test
    // would then blame the operator instead of the field.
    if (!IsQueryable(field.type))
        throw rtl::Exception(
            QStringLiteral("El campo '%1' no admite consultas").arg(field.displayLabel()));
    if (!QbeOperatorsFor(field.type).contains(op))
        throw rtl::Exception(QStringLiteral("El operador '%1' no aplica al campo '%2'")
                                 .arg(QbeOperatorText(op), field.displayLabel()));
}

[[noreturn]] void missingSecondValue(const QbeField& field)
{
    throw rtl::Exception(
        QStringLiteral("Falta el segundo valor de '%1'").arg(field.displayLabel()));
}

}  // namespace

QList<QbeField> QbeFieldsOf(const db::DataSet& dataSet)
{
    QList<QbeField> fields;
    for (const db::Field* field : dataSet.fields()) {
        if (field->fieldKind() == db::FieldKind::Data && IsQueryable(field->dataType()))
            fields.append({field->fieldName(), field->displayLabel(), field->dataType()});
    }
    return fields;
}

bool IsQueryable(db::FieldType type)
{
    return db::IsTextType(type) || db::IsIntegerType(type) || db::IsFloatType(type) ||
           db::IsDateType(type);
}

QList<QbeOperator> QbeOperatorsFor(db::FieldType type)
{
    if (!IsQueryable(type))
        return {};
    QList<QbeOperator> ops = kComparisons;
    if (db::IsTextType(type))
        ops << QbeOperator::BeginsWith << QbeOperator::Contains;
    return ops;
}

QString QbeOperatorText(QbeOperator op)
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
    // Reached only by a value that names no enumerator, for instance one cast from an integer.
    return {};
}

QbeCondition MakeQbeCondition(const QbeField& field, QbeOperator op, const QString& text,
                              const QString& text2)
{
    // Must precede readValue(), which does not reject types that cannot be queried.
    checkOperator(field, op);
    QbeCondition condition{field.name, op, readValue(field.type, text), {}};
    if (op == QbeOperator::Between) {
        // Refused before reading, because a text field would take blanks as a valid second value
        // and the other types would report a conversion failure instead of the missing value.
        if (text2.trimmed().isEmpty())
            missingSecondValue(field);
        condition.value2 = readValue(field.type, text2);
    }
    return condition;
}

// Stops at the first condition that fails. An empty list passes, and several conditions may name
// the same field. Names are compared exactly, including case.
void CheckQbeConditions(const QList<QbeField>& fields, const QList<QbeCondition>& conditions)
{
    for (const QbeCondition& condition : conditions) {
        const auto field = std::find_if(fields.begin(), fields.end(), [&](const QbeField& f) {
            return f.name == condition.field;
        });
        // Has to come before `*field` is used below, as the end iterator cannot be dereferenced.
        if (field == fields.end())
            throw rtl::Exception(
                QStringLiteral("El campo '%1' no está en la consulta").arg(condition.field));
        checkOperator(*field, condition.op);
        const bool between = condition.op == QbeOperator::Between;
        if (between && condition.value2.isEmpty())
            missingSecondValue(*field);
        if (!between && !condition.value2.isEmpty())
            throw rtl::Exception(QStringLiteral("El operador '%1' lleva un solo valor en '%2'")
                                     .arg(QbeOperatorText(condition.op), field->displayLabel()));
    }
}

}  // namespace vcl
