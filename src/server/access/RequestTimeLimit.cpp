/*
 * Runs a request under a cancelling deadline and rewords an rtl::Exception that follows a
 * cancellation.
 */
#include "server/access/RequestTimeLimit.h"

#include "direct/ResponseDeadline.h"
#include "rtl/Exception.h"

namespace server::access {

void runWithin(std::chrono::steady_clock::time_point deadline, const std::function<void()>& request)
{
    // Measured before the request, since little or nothing is left once it fails; a deadline
    // already past is shown as 0.0.
    const std::chrono::duration<double> allowed = deadline - std::chrono::steady_clock::now();
    const direct::CallDeadline bound(deadline);
    try {
        request();
    } catch (const rtl::Exception&) {
        if (!bound.cancelled())
            throw;
        throw rtl::EDatabaseError(
            QStringLiteral("El servidor de aplicaciones canceló la petición porque superó su "
                           "tiempo máximo de %1 s; se deshizo lo que había empezado. Inténtelo "
                           "de nuevo más tarde.")
                .arg(std::max(allowed.count(), 0.0), 0, 'f', 1));
    }
}

}  // namespace server::access
