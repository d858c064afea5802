/*
 * Turns a clerk's login into a session: the limiter is asked first, then logIn checks the password
 * and connects, then the company is checked, and the connected server is wrapped in a ClerkServer.
 * What logIn reports decides what the limiter is told: a null server leaves the attempt counted,
 * while an unreachable database or an unreadable users file takes it back. Refusals carry two
 * texts, a reason for the log and a message for the clerk.
 */
#include "server/access/SessionOpener.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QTextStream>

#include <cstdio>

#include "appserver/MNmPvaca/MNmPvacaServer.h"
#include "direct/ConnectFailure.h"
#include "direct/ConnectionSpec.h"
#include "rtl/Exception.h"
#include "server/access/ClerkServer.h"
#include "server/access/UsersFile.h"
#include "session/Company.h"

namespace server::access {

namespace {

// The same for a wrong password and an unknown user, so that a refusal does
// not tell which users exist.
constexpr QStringView kWrongLogin = u"Usuario o contraseña incorrectos.";

// A client's text as one line of the log, so a name cannot forge lines.
QString printable(const QString& text)
{
    // Compiled once and shared by the threads that log; a user sent as "ana", a newline and "x" is
    // logged as "ana?x".
    static const QRegularExpression control(QStringLiteral("[\\x00-\\x1f\\x7f]"));
    return QString(text).replace(control, QStringLiteral("?"));
}

void toStandardError(const QString& line)
{
    QTextStream(stderr) << line << '\n' << Qt::flush;
}

// The database no longer needs the password once connected; the driver
// would keep it for reopening, which the server never does.
void forgetPassword(const appserver::MNmPvacaServer& server)
{
    // A QSqlDatabase copy refers to the same connection, so setting the password on this handle
    // changes the server's own.
    QSqlDatabase handle = server.database();
    handle.setPassword(QString());
}

}  // namespace

SessionOpener::SessionOpener(const ServerSettings& settings, LoginLimiter::Clock clock, Log log)
    : m_settings(settings),
      m_postgreSql(direct::ConnectionSpec::parse(settings.database).driver() ==
                   direct::ConnectionSpec::Driver::PostgreSql),
      m_limiter(std::move(clock)),
      m_log(log ? std::move(log) : Log(toStandardError))
{
}

OpenedSession SessionOpener::open(ClerkLogin login)
{
    // Set before anything can throw, so the password is wiped on refusals and errors as well as on
    // success.
    const auto wiped = qScopeGuard([&] { wipe(login.password); });
    if (const auto wait = m_limiter.begin(login.peer, login.user); wait.count() > 0) {
        refuse(login,
               QStringLiteral("retenido %1 s más tras varios intentos fallidos").arg(wait.count()),
               QStringLiteral("Demasiados intentos fallidos de inicio de sesión de este usuario "
                              "desde esta dirección: espere %1 s e inténtelo de nuevo.")
                   .arg(wait.count()));
    }
    std::unique_ptr<appserver::MNmPvacaServer> server;
    try {
        server = logIn(login);
    } catch (const rtl::EDatabaseError& error) {
        // An unreachable database says nothing about the password, so the attempt is taken back;
        // other database errors leave it counted.
        if (direct::classifyConnectFailure(error.message()) == direct::ConnectFailure::Unreachable)
            m_limiter.abandoned(login.peer, login.user);
        logRefusal(login, error.message());
        throw;
    } catch (const rtl::Exception& error) {
        // The users file could not be read: the server's fault, not the clerk's.
        m_limiter.abandoned(login.peer, login.user);
        logRefusal(login, error.message());
        throw;
    }
    if (!server)
        refuse(login, QStringLiteral("usuario o contraseña incorrectos"), kWrongLogin.toString());
    // Told before the company is checked: the password was right, so a wrong company must not
    // count as a failed login.
    m_limiter.succeeded(login.peer, login.user);
    if (login.company) {
        // When this throws, unwinding destroys `server`, so no session outlives the refusal.
        try {
            session::requireCompany(server->database(), m_settings.database, *login.company);
        } catch (const rtl::Exception& error) {
            logRefusal(login, error.message());
            throw;
        }
    }
    return {std::make_unique<ClerkServer>(std::move(server), login.user), login.user,
            login.company.value_or(0)};
}

std::unique_ptr<appserver::MNmPvacaServer> SessionOpener::logIn(const ClerkLogin& login)
{
    // Refused before the users file or the database is touched; open() reports it like a wrong
    // password.
    if (login.user.isEmpty() || login.password.isEmpty())
        return nullptr;
    if (!m_postgreSql && !checkUser(m_settings.usersFile, login.user, login.password))
        return nullptr;
    remote::SessionValues values;
    values.alias = m_settings.database;
    values.user = login.user;
    // SQLite has no login of its own: the password was checked above.
    if (m_postgreSql)
        values.password = login.password;
    const auto wiped = qScopeGuard([&] { wipe(values.password); });
    try {
        std::unique_ptr<appserver::MNmPvacaServer> server = appserver::MNmPvacaServer::open(values);
        forgetPassword(*server);
        return server;
    } catch (const rtl::EDatabaseError& error) {
        // Only a login PostgreSQL itself refused becomes nullptr; the rest goes on to open(),
        // which tells an unreachable database apart.
        if (m_postgreSql &&
            direct::classifyConnectFailure(error.message()) == direct::ConnectFailure::LoginRefused)
            return nullptr;
        throw;
    }
}

void SessionOpener::logRefusal(const ClerkLogin& login, const QString& reason)
{
    // The three texts go in through one arg() call, so a user named "%2" is logged as such and not
    // replaced by the address.
    m_log(QStringLiteral("morvat-server: inicio de sesión rechazado: usuario '%1' desde %2: %3")
              .arg(printable(login.user), printable(login.peer), printable(reason)));
}

void SessionOpener::refuse(const ClerkLogin& login, const QString& reason, const QString& message)
{
    logRefusal(login, reason);
    throw rtl::Exception(message);
}

}  // namespace server::access
