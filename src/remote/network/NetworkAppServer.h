#pragma once

#include <net/morvat.grpc.pb.h>

#include <memory>
#include <string>

#include "remote/AppServer.h"
#include "remote/SessionValues.h"
#include "remote/network/ClientSettings.h"

namespace remote::network {

// The application server of a network server instance, as its client: one
// session on the server, logged in with the session's user, password and
// company, used from the thread that created it.
//
// Every request has a deadline (ClientSettings). When the server stops
// answering, the request raises rtl::EDatabaseError with
// remote::kLostConnectionMessage and the server is lost() from then on, so
// the connection lets it go and its next use logs in again, on whichever
// instance answers first. A session the server no longer knows (closed
// after its idle time, or by a restart) is lost the same way. What the
// server raised arrives as the same class with the same message. A request a
// busy server refused, having run none of it, is sent again after a pause,
// within its deadline.
class NetworkAppServer : public AppServer {
public:
    // Logs in on the first of the settings' addresses that answers. Raises
    // rtl::EDatabaseError when none answers (naming them), when a server's
    // certificate is not trusted, and with the server's own message when it
    // refuses the login; the password goes only to a server whose
    // certificate it trusts and is kept nowhere. An instance that is busy (at
    // its limit of sessions) is asked again, after the others, until the
    // login's deadline.
    NetworkAppServer(const ClientSettings& settings, const SessionValues& session);
    // Closes the session on the server, briefly and without raising.
    ~NetworkAppServer() override;
    NetworkAppServer(const NetworkAppServer&) = delete;
    NetworkAppServer& operator=(const NetworkAppServer&) = delete;

    db::DataPacket getRecords(const QString& providerName, const db::Params& params,
                              const QString& commandText) override;
    rtl::Variant call(const QString& method, std::span<rtl::Variant> args) override;
    bool lost() const override { return m_lost; }

    // The instance the session is on, as it was given.
    const QString& address() const { return m_address; }

private:
    // Opens the session on the first instance that takes it (constructor).
    void logIn(const morvat::net::OpenSessionRequest& request);
    // A request's failure: raises it, noting first whether the server is lost.
    [[noreturn]] void fail(const grpc::Status& status, std::chrono::milliseconds deadline);

    ClientSettings m_settings;
    QString m_address;
    std::shared_ptr<grpc::Channel> m_channel;
    std::unique_ptr<morvat::net::AppServer::Stub> m_stub;
    std::string m_token;
    bool m_lost = false;
};

}  // namespace remote::network
