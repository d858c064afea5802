#include "appserver/MNmPvaca/MNmPvacaServer.h"
#include "remote/ServerRegistry.h"

namespace appserver {
namespace {

// The module opens its server by name through the process's registry and
// never includes it; whatever hosts the server in process links this object,
// so the server is there before the first load. A program or test that
// registers another server under the same name later replaces this one.
[[maybe_unused]] const bool kRegistered = [] {
    MNmPvacaServer::registerIn(remote::ServerRegistry::global());
    return true;
}();

}  // namespace
}  // namespace appserver
