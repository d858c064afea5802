#include "host/HostOptions.h"

#include <QCommandLineParser>
#include <QDir>
#include <QUrl>

namespace host {

namespace {

QString loginName()
{
    for (const char* variable : {"MORVAT_USER", "USER", "LOGNAME"}) {
        const QString value = qEnvironmentVariable(variable).trimmed();
        if (!value.isEmpty())
            return value;
    }
    return {};
}

bool carriesPassword(const QString& alias)
{
    const QUrl url(alias);
    const QString scheme = url.scheme().toLower();
    return (scheme == u"postgresql" || scheme == u"postgres") && !url.password().isEmpty();
}

}  // namespace

std::optional<HostOptions> ParseHostOptions(const QStringList& arguments, QString& error)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Carga el módulo de Programación de Vacaciones Aplazadas/Causadas. "
                       "La contraseña se toma de MORVAT_PASSWORD o se pregunta."));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Muestra esta ayuda."));
    const QCommandLineOption db(QStringLiteral("db"),
                                QStringLiteral("Base de datos: archivo SQLite, URI postgresql:// "
                                               "(sin contraseña) o nombre de base PostgreSQL."),
                                QStringLiteral("ALIAS"));
    const QCommandLineOption server(QStringLiteral("server"),
                                    QStringLiteral("Servidor PostgreSQL (equipo[:puerto])."),
                                    QStringLiteral("SERVIDOR"));
    const QCommandLineOption user(QStringLiteral("user"),
                                  QStringLiteral("Usuario de la sesión (a lo sumo 8 caracteres)."),
                                  QStringLiteral("USUARIO"));
    const QCommandLineOption company(
        QStringLiteral("company"), QStringLiteral("Código de la empresa seleccionada al iniciar."),
        QStringLiteral("CODIGO"));
    const QCommandLineOption params(QStringLiteral("params"),
                                    QStringLiteral("Texto de parámetros libres del proceso."),
                                    QStringLiteral("TEXTO"));
    const QCommandLineOption module(QStringLiteral("module"),
                                    QStringLiteral("Ruta de libDIzArudo.so."),
                                    QStringLiteral("RUTA"));
    const QCommandLineOption screenshot(
        QStringLiteral("screenshot"),
        QStringLiteral("Dibuja la ventana sin pantalla, la guarda como PNG y termina."),
        QStringLiteral("ARCHIVO"));
    parser.addOptions({help, db, server, user, company, params, module, screenshot});

    if (!parser.parse(arguments)) {
        error = parser.errorText();
        return std::nullopt;
    }
    HostOptions options;
    if (parser.isSet(help)) {
        // Read before the application object exists, which names the program.
        options.helpText = parser.helpText().replace(QStringLiteral("<executable_name>"),
                                                     QStringLiteral("morvat-host"));
        return options;
    }
    if (!parser.positionalArguments().isEmpty()) {
        error =
            QStringLiteral("Argumento no reconocido: %1").arg(parser.positionalArguments().first());
        return std::nullopt;
    }
    options.alias = parser.value(db).trimmed();
    if (options.alias.isEmpty()) {
        error = QStringLiteral("Falta --db: la base de datos de la sesión.");
        return std::nullopt;
    }
    if (carriesPassword(options.alias)) {
        error = QStringLiteral(
            "La contraseña no se acepta en la línea de órdenes; quítela de --db "
            "y use MORVAT_PASSWORD.");
        return std::nullopt;
    }
    options.server = parser.value(server);
    options.user = parser.isSet(user) ? parser.value(user) : loginName();
    options.company = parser.value(company);
    options.parameters = parser.value(params);
    options.modulePath = parser.value(module);
    options.screenshot = parser.value(screenshot);
    return options;
}

QString DefaultModulePath(const QString& programDir)
{
    return QDir(programDir).absoluteFilePath(QStringLiteral("../lib/libDIzArudo.so"));
}

}  // namespace host
