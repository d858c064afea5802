/*
 * Asks for conditions in a dialog and reopens a client dataset with them added to its statement. A
 * click goes through handleClick() to execute(), which gathers the fields, checks the answer and
 * leaves the rest to applyConditions(). The remembered base and last texts link one query to the
 * next, so that conditions replace each other instead of piling up.
 */
#include "packages/OMorvatOPR/TMvDBQbe.h"

#include "rtl/Exception.h"
#include "vcl/Dialogs.h"

namespace OMorvatOPR {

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
    // Texts remembered for the former dataset must not decide what the base of the new one is.
    m_lastText.reset();
    m_baseText.clear();
}

QString TMvDBQbe::baseCommandText() const
{
    if (!m_dataSet)
        return {};
    // After a query over base B the dataset holds B plus a suffix, which equals m_lastText, so B
    // is answered; once other code sets a text C, the comparison fails and C is the base.
    if (m_lastText && m_dataSet->commandText() == *m_lastText)
        return m_baseText;
    return m_dataSet->commandText();
}

QList<db::QbeField> TMvDBQbe::queryFields() const
{
    return m_dataSet ? db::qbeFieldsOf(*m_dataSet) : QList<db::QbeField>();
}

void TMvDBQbe::handleClick()
{
    vcl::runGuarded([this] {
        // Runs before execute() reads the dataset, so the handler can still change it or its
        // statement; if it throws, no dialog appears.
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
    const QList<db::QbeField> fields = queryFields();
    const std::optional<QList<db::QbeCondition>> answer =
        vcl::Dialogs::current().queryByExample(fields, m_dialogCaption);
    // The dialog runs an event loop, in which the dataset may have gone.
    if (!answer || !m_dataSet)
        return false;
    db::checkQbeConditions(fields, *answer);
    applyConditions(*answer);
    return true;
}

void TMvDBQbe::applyConditions(const QList<db::QbeCondition>& conditions)
{
    db::ClientDataSet& dataSet = *m_dataSet;
    const QString base = baseCommandText();
    // Done before close(), so a value that cannot be converted raises while the dataset is still
    // open.
    const db::QbeStatement statement = db::bindQbeConditions(dataSet, base, conditions);
    dataSet.close();
    dataSet.setCommandText(statement.text);
    // Both texts are stored before open(), so that after a failed opening the next query still
    // starts from the base.
    m_baseText = base;
    m_lastText = statement.text;
    for (const db::QbeParamValue& bound : statement.params) {
        db::Param& param = dataSet.params().paramByName(bound.name);
        param.setDataType(bound.type);
        param.setValue(bound.value);
    }
    dataSet.open();
}

}  // namespace OMorvatOPR
