#pragma once

#include <grpcpp/server.h>
#include <net/health.grpc.pb.h>
#include <net/morvat.grpc.pb.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "server/AppService.h"
#include "server/RequestsInFlight.h"
#include "server/SessionTable.h"
#include "server/access/ServerSettings.h"

namespace server {

class RequestKind;

// morvat-server's service on the settings' listeners: TLS on every one
// (with the clients' certificates checked when the settings name their
// authority), plain text only on those the settings allow, which must stay
// on this machine; the standard health service beside it.
//
// The settings' worker threads carry the transport's work (TLS, messages
// in and out), each on a completion queue of its own; a session's work runs
// on its own strand, which answers the request itself, so that a request
// costs one hand-over from the transport to the session and none back.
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
    void addKinds();
    // Shuts the queues down and waits until each is drained.
    void stopQueues();

    access::ServerSettings m_settings;
    SessionTable m_sessions;
    AppService m_service;
    morvat::net::AppServer::AsyncService m_requests;
    grpc::health::v1::Health::AsyncService m_health;
    std::atomic<bool> m_serving{false};
    RequestsInFlight m_inFlight;
    std::vector<std::unique_ptr<RequestKind>> m_kinds;
    std::unique_ptr<grpc::Server> m_server;
    std::vector<std::unique_ptr<grpc::ServerCompletionQueue>> m_queues;
    std::vector<std::thread> m_workers;
    QStringList m_addresses;
};

}  // namespace server
