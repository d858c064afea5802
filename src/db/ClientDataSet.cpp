/*
 * Fills an in-memory dataset from a provider, its own structure or a data packet. Every source
 * ends as a DataPacket: open() gets one from fetchPacket(), while the load functions pass theirs
 * through loadFromPacket() to openWithStructure(). The XML, file and text functions are layers
 * over one another, so the checks for saving sit in saveToXml() alone.
 */
#include "db/ClientDataSet.h"

#include <QFile>
#include <QSaveFile>

#include "db/DataPacketXml.h"
#include "db/Field.h"
#include "db/Messages.h"
#include "db/ProviderServer.h"
#include "db/StatementParams.h"
#include "rtl/Exception.h"

namespace db {

ClientDataSet::ClientDataSet(QObject* owner) : DataSet(owner) {}

ClientDataSet::~ClientDataSet() = default;

void ClientDataSet::setProviderName(const QString& name)
{
    checkInactive();
    m_providerName = name;
}

void ClientDataSet::setCommandText(const QString& text)
{
    // Setting the same text again keeps the dataset open, with its rows and parameter values.
    if (text == m_commandText)
        return;
    close();
    m_commandText = text;
    // The server's engine is not known here; the engines find the same
    // parameters except in the texts they read differently (a token with an
    // SqlDoubt), which the server refuses as a client's statement.
    m_params.assignNames(statementParamNames(text, SqlEngine::Sqlite));
}

void ClientDataSet::setFieldDefs(const QList<FieldDef>& defs)
{
    checkInactive();
    m_fieldDefs = defs;
}

// A provider name wins over field definitions, and these win over the persistent fields. Without a
// provider the packet has fields but no rows.
DataPacket ClientDataSet::fetchPacket()
{
    DataPacket packet;
    if (!m_providerName.isEmpty()) {
        if (!m_remoteServer)
            raise(messages::noRemoteServer(objectName(), m_providerName));
        packet = m_remoteServer->getRecords(m_providerName, m_params, m_commandText);
    } else if (!m_fieldDefs.isEmpty()) {
        packet.fields = m_fieldDefs;
    } else {
        packet.fields = dataFieldDefs();
        if (packet.fields.isEmpty())
            raise(messages::noProvider(objectName()));
    }
    return packet;
}

void ClientDataSet::openWithStructure(DataPacket packet)
{
    openWith(std::move(packet));
    // Read back after opening, so if openWith() raises, the earlier definitions stay.
    m_fieldDefs = dataFieldDefs();
}

void ClientDataSet::createDataSet()
{
    checkInactive();
    DataPacket packet;
    packet.fields = m_fieldDefs.isEmpty() ? dataFieldDefs() : m_fieldDefs;
    if (packet.fields.isEmpty())
        raise(messages::noStructure(objectName()));
    openWithStructure(std::move(packet));
}

void ClientDataSet::emptyDataSet()
{
    removeAllRows();
}

void ClientDataSet::loadFromPacket(DataPacket packet)
{
    openWithStructure(std::move(packet));
}

QByteArray ClientDataSet::saveToXml()
{
    checkActive();
    // Settles a pending edit first, so the packet holds the row as posted.
    checkBrowseMode();
    return dataPacketToXml(dataPacket());
}

void ClientDataSet::loadFromXml(const QByteArray& xml)
{
    // The packet is parsed in full before the dataset is touched, so malformed XML raises with the
    // old rows still in place.
    loadFromPacket(dataPacketFromXml(xml));
}

void ClientDataSet::saveToFile(const QString& path)
{
    // Made before the file is opened, so a closed dataset raises without touching the disk.
    const QByteArray xml = saveToXml();
    // QSaveFile writes to a temporary file and replaces the target only on commit(), so a failed
    // or short write leaves the earlier file whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(xml) != xml.size() || !file.commit())
        throw rtl::EInOutError(messages::cannotWrite(path, file.errorString()));
}

void ClientDataSet::loadFromFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw rtl::EInOutError(messages::cannotRead(path, file.errorString()));
    loadFromXml(file.readAll());
}

QString ClientDataSet::xmlData()
{
    return QString::fromUtf8(saveToXml());
}

void ClientDataSet::setXmlData(const QString& xml)
{
    loadFromXml(xml.toUtf8());
}

}  // namespace db
