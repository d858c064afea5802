/*
 * Turns the command line into one job and an exit status: the options fill a Command, which must
 * ask for exactly one thing, and control passes to checking a settings file, storing a user or
 * serving. Checking and serving judge the settings by the same step, and serving goes on only when
 * that step finds no problem. The serving thread blocks the stop signals, starts the server,
 * sleeps until one arrives and then stops it in order. An rtl::Exception on any of these paths
 * ends as a message on `err` and a nonzero status.
 */
#include "server/ServerCommand.h"

#include <csignal>

#include "rtl/Exception.h"
#include "server/NetworkServer.h"
#include "server/ServerLog.h"
#include "server/access/ServerSettings.h"
#include "server/access/SessionOpener.h"
#include "server/access/UsersFile.h"
#include "session/SessionOptions.h"

using namespace Qt::Literals::StringLiterals;

namespace server {
namespace {

constexpr QStringView kUsage =
    u"Uso: morvat-server --config ARCHIVO.ini\n"
    u"     morvat-server --check-config ARCHIVO.ini\n"
    u"     morvat-server --add-user USUARIO --users ARCHIVO";
// Printed right after kUsage, hence the blank line it opens with; it ends in its own newline, so
// the caller only flushes.
constexpr QStringView kHelp =
    u"\n"
    u"Sirve el servidor de aplicaciones del módulo de vacaciones a los puestos de trabajo de\n"
    u"los auxiliares de nómina por gRPC y TLS: una sesión por cliente, cada una con su propia\n"
    u"conexión a la base de datos del archivo de configuración.\n"
    u"\n"
    u"  --config ARCHIVO        Sirve con la configuración de ARCHIVO hasta recibir SIGTERM;\n"
    u"                          entonces termina las peticiones en curso y cierra las\n"
    u"                          sesiones.\n"
    u"  --check-config ARCHIVO  Revisa la configuración y dice qué impide servir con ella.\n"
    u"  --add-user USUARIO      Añade el usuario (o cambia su contraseña) en el archivo de\n"
    u"  --users ARCHIVO         usuarios de una base SQLite; la contraseña se toma de\n"
    u"                          MORVAT_PASSWORD_FILE o MORVAT_PASSWORD, o se pregunta.\n"
    u"  -h, --help              Muestra esta ayuda.\n"
    u"  --version               Muestra la versión.\n"
    u"\n"
    u"Estado de salida: 0 detenido con SIGTERM o configuración en orden, 1 la configuración\n"
    u"no sirve o el servidor no pudo arrancar, 2 una opción no es válida.\n";

constexpr int kUnsound = 1;
constexpr int kBadCommandLine = 2;

struct Command {
    QString config;
    QString checkConfig;
    QString addUser;
    QString users;

