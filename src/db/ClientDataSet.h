#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "db/DataPacket.h"
#include "db/DataSet.h"
#include "db/FieldDef.h"
#include "db/Params.h"

namespace db {

class ProviderServer;

// An in-memory dataset without an index: rows stay in the order they were
// loaded or inserted, and insert() puts the new row before the current one,
// so a run of insert()+post() lists its rows in reverse order.
//
// Its data comes from one of:
//  - a provider: with providerName() and remoteServer() set, open() asks the
//    server for the provider's records with params() and commandText(); a
//    provider name without a server raises EDatabaseError on open();
//  - its own structure: without a provider, createDataSet() and open() open
//    it empty from fieldDefs(), or from its persistent fields when there are
//    no definitions (createDataSet() and every load make the structure they
//    opened with the field definitions, so a dataset loaded from a packet
//    reopens empty with that structure);
//  - a data packet: loadFromPacket(), loadFromXml(), loadFromFile(),
//    setXmlData().
// Closing drops the rows. Subclasses may override fetchPacket() to supply the
// data another way.
class ClientDataSet : public DataSet {
    Q_OBJECT

public:
    explicit ClientDataSet(QObject* owner = nullptr);
    ~ClientDataSet() override;

    const QString& providerName() const { return m_providerName; }
    void setProviderName(const QString& name);
    // Not owned; must outlive the dataset or be reset to null first.
    ProviderServer* remoteServer() const { return m_remoteServer; }
    void setRemoteServer(ProviderServer* server) { m_remoteServer = server; }

    // A new text that differs from the current one closes the dataset
    // (dropping the previous result) and makes params() the ":NAME"
    // parameters of the new text, in order of first appearance; parameters
    // already listed under those names keep their type and value.
    const QString& commandText() const { return m_commandText; }
    void setCommandText(const QString& text);
    Params& params() { return m_params; }
    const Params& params() const { return m_params; }

    // Structure for opening without a provider. Raises EDatabaseError while open.
    const QList<FieldDef>& fieldDefs() const { return m_fieldDefs; }
    void setFieldDefs(const QList<FieldDef>& defs);
    // Opens empty with the structure; raises EDatabaseError when open or
    // when there is no structure.
    void createDataSet();
    // Deletes every row of an open dataset (EDatabaseError when closed).
    void emptyDataSet();

    // Replaces structure and rows and opens (see DataSet::openWith).
    void loadFromPacket(DataPacket packet);

    // XML data packets (format in DataPacketXml.h). Saving settles a
    // pending edit and writes every posted row, also those hidden by the
    // filter; it raises EDatabaseError when closed. Loading raises
    // EDatabaseError on a malformed packet (EInOutError on an unreadable
    // file) and then leaves the dataset as it was.
    QByteArray saveToXml();
    void loadFromXml(const QByteArray& xml);
    void saveToFile(const QString& path);
    void loadFromFile(const QString& path);
    // The packet as text, and loading from text.
    QString xmlData();
    void setXmlData(const QString& xml);

protected:
    DataPacket fetchPacket() override;

private:
    // Opens with the packet and takes its structure as the field definitions.
    void openWithStructure(DataPacket packet);

    QString m_providerName;
    ProviderServer* m_remoteServer = nullptr;
    QString m_commandText;
    Params m_params;
    QList<FieldDef> m_fieldDefs;
};

}  // namespace db
