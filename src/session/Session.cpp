/*
 * Opens a program's session in two steps: openSession() checks the options and obtains the login,
 * then moduleSession() turns both into the values the module is loaded with. Both steps ask
 * applicationServer() whether a server is named, so the options and MORVAT_SERVER must not change
 * between them. With a server, no database is opened here; without one, the database and company
 * are checked locally.
 */
#include "session/Session.h"

#include <utility>

#include "direct/ConnectionSpec.h"
#include "remote/Connection.h"
#include "rtl/Exception.h"
#include "session/Company.h"

namespace session {

namespace {

SessionLogin serverLogin(const SessionOptions& options, bool interactive)
{
    // This path does not go through logIn(), which makes the same check, so it is repeated here.
    requireAliasWithoutPassword(options.alias);
    SessionLogin login;
    login.user = options.user.isEmpty() ? loginName() : options.user;
    if (login.user.trimmed().isEmpty()) {
        throw rtl::Exception(QStringLiteral(
            "No se indicó el usuario de la sesión: indíquelo con --user o con MORVAT_USER."));
    }
    login.password = sessionPassword(true, interactive, login.user);
    return login;
}

}  // namespace

SessionLogin openSession(const SessionOptions& options, bool interactive)
{
    if (!applicationServer(options).isEmpty())
        return serverLogin(options, interactive);
    // Called for what it refuses; the result is not used. Coming before logIn(), it stops a wrong
    // database name before the user is asked for a password.
    existingDatabase(options.alias, {}, options.user);
    SessionLogin login = logIn(options.alias, {}, options.user, interactive);
    if (options.company) {
        // The check opens the database, so it has to wait for the login. The alias is parsed
        // again, this time with the user and password found.
        requireCompany(direct::ConnectionSpec::parse(options.alias, {}, login.user, login.password),
                       *options.company);
    }
    return login;
}

remote::SessionValues moduleSession(const SessionOptions& options, SessionLogin&& login)
{
    remote::SessionValues session;
    session.server = applicationServer(options);
    session.protocol = (session.server.isEmpty() ? remote::Connection::kLocalProtocol
                                                 : remote::Connection::kNetworkProtocol)
                           .toString();
    session.alias = options.alias;
    session.user = login.user;
    // No company is passed as an empty text, which differs from "0", the text of company code 0.
    session.company = options.company ? QString::number(*options.company) : QString();
    // Leaves login.password empty, so the password has moved to the session values; login.user is
    // copied and stays readable.
    session.password = std::exchange(login.password, {});
    return session;
}

}  // namespace session
