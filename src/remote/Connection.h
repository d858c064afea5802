#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <span>

#include "db/ProviderServer.h"
#include "remote/AppServer.h"
#include "remote/SessionValues.h"

namespace remote {

class ServerRegistry;

// A client's connection to an application server: the object the component
// package's remote connection is built on. It names its server by
// ServerGUID and/or ServerName, resolves it in a ServerRegistry when it
// connects, and hands the server the session values.
//
// Client datasets name it as their remote server: it answers their provider
// requests by connecting on first use and asking its server. Changing the
// server's identity or the session while connected disconnects, so the next
// use starts the server that is named now.
//
// Transports: the protocol of the session selects how the server is reached;
// "local" (and an empty protocol) runs it in this process, "grpc" reaches a
// network server where a transport for it is registered (ServerRegistry).
// A protocol without a transport is refused with rtl::EDatabaseError.
class Connection : public QObject, public db::ProviderServer {
    Q_OBJECT

public:
    static constexpr QStringView kLocalProtocol = u"local";
    static constexpr QStringView kNetworkProtocol = u"grpc";

    // `registry` must outlive the connection; null means ServerRegistry::global().
    explicit Connection(QObject* owner = nullptr, ServerRegistry* registry = nullptr);
    ~Connection() override;

    const QString& serverGuid() const { return m_serverGuid; }
    void setServerGuid(const QString& guid);
    const QString& serverName() const { return m_serverName; }
    void setServerName(const QString& name);
    const SessionValues& session() const { return m_session; }
    void setSession(const SessionValues& session);

    bool connected() const { return m_server != nullptr; }
    void setConnected(bool connected);
    // Creates the server when not connected. Raises rtl::EDatabaseError when
    // neither identity is set, for an unknown protocol or server, and passes
    // on what the server's factory raises; the connection then stays
    // disconnected.
    void open();
    // Destroys the server; no effect when not connected.
    void close();

    // The connected server, connecting first when needed (raises as open()).
    // The reference stays valid until the connection closes.
    AppServer& appServer();

    // Connects when needed and asks the server (raises as open() and as the
    // server's getRecords). A server that reports itself lost afterwards is
    // let go (see AppServer::lost), here and in call().
    db::DataPacket getRecords(const QString& providerName, const db::Params& params,
                              const QString& commandText) override;
    // Connects when needed and calls the server's method by name.
    rtl::Variant call(const QString& method, std::span<rtl::Variant> args);

private:
    void releaseIfLost();

    ServerRegistry* m_registry;
    QString m_serverGuid;
    QString m_serverName;
    SessionValues m_session;
    std::unique_ptr<AppServer> m_server;
};

}  // namespace remote
