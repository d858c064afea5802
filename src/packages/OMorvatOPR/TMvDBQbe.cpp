#include "packages/OMorvatOPR/TMvDBQbe.h"

#include <vector>

#include "db/Field.h"
#include "packages/OMorvatOPR/qbe/QbeConditions.h"
#include "rtl/Exception.h"
#include "vcl/Dialogs.h"

namespace OMorvatOPR {

namespace {

// A value as it is bound to its QBE parameter.
struct BoundValue {
    db::FieldType type;
    rtl::Variant value;
};

QbeComparison comparisonOf(vcl::QbeOperator op)
{
    switch (op) {
        case vcl::QbeOperator::Equal:
            return QbeComparison::Equal;
        case vcl::QbeOperator::NotEqual:
            return QbeComparison::NotEqual;
        case vcl::QbeOperator::Less:
            return QbeComparison::Less;
        case vcl::QbeOperator::LessOrEqual:
            return QbeComparison::LessOrEqual;
        case vcl::QbeOperator::Greater:
            return QbeComparison::Greater;
        case vcl::QbeOperator::GreaterOrEqual:
            return QbeComparison::GreaterOrEqual;
        case vcl::QbeOperator::Between:
            return QbeComparison::Between;
        case vcl::QbeOperator::BeginsWith:
        case vcl::QbeOperator::Contains:
            return QbeComparison::Like;
    }
    return QbeComparison::Equal;
}

void checkValue(const db::Field& field, const rtl::Variant& value)
{
    if (value.isEmptyOrNull())
        throw rtl::Exception(QStringLiteral("Falta el valor de '%1'").arg(field.displayLabel()));
}

// The values one condition binds, converted as the field stores them (a
// text for a number field is read as a number, a fixed text is cut to size).
void bindValues(const db::Field& field, const vcl::QbeCondition& condition,
                std::vector<BoundValue>& bound)
{
    checkValue(field, condition.value);
    if (condition.op == vcl::QbeOperator::BeginsWith ||
        condition.op == vcl::QbeOperator::Contains) {
        const QbeMatch match = condition.op == vcl::QbeOperator::BeginsWith ? QbeMatch::BeginsWith
                                                                            : QbeMatch::Contains;
        bound.push_back({db::FieldType::String,
                         rtl::Variant(QbeLikePattern(condition.value.toString(), match))});
        return;
    }
    bound.push_back({field.dataType(), field.toStored(condition.value)});
    if (condition.op == vcl::QbeOperator::Between) {
        checkValue(field, condition.value2);
        bound.push_back({field.dataType(), field.toStored(condition.value2)});
    }
}

}  // namespace

TMvDBQbe::TMvDBQbe(QWidget* parent)
    : vcl::BitButton(QStringLiteral("&Consultar"), parent),
      m_dialogCaption(QStringLiteral("Consulta por ejemplo"))
{
    connect(this, &QAbstractButton::clicked, this, &TMvDBQbe::handleClick);
}

TMvDBQbe::~TMvDBQbe() = default;

void TMvDBQbe::SetDataset(db::ClientDataSet* dataSet)
{
    m_dataSet = dataSet;
    m_lastText.reset();
    m_baseText.clear();
}

QString TMvDBQbe::baseCommandText() const
{
    if (!m_dataSet)
        return {};
    if (m_lastText && m_dataSet->commandText() == *m_lastText)
        return m_baseText;
    return m_dataSet->commandText();
}

QList<vcl::QbeField> TMvDBQbe::queryFields() const
{
    QList<vcl::QbeField> fields;
    if (!m_dataSet)
        return fields;
    for (const db::Field* field : m_dataSet->fields()) {
        if (field->fieldKind() == db::FieldKind::Data && vcl::IsQueryable(field->dataType()))
            fields.append({field->fieldName(), field->displayLabel(), field->dataType()});
    }
    return fields;
}

void TMvDBQbe::handleClick()
{
    vcl::RunGuarded([this] {
        if (onClick)
            onClick(*this);
        execute();
    });
}

bool TMvDBQbe::execute()
{
    if (!m_dataSet) {
        throw rtl::EDatabaseError(
            QStringLiteral("%1: no tiene conjunto de datos que consultar").arg(objectName()));
    }
    const QList<vcl::QbeField> fields = queryFields();
    const std::optional<QList<vcl::QbeCondition>> answer =
        vcl::Dialogs::current().queryByExample(fields, m_dialogCaption);
    // The dialog runs an event loop, in which the dataset may have gone.
    if (!answer || !m_dataSet)
        return false;
    vcl::CheckQbeConditions(fields, *answer);
    applyConditions(*answer);
    return true;
}

void TMvDBQbe::applyConditions(const QList<vcl::QbeCondition>& conditions)
{
    db::ClientDataSet& dataSet = *m_dataSet;
    QList<QbeTerm> terms;
    std::vector<BoundValue> bound;
    for (const vcl::QbeCondition& condition : conditions) {
        const db::Field& field = *dataSet.fieldByName(condition.field);
        bindValues(field, condition, bound);
        terms.append({field.fieldName(), comparisonOf(condition.op)});
    }
    const QString base = baseCommandText();
    if (!terms.isEmpty() && base.trimmed().isEmpty()) {
        throw rtl::EDatabaseError(
            QStringLiteral("%1: no tiene sentencia a la que añadir condiciones")
                .arg(dataSet.objectName()));
    }
    // The terms start on a line of their own, so that a base statement ending
    // in a line comment cannot swallow them.
    const bool openLine = !base.isEmpty() && !base.endsWith(u'\n') && !base.endsWith(u'\r');
    const QString text = base +
                         (openLine && !terms.isEmpty() ? QStringLiteral("\r\n") : QString()) +
                         BuildQbeSuffix(terms);

    dataSet.close();
    dataSet.setCommandText(text);
    m_baseText = base;
    m_lastText = text;
    const QStringList names = QbeParamNames(terms);
    for (qsizetype i = 0; i < names.size(); ++i) {
        db::Param& param = dataSet.params().paramByName(names[i]);
        param.setDataType(bound[static_cast<std::size_t>(i)].type);
        param.setValue(bound[static_cast<std::size_t>(i)].value);
    }
    dataSet.open();
}

}  // namespace OMorvatOPR
