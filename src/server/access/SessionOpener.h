#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "remote/AppServer.h"
#include "server/access/LoginLimiter.h"
#include "server/access/ServerSettings.h"

namespace appserver {
class MNmPvacaServer;
}

namespace server::access {

// What a clerk's client sends to open a session.
struct ClerkLogin {
    QString user;
    QString password;
    std::optional<int> company;  // none: the clerk picks one in the form
    // The client's address as the transport names it ("ipv4:ADDR:PORT",
    // "ipv6:[ADDR]:PORT", "unix:PATH"); failed logins are counted per address
    // and user, whatever the port.
    QString peer;
};

// A session that passed the login: its server, and who it is for. The user
// and company are the login's, never what the client claims later; the
// server stores vacations for that user only (ClerkServer.h).
struct OpenedSession {
    std::unique_ptr<remote::AppServer> server;
    QString user;
    int company = 0;  // 0 when the login named none
};

// Opens the clerks' sessions on the settings' database, from many threads at
// once.
//
// PostgreSQL: the session's connection logs in as the clerk's own role with
// the clerk's password, so the database's grants and its own records of who
// did what name the clerk. SQLite: the clerk's password is checked against
// the users file (UsersFile.h), read anew at each login so a user added or
// removed counts at once.
//
// A refusal raises rtl::Exception in Spanish and opens nothing: a wrong
// password and an unknown user read the same, so the message does not tell
// which users exist; a company the database does not hold is named. Failed
// logins are counted per address and user (LoginLimiter.h), all but those
// that did not reach the database: while one is held back, its logins are
// refused without looking at the password. Each refusal is logged, one line,
// without the password.
class SessionOpener {
public:
    using Log = std::function<void(const QString& line)>;

    // `log` receives the lines for the server's log (default: standard error),
    // on the threads that open sessions, several at once.
    // Raises rtl::EDatabaseError when the settings name no database.
    explicit SessionOpener(const ServerSettings& settings,
                           LoginLimiter::Clock clock = LoginLimiter::steadyClock, Log log = {});

    // Wipes the password of `login` once used: moved in, that is the only
    // copy (a copy shares its characters, which the wipe cannot reach then).
    // Raises rtl::Exception for a refusal and rtl::EDatabaseError when the
    // database cannot be reached.
    OpenedSession open(ClerkLogin login);

private:
    // The clerk's server, or nullptr when the user or password is wrong.
    std::unique_ptr<appserver::MNmPvacaServer> logIn(const ClerkLogin& login);
    void logRefusal(const ClerkLogin& login, const QString& reason);
    // Logs the refusal of `login` for `reason` and raises `message`.
    [[noreturn]] void refuse(const ClerkLogin& login, const QString& reason,
                             const QString& message);

    ServerSettings m_settings;
    bool m_postgreSql = false;
    LoginLimiter m_limiter;
    Log m_log;
};

}  // namespace server::access
