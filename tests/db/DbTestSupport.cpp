#include "DbTestSupport.h"

#include "db/Field.h"

namespace dbtest {

using db::FieldType;

QList<db::FieldDef> workTableDefs()
{
    return {
        {QStringLiteral("SEC_EMPL"), FieldType::Float},
        {QStringLiteral("EST_VACA"), FieldType::String, 1},
        {QStringLiteral("PRO_CESA"), FieldType::String, 1},
        {QStringLiteral("FEC_DESD"), FieldType::DateTime},
        {QStringLiteral("FEC_HAST"), FieldType::DateTime},
        {QStringLiteral("COD_EMPL"), FieldType::Float},
        {QStringLiteral("NOM_EMPL"), FieldType::String, 25},
        {QStringLiteral("APE_EMPL"), FieldType::String, 25},
        {QStringLiteral("NRO_CONT"), FieldType::String, 12},
        {QStringLiteral("PER_DISF"), FieldType::Float},
        {QStringLiteral("DIA_PEND"), FieldType::Float},
        {QStringLiteral("FEC_INDI"), FieldType::DateTime},
        {QStringLiteral("SEC_APLA"), FieldType::Float},
        {QStringLiteral("FEC_PAGO"), FieldType::DateTime},
        {QStringLiteral("TIP_DIAS"), FieldType::String, 1},
    };
}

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
    calls.append({providerName, params, commandText});
    for (const auto& [name, packet] : std::as_const(packets)) {
        if (name == providerName)
            return packet;
    }
    throw rtl::EDatabaseError(QStringLiteral("Proveedor '%1' desconocido").arg(providerName));
}

}  // namespace dbtest
