/*
 * Turns the command line of the host program into a HostOptions and works out where the module
 * lies by default. The options shared with other sessions come from session::sessionOptions, three
 * more are added here, and one parser handles them all. A refused command line gives no options,
 * just a message in `error`.
 */
#include "host/HostOptions.h"

#include <QDir>

#include "rtl/Exception.h"

using namespace Qt::Literals::StringLiterals;

namespace host {

namespace {

// Written by hand, not built from the option table, so a change to the options in parseHostOptions
// has to be repeated here.
QString helpText()
{
    return uR"(Usage: morvat-host [options]
Carga el módulo de Programación de Vacaciones Aplazadas/Causadas. La contraseña se toma de MORVAT_PASSWORD_FILE (un archivo que solo su dueño puede leer) o de MORVAT_PASSWORD, o se pregunta.

Options:
  -h, --help              Muestra esta ayuda.
  --version               Muestra la versión.
  --db <ALIAS>            Base de datos: archivo SQLite, URI postgresql:// (sin
                          contraseña) o nombre de base PostgreSQL.
  --server <DIRECCIONES>  Servidor de aplicaciones en la red (equipo:puerto,
                          varios separados por comas; si no MORVAT_SERVER); sin
                          él, el servidor corre en este proceso.
  --user <USUARIO>        Usuario de la sesión y de la base de datos (a lo sumo
                          8 caracteres); por omisión el del URI de --db, si no
                          MORVAT_USER, USER, LOGNAME o el de la cuenta.
  --company <CODIGO>      Código de la empresa seleccionada al iniciar (debe
                          existir).
  --params <TEXTO>        Texto de parámetros libres del proceso.
  --module <RUTA>         Ruta de libDIzArudo.so.
  --screenshot <ARCHIVO>  Dibuja la ventana sin pantalla, la guarda como PNG y
                          termina.
)"_s;
}

}  // namespace

std::optional<HostOptions> parseHostOptions(const QStringList& arguments, QString& error)
{
    HostOptions options;
    // The table's entries are tied to the fields of `options`, which parseOptions fills through
    // them; `options` must therefore exist before the table and outlive its use.
    session::OptionTable table = session::sessionOptions(options, session::CompanyRule::Optional);
    table << session::textOption(u"params"_s, options.parameters)
          << session::textOption(u"module"_s, options.modulePath)
          << session::textOption(u"screenshot"_s, options.screenshot);
    try {
        const session::Request request = session::parseOptions(table, arguments);
        // A request for help or the version also returns options, so the caller has to look at
        // helpText and version before it starts anything.
        if (request == session::Request::Help)
            options.helpText = helpText();
        options.version = request == session::Request::Version;
    } catch (const rtl::Exception& refusal) {
        error = refusal.message();
        return std::nullopt;
    }
    return options;
}

QString defaultModulePath(const QString& programDir)
{
    // absoluteFilePath neither resolves the ".." nor checks that the file exists: "/opt/app/bin"
    // gives "/opt/app/bin/../lib/morvat/libDIzArudo.so".
    return QDir(programDir).absoluteFilePath(QStringLiteral("../lib/morvat/libDIzArudo.so"));
}

}  // namespace host
