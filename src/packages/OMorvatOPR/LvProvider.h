#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include "db/DataPacket.h"
#include "db/DataSet.h"
#include "db/Params.h"
#include "db/ProviderServer.h"

namespace OMorvatOPR {

// A provider over a dataset of this process, made at run time: it answers a
// client dataset (which names it as its remote server, and its objectName()
// as provider name) the rows of its dataset, as an application-server
// provider answers them.
//
// getRecords():
//  - raises rtl::EDatabaseError "Proveedor desconocido: NAME" for a provider
//    name other than objectName() (letter case ignored), and when it has no
//    dataset;
//  - refuses a client statement (a non-empty command text) unless
//    allowCommandText() is on; then the text replaces the statement of a
//    direct query or client dataset;
//  - gives each parameter received to the dataset's parameter of the same
//    name (the dataset's params(); rtl::EDatabaseError "Parámetro 'NAME' no
//    encontrado" when it has none);
//  - runs the dataset anew and answers its structure and posted rows; a
//    dataset that was closed is closed again afterwards.
// Failures of the dataset pass on unchanged.
class LvProvider : public QObject, public db::ProviderServer {
    Q_OBJECT

public:
    explicit LvProvider(QObject* owner = nullptr);
    ~LvProvider() override;

    // Not owned; a destroyed dataset reads as none.
    db::DataSet* dataSet() const { return m_dataSet; }
    void setDataSet(db::DataSet* dataSet) { m_dataSet = dataSet; }
    bool allowCommandText() const { return m_allowCommandText; }
    void setAllowCommandText(bool allow) { m_allowCommandText = allow; }

    db::DataPacket getRecords(const QString& providerName, const db::Params& params,
                              const QString& commandText) override;

private:
    QPointer<db::DataSet> m_dataSet;
    bool m_allowCommandText = false;
};

}  // namespace OMorvatOPR
