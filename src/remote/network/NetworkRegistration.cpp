#include "remote/Connection.h"
#include "remote/ServerRegistry.h"
#include "remote/network/NetworkAppServer.h"

namespace remote::network {
namespace {

// Like the in-process server's registration: whatever links this object can
// reach network servers through remote::Connection, and the module never
// names the transport.
[[maybe_unused]] const bool kRegistered = [] {
    ServerRegistry::global().addTransport(
        Connection::kNetworkProtocol.toString(),
        [](const QString&, const QString&,
           const SessionValues& session) -> std::unique_ptr<AppServer> {
            return std::make_unique<NetworkAppServer>(clientSettings(session.server), session);
        });
    return true;
}();

}  // namespace
}  // namespace remote::network
