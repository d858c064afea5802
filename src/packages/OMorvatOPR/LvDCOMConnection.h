#pragma once

#include "remote/Connection.h"

namespace OMorvatOPR {

// The package's remote-server connection: a remote::Connection named by
// ServerGUID and ServerName, whose application-server object (appServer())
// takes late-bound method calls (call()) and answers the providers of the
// client datasets that name it as their remote server.
class LvDCOMConnection : public remote::Connection {
    Q_OBJECT

public:
    // `registry` must outlive the connection; null means the process-wide one.
    explicit LvDCOMConnection(QObject* owner = nullptr, remote::ServerRegistry* registry = nullptr);
    ~LvDCOMConnection() override;
};

}  // namespace OMorvatOPR
