#pragma once

#include <chrono>
#include <functional>

namespace server::access {

// Runs one request of a clerk's session so that it holds nothing past
// `deadline`, when its client no longer waits for it: a statement still
// running then is cancelled (direct::CallDeadline), which rolls back the
// transaction it ran in and leaves the session's connection usable for the
// next request.
//
// A request that fails after its statement was cancelled raises
// rtl::EDatabaseError "El servidor de aplicaciones canceló la petición ...",
// naming the time it had; one that ended anyway stands as it ended. Anything
// else `request` raises passes through.
void runWithin(std::chrono::steady_clock::time_point deadline,
               const std::function<void()>& request);

}  // namespace server::access
