#pragma once

#include <net/morvat.grpc.pb.h>

#include <chrono>
#include <functional>

#include "server/SessionTable.h"

namespace server {

// Who a clerk is as the server sees it, what a login says, and what the
// login yields: the transport-free side of opening a session.
struct Login {
    QString user;
    QString password;
    int company = 0;
    QString peer;  // as the transport names it, port included
};
using SessionOpening = std::function<ServerSession::Opened(Login)>;

// The application server's service: each request on the session its token
// names, on that session's strand, within the call deadline (the client's,
// or the server's own when that is shorter). Failures answer the family's
// class and message (net/Failure.h); a session whose server lost its
// database is closed and answered UNAVAILABLE, so its client logs in anew.
// One log line per session opened and closed and per failed request, with
// the request's name and the failure's class, never its values.
class AppService final : public morvat::net::AppServer::Service {
public:
    AppService(SessionTable& sessions, SessionOpening opening,
               std::chrono::milliseconds callDeadline);

    grpc::Status OpenSession(grpc::ServerContext* context,
                             const morvat::net::OpenSessionRequest* request,
                             morvat::net::OpenSessionReply* reply) override;
    grpc::Status GetRecords(grpc::ServerContext* context,
                            const morvat::net::GetRecordsRequest* request,
                            morvat::net::GetRecordsReply* reply) override;
    grpc::Status Call(grpc::ServerContext* context, const morvat::net::CallRequest* request,
                      morvat::net::CallReply* reply) override;
    grpc::Status CloseSession(grpc::ServerContext* context,
                              const morvat::net::CloseSessionRequest* request,
                              morvat::net::CloseSessionReply* reply) override;

private:
    SessionTable::Clock::time_point deadlineOf(const grpc::ServerContext& context) const;
    // Runs `work` on the session of `token`, answering its failures.
    grpc::Status onSession(grpc::ServerContext& context, const std::string& token,
                           const QString& request,
                           const std::function<void(remote::AppServer&)>& work);

    SessionTable& m_sessions;
    SessionOpening m_opening;
    std::chrono::milliseconds m_callDeadline;
};

// The identity a token is bound to: the peer's address without its port
// (a channel may reconnect from another) and, when it showed one, the
// subject of its client certificate.
QString peerIdentity(const grpc::ServerContext& context);

}  // namespace server