    // Which one of the things the server does was asked for, given that
    // exactly one was.
    bool asksOne() const
    {
        // An option given an empty value counts as not given. `--add-user ana --users f` makes
        // `asked` 1 with neither name empty, and passes; `--config a.ini --users f` also makes it
        // 1, but only `addUser` is empty, so it is refused.
        const int asked =
            int(!config.isEmpty()) + int(!checkConfig.isEmpty()) + int(!addUser.isEmpty());
        return asked == 1 && addUser.isEmpty() == users.isEmpty();
    }
};

int addUser(const Command& command, QTextStream& out, QTextStream& err)
{
    try {
        access::addUserWithSessionPassword(command.users, command.addUser);
    } catch (const rtl::Exception& failure) {
        err << failure.message() << Qt::endl;
        return kUnsound;
    }
    out << u"Usuario %1 guardado en %2."_s.arg(command.addUser, command.users) << Qt::endl;
    return 0;
}

// The settings of `file`, or what keeps them from serving.
QStringList problemsOf(const QString& file, access::ServerSettings& settings)
{
    try {
        settings = access::readServerSettings(file);
    } catch (const rtl::Exception& failure) {
        // The message becomes the only problem, and `settings` keeps what the caller put there:
        // use it only when the list comes back empty.
        return {failure.message()};
    }
    return access::settingsProblems(settings);
}

int checkConfig(const QString& file, QTextStream& out, QTextStream& err)
{
    access::ServerSettings settings;
    const QStringList problems = problemsOf(file, settings);
    for (const QString& problem : problems)
        err << problem << Qt::endl;
    if (!problems.isEmpty())
        return kUnsound;
    out << u"La configuración %1 está en orden."_s.arg(file) << Qt::endl;
    return 0;
}

// The stopping that stop the server, held back from every thread so that
// only the waiting one takes them.
sigset_t stopSignals()
{
    sigset_t stopping;
    // The set starts uninitialised, and adding a signal to it before it is emptied is undefined.
    sigemptyset(&stopping);
    sigaddset(&stopping, SIGTERM);
    sigaddset(&stopping, SIGINT);
    return stopping;
}

int serve(const QString& file, QTextStream& err)
{
    access::ServerSettings settings;
    if (const QStringList problems = problemsOf(file, settings); !problems.isEmpty()) {
        for (const QString& problem : problems)
            err << problem << Qt::endl;
        return kUnsound;
    }
    const sigset_t stopping = stopSignals();
    // Must come before the server exists: threads inherit the mask of the one that creates them,
    // and NetworkServer starts its workers in its constructor. A worker with SIGTERM unblocked
    // could take it, ending the process by default without the orderly stop. sigwait also needs
    // the signals blocked.
    pthread_sigmask(SIG_BLOCK, &stopping, nullptr);
    try {
        // Declared before `server`, whose callback refers to it: destruction runs in reverse, so
        // the server has stopped before the opener goes.
        access::SessionOpener opener(settings, access::LoginLimiter::steadyClock, logLine);
        NetworkServer server(settings, [&opener](Login login) {
            access::OpenedSession opened = opener.open(
                {std::move(login.user), std::move(login.password), login.company, login.peer});
            return ServerSession::Opened{std::move(opened.server), opened.user, opened.company};
        });
        int received = 0;
        // A signal that came during start-up is still pending and is taken here at once.
        sigwait(&stopping, &received);
        logLine(u"deteniéndose (%1)"_s.arg(received == SIGTERM ? u"SIGTERM"_s : u"SIGINT"_s));
        // Returns once the sessions are closed, so the next log line holds; the destructor's own
        // stop() then finds no server and does nothing.
        server.stop();
        logLine(u"detenido"_s);
        return 0;
    } catch (const rtl::Exception& failure) {
        err << failure.message() << Qt::endl;
        return kUnsound;
    }
}

}  // namespace

int runServerCommand(const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    Command command;
    const session::OptionTable table{session::textOption(u"config"_s, command.config),
                                     session::textOption(u"check-config"_s, command.checkConfig),
                                     session::textOption(u"add-user"_s, command.addUser),
                                     session::textOption(u"users"_s, command.users)};
    session::Request request = session::Request::Run;
    try {
        request = session::parseOptions(table, QStringList{u"morvat-server"_s} + arguments);
        // Help and version ask for none of the three jobs, so only Run is held to the rule.
        if (request == session::Request::Run && !command.asksOne())
            throw rtl::Exception(
                u"Indique --config, --check-config o --add-user (con --users), uno de los tres."_s);
    } catch (const rtl::Exception& refusal) {
        err << refusal.message() << Qt::endl << kUsage.toString() << Qt::endl;
        return kBadCommandLine;
    }
    if (request == session::Request::Help) {
        out << kUsage.toString() << Qt::endl << kHelp.toString() << Qt::flush;
        return 0;
    }
    if (request == session::Request::Version) {
        out << "morvat-server " MORVAT_VERSION << Qt::endl;
        return 0;
    }
    if (!command.checkConfig.isEmpty())
        return checkConfig(command.checkConfig, out, err);
    if (!command.addUser.isEmpty())
        return addUser(command, out, err);
    // Neither of the other two was asked for, so asksOne() guarantees that `config` is not empty.
    return serve(command.config, err);
}

}  // namespace server
