#pragma once

#include <grpcpp/server.h>

#include <memory>

#include "server/AppService.h"
#include "server/SessionTable.h"
#include "server/access/ServerSettings.h"

namespace server {

// morvat-server's service on the settings' listeners: TLS on every one
// (with the clients' certificates checked when the settings name their
// authority), plain text only on those the settings allow, which must stay
// on this machine; the standard health service beside it.
class NetworkServer {
public:
    // Starts serving. Raises rtl::Exception, in Spanish, when a TLS file
    // cannot be read, a plain-text listener would leave the machine, or no
    // listener can be bound (naming them).
    NetworkServer(const access::ServerSettings& settings, SessionOpening opening);
    ~NetworkServer();

    // The listeners as bound: a port 0 of the settings replaced by the one
    // the system chose.
    const QStringList& addresses() const { return m_addresses; }

    // Stops taking requests, lets those in flight finish within the call
    // deadline (then cancels them), and closes every session.
    void stop();

private:
    access::ServerSettings m_settings;
    SessionTable m_sessions;
    AppService m_service;
    std::unique_ptr<grpc::Server> m_server;
    QStringList m_addresses;
};

}  // namespace server
