/*
 * Builds its answers from the request itself: a records request comes back as a packet made of its
 * own parameters, and a method call rewrites its own argument. A wrong provider or method name
 * throws EDatabaseError before any state or argument is touched.
 */
#include "EchoServer.h"

#include "rtl/Exception.h"

namespace morvat::testing {

db::DataPacket EchoServer::getRecords(const QString& providerName, const db::Params& params,
                                      const QString& commandText)
{
    if (providerName != u"DtsPEcho")
        throw rtl::EDatabaseError(QStringLiteral("Proveedor desconocido: %1").arg(providerName));
    m_lastCommandText = commandText;
    db::DataPacket packet;
    std::vector<rtl::Variant> row;
    // Field and value are appended in the same pass, so column i of the row belongs to field i.
    // Without parameters the packet still holds one row, with no values in it.
    for (int i = 0; i < params.count(); ++i) {
        const db::Param& param = params.at(i);
        packet.fields.append(db::FieldDef{param.name(), param.dataType(), 0});
        row.push_back(param.value());
    }
    packet.rows.push_back(std::move(row));
    return packet;
}

rtl::Variant EchoServer::call(const QString& method, std::span<rtl::Variant> args)
{
    if (method != u"Doblar")
        throw rtl::EDatabaseError(
            QStringLiteral("Método desconocido del servidor de aplicaciones: %1").arg(method));
    if (args.size() != 1)
        throw rtl::EDatabaseError(QStringLiteral("Doblar recibe un argumento"));
    // Written through the span into the caller's own storage: 21 goes back as 42.
    args[0] = rtl::Variant(args[0].toInteger() * 2);
    return rtl::Variant(0);
}

}  // namespace morvat::testing
