#include "session/Session.h"

#include "direct/ConnectionSpec.h"
#include "session/Company.h"

namespace session {

SessionLogin openSession(const SessionOptions& options, bool interactive)
{
    existingDatabase(options.alias, options.server, options.user);
    SessionLogin login = logIn(options.alias, options.server, options.user, interactive);
    if (options.company) {
        requireCompany(direct::ConnectionSpec::parse(options.alias, options.server, login.user,
                                                     login.password),
                       *options.company);
    }
    return login;
}

}  // namespace session
