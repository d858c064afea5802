#pragma once

#include <QMetaObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

#include "db/ClientDataSet.h"
#include "rtl/Exception.h"

namespace OMorvatOPR {

// What a provider was applying when the server refused a changed row.
enum class UpdateKind : std::uint8_t { Modify, Insert, Delete };

// What becomes of a refused row, as a reconcile handler decides.
enum class ReconcileAction : std::uint8_t {
    Skip,     // the change stays pending; the next row is applied
    Abort,    // applying stops; every pending change stays
    Merge,    // the change is merged into the server's row
    Correct,  // the row as the handler corrected it is applied again
    Cancel,   // the change is dropped, the row reverts to its original values
    Refresh,  // the change is dropped and the row re-read from the server
};

// The package's client dataset: a db::ClientDataSet served by a remote
// provider (ProviderName, RemoteServer, CommandText, typed Params, persistent
// fields, AfterOpen), with the statement also as a list of lines, the
// reconcile-error event and the suite's extra properties.
//
// Statement lines: sql() are the lines of commandText(); every change made
// through the lines (setSql, clearSql, addSql) makes the command text the
// lines each followed by CR LF, closes the dataset (so the previous result
// is dropped even when the new text equals the old) and makes params() the
// ":NAME" parameters of the new text, by name: a parameter that keeps its
// name keeps its type and value. clearSql() leaves no text and so no
// parameter: lines added after it offer their parameters anew, unassigned.
// Opening then runs the new statement.
//
// Company and LvAuditFields are stored and read back; nothing here acts on
// them.
class LvClientDataSet : public db::ClientDataSet {
    Q_OBJECT

public:
    // (dataset, error, what was being applied, action): the handler may
    // change `action`, which starts as Skip.
    using ReconcileErrorEvent =
        std::function<void(db::DataSet& dataSet, const rtl::Exception& error, UpdateKind kind,
                           ReconcileAction& action)>;

    explicit LvClientDataSet(QObject* owner = nullptr);
    ~LvClientDataSet() override;

    ReconcileErrorEvent onReconcileError;

    // Not owned. A server that is a QObject (a remote connection, a local
    // provider) is forgotten when it is destroyed, so a dataset that outlives
    // its connection fails to open instead of reaching a dead object.
    void setRemoteServer(db::ProviderServer* server);

    QStringList sql() const;
    void setSql(const QStringList& lines);
    void clearSql();
    void addSql(const QString& line);

    std::int32_t company() const { return m_company; }
    void setCompany(std::int32_t company) { m_company = company; }
    bool lvAuditFields() const { return m_lvAuditFields; }
    void setLvAuditFields(bool on) { m_lvAuditFields = on; }

    // For whoever applies this dataset's updates: runs onReconcileError for
    // a refused row and answers the action it chose (Skip without handler).
    ReconcileAction reconcileError(const rtl::Exception& error, UpdateKind kind);

    // The standard handling of a refused row: shows the server's message in
    // an error box of the dialog service, naming the dataset and the kind of
    // change, and sets `action` to Abort, so that no pending change is lost
    // and nothing more is applied.
    void TersanReconcileError(db::DataSet& dataSet, const rtl::Exception& error, UpdateKind kind,
                              ReconcileAction& action);

private:
    void replaceStatement(const QStringList& lines);

    QMetaObject::Connection m_serverWatch;
    std::int32_t m_company = 0;
    bool m_lvAuditFields = false;
};

// The lines of a statement text: split at CR LF, LF or CR; a line break at
// the end starts no further line.
QStringList splitSqlLines(const QString& text);
// The lines as one text, each line followed by CR LF.
QString joinSqlLines(const QStringList& lines);

}  // namespace OMorvatOPR
