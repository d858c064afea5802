/*
 * Answers a client dataset's request for rows out of a dataset of this process. A request is
 * checked first, may then replace the statement, and only then hands its parameters to the closed
 * dataset, which is opened and read into one packet. Two local helpers hide whether the dataset is
 * a direct query or a client dataset; other kinds take neither statement nor parameters here.
 */
#include "packages/OMorvatOPR/LvProvider.h"

#include "db/ClientDataSet.h"
#include "direct/Database.h"
#include "direct/Query.h"
#include "packages/OMorvatOPR/LvClientDataSet.h"
#include "rtl/Exception.h"

namespace OMorvatOPR {

namespace {

// Points into the dataset's own list, so a value written through it reaches the dataset; null
// means the kind has no parameters.
db::Params* paramsOf(db::DataSet& dataSet)
{
    if (auto* query = qobject_cast<direct::Query*>(&dataSet))
        return &query->params();
    if (auto* client = qobject_cast<db::ClientDataSet*>(&dataSet))
        return &client->params();
    return nullptr;
}

void setStatement(db::DataSet& dataSet, const QString& text)
{
    if (auto* query = qobject_cast<direct::Query*>(&dataSet)) {
        query->setSql(splitSqlLines(text));
    } else if (auto* client = qobject_cast<db::ClientDataSet*>(&dataSet)) {
        client->setCommandText(text);
    } else {
        throw rtl::EDatabaseError(QStringLiteral("%1: el conjunto de datos no acepta sentencias")
                                      .arg(dataSet.objectName()));
    }
}

}  // namespace

LvProvider::LvProvider(QObject* owner) : QObject(owner) {}

LvProvider::~LvProvider() = default;

db::DataPacket LvProvider::getRecords(const QString& providerName, const db::Params& params,
                                      const QString& commandText)
{
    if (providerName.compare(objectName(), Qt::CaseInsensitive) != 0 || !m_dataSet)
        throw rtl::EDatabaseError(QStringLiteral("Proveedor desconocido: %1").arg(providerName));
    db::DataSet& dataSet = *m_dataSet;
    if (!commandText.isEmpty()) {
        if (!m_allowCommandText) {
            throw rtl::EDatabaseError(
                QStringLiteral("El proveedor %1 no acepta sentencias del cliente")
                    .arg(objectName()));
        }
        setStatement(dataSet, commandText);
    }
    // Looked up after setStatement(), so these are the parameters as they stand with the new text.
    db::Params* own = paramsOf(dataSet);
    // This check lets the loop below use own without testing it: when own is null, params is empty
    // and the loop does not run.
    if (!own && !params.isEmpty()) {
        throw rtl::EDatabaseError(QStringLiteral("%1: el conjunto de datos no tiene parámetros")
                                      .arg(dataSet.objectName()));
    }
    const bool wasActive = dataSet.active();
    dataSet.close();
    for (int i = 0; i < params.count(); ++i) {
        const db::Param& given = params.at(i);
        db::Param& target = own->paramByName(given.name());
        // A parameter sent without a type keeps the type the dataset's own parameter already has.
        if (given.dataType() != db::FieldType::Unknown)
            target.setDataType(given.dataType());
        target.setValue(given.value());
    }
    dataSet.open();
    // Taken while the dataset is still open, before the close() that may follow.
    db::DataPacket packet = dataSet.dataPacket();
    if (!wasActive)
        dataSet.close();
    return packet;
}

}  // namespace OMorvatOPR
