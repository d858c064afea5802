/*
 * Helpers that make tables ready for use, read a column as text and stand in for a provider
 * server.
 */
#include "DbTestSupport.h"

#include "db/Field.h"

namespace dbtest {

// The table comes back open. Without an owner, the caller has to delete it.
db::ClientDataSet* createTable(QObject* owner, const QString& name, const QList<db::FieldDef>& defs)
{
    auto* table = new db::ClientDataSet(owner);
    table->setObjectName(name);
    table->setFieldDefs(defs);
    table->createDataSet();
    return table;
}

QStringList column(db::DataSet& ds, const QString& fieldName)
{
    QStringList values;
    db::Field* field = ds.fieldByName(fieldName);
    for (ds.first(); !ds.eof(); ds.next())
        values.append(field->asString());
    return values;
}

db::DataPacket FakeServer::getRecords(const QString& providerName, const db::Params& params,
                                      const QString& commandText)
{
    // Recorded before the search, so a call for an unknown provider is logged too.
    calls.append({providerName, params, commandText});
    // The first packet under a name wins if there are several.
    for (const auto& [name, packet] : std::as_const(packets)) {
        if (name == providerName)
            return packet;
    }
    throw rtl::EDatabaseError(QStringLiteral("Proveedor '%1' desconocido").arg(providerName));
}

}  // namespace dbtest
