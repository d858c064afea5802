/*
 * Judges an address by its prefix alone, so "localhost:PORT" is not local.
 */
#include "net/LocalAddress.h"

namespace net {

bool staysOnThisMachine(const QString& address)
{
    return address.startsWith(u"unix:") || address.startsWith(u"127.0.0.1:");
}

}  // namespace net
