#pragma once

#include <QString>

#include "db/DataPacket.h"
#include "db/Params.h"

namespace db {

// Something that answers the records of a named provider: the application
// server, seen from a client dataset. Implementations raise EDatabaseError
// (or another exception of the family) for an unknown provider or a failed
// statement; the client dataset passes it on unchanged.
class ProviderServer {
public:
    virtual ~ProviderServer() = default;

    // The rows of `providerName` for the given parameter values. A non-empty
    // `commandText` is the client's own statement, for providers that accept
    // one; the server decides whether it does.
    virtual DataPacket getRecords(const QString& providerName, const Params& params,
                                  const QString& commandText) = 0;
};

}  // namespace db
