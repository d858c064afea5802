#pragma once

#include "remote/SessionValues.h"
#include "session/Password.h"
#include "session/SessionOptions.h"

namespace session {

// The login to the database of `options` (logIn(); `interactive` as there),
// once that database is known to exist (existingDatabase()) and, when the
// options name a company, the company to be in it (requireCompany()). With an
// application server (applicationServer()), the login to that server: the
// user as logIn() finds it and a password, always asked for; the server
// checks both, and the company, itself. Raises what those raise; the
// password is returned and shown nowhere.
SessionLogin openSession(const SessionOptions& options, bool interactive);

// What the module is loaded with for the session `login` opened: the database,
// the application server (in this process, or on the network when the options
// name one), the user, the company and the password, taken out of `login`.
// The caller adds what only it knows (free parameters, its version).
remote::SessionValues moduleSession(const SessionOptions& options, SessionLogin&& login);

}  // namespace session
