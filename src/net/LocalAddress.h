#pragma once

#include <QString>

namespace net {

// Whether plain text between a client and a server at `address` stays on
// this machine: a unix socket ("unix:PATH") or 127.0.0.1 ("127.0.0.1:PORT").
// Neither end sends anything else without TLS.
bool staysOnThisMachine(const QString& address);

}  // namespace net
