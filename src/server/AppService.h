#pragma once

#include <grpcpp/server_context.h>
#include <net/morvat.pb.h>

#include <chrono>
#include <functional>
#include <optional>

#include "server/SessionTable.h"

namespace server {

// Who a clerk is as the server sees it, what a login says, and what the
// login yields: the transport-free side of opening a session.
struct Login {
    QString user;
    QString password;
    std::optional<int> company;  // none: the clerk picks one in the form
    QString peer;                // as the transport names it, port included
};
using SessionOpening = std::function<ServerSession::Opened(Login)>;

// The application server's service: each request on the session its token
// names, queued on that session's strand and answered from there, within the
// call deadline (the client's, or the server's own when that is shorter); no
// thread of the transport waits for a session. Failures answer the family's
// class and message (net/Failure.h); a session whose server lost its
// database is closed and answered UNAVAILABLE, so its client logs in anew.
// One log line per session opened and closed and per failed request, with
// the request's name and the failure's class, never its values.
class AppService {
public:
    // Answers a request: called once, from any thread.
    using Finish = std::function<void(const grpc::Status&)>;

    AppService(SessionTable& sessions, SessionOpening opening,
               std::chrono::milliseconds callDeadline);

    // Each of the requests: `reply` is filled and `finish` called when it is
    // answered, which may be after the handler returns.
    void openSession(grpc::ServerContext& context, const morvat::net::OpenSessionRequest& request,
                     morvat::net::OpenSessionReply& reply, Finish finish);
    void getRecords(grpc::ServerContext& context, const morvat::net::GetRecordsRequest& request,
                    morvat::net::GetRecordsReply& reply, Finish finish);
    void call(grpc::ServerContext& context, const morvat::net::CallRequest& request,
              morvat::net::CallReply& reply, Finish finish);
    void closeSession(grpc::ServerContext& context, const morvat::net::CloseSessionRequest& request,
                      morvat::net::CloseSessionReply& reply, Finish finish);

private:
    // What a request is called in the log, made only when it is logged.
    using RequestName = std::function<QString()>;

    SessionTable::Clock::time_point deadlineOf(const grpc::ServerContext& context) const;
    // Queues `work` on the session of `token` and answers from the strand.
    void onSession(grpc::ServerContext& context, const std::string& token, RequestName request,
                   std::function<void(remote::AppServer&)> work, Finish finish);
    // The answer to a request of `session` that raised `failure` (or none).
    grpc::Status answer(ServerSession& session, const std::string& token, const QString& peer,
                        const RequestName& request, std::exception_ptr failure);
    // Closes the session of a server that lost its database.
    void closeLost(const std::string& token, const QString& peer);

    SessionTable& m_sessions;
    SessionOpening m_opening;
    std::chrono::milliseconds m_callDeadline;
};

// The identity a token is bound to: the peer's address without its port
// (a channel may reconnect from another) and, when it showed one, the
// subject of its client certificate.
QString peerIdentity(const grpc::ServerContext& context);

}  // namespace server
