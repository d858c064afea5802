#include "host/HostOptions.h"

#include <QCommandLineParser>
#include <QDir>

#include "rtl/Exception.h"
#include "session/Company.h"
#include "session/Password.h"

namespace host {

namespace {

struct ValueOption {
    const char16_t* name;
    const char16_t* valueName;
    const char16_t* description;
    QString HostOptions::*field;
};

constexpr ValueOption kValueOptions[] = {
    {u"db", u"ALIAS",
     u"Base de datos: archivo SQLite, URI postgresql:// (sin contraseña) o nombre de base "
     u"PostgreSQL.",
     &HostOptions::alias},
    {u"server", u"SERVIDOR", u"Servidor PostgreSQL (equipo[:puerto]).", &HostOptions::server},
    {u"user", u"USUARIO",
     u"Usuario de la sesión y de la base de datos (a lo sumo 8 caracteres); por omisión el del "
     u"URI de --db, si no MORVAT_USER, USER, LOGNAME o el de la cuenta.",
     &HostOptions::user},
    {u"company", u"CODIGO", u"Código de la empresa seleccionada al iniciar (debe existir).",
     &HostOptions::company},
    {u"params", u"TEXTO", u"Texto de parámetros libres del proceso.", &HostOptions::parameters},
    {u"module", u"RUTA", u"Ruta de libDIzArudo.so.", &HostOptions::modulePath},
    {u"screenshot", u"ARCHIVO", u"Dibuja la ventana sin pantalla, la guarda como PNG y termina.",
     &HostOptions::screenshot},
};

}  // namespace

std::optional<HostOptions> ParseHostOptions(const QStringList& arguments, QString& error)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Carga el módulo de Programación de Vacaciones Aplazadas/Causadas. "
                       "La contraseña se toma de MORVAT_PASSWORD_FILE (un archivo que solo "
                       "su dueño puede leer) o de MORVAT_PASSWORD, o se pregunta."));
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Muestra esta ayuda."));
    parser.addOption(help);
    for (const ValueOption& option : kValueOptions) {
        parser.addOption(QCommandLineOption(QString::fromUtf16(option.name),
                                            QString::fromUtf16(option.description),
                                            QString::fromUtf16(option.valueName)));
    }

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
    for (const ValueOption& option : kValueOptions)
        options.*option.field = parser.value(QString::fromUtf16(option.name));
    options.alias = options.alias.trimmed();
    if (options.alias.isEmpty()) {
        error = QStringLiteral("Falta --db: la base de datos de la sesión.");
        return std::nullopt;
    }
    try {
        session::RequireAliasWithoutPassword(options.alias);
        if (!options.company.trimmed().isEmpty())
            session::CompanyCode(options.company);
    } catch (const rtl::Exception& refusal) {
        error = refusal.message();
        return std::nullopt;
    }
    return options;
}

QString DefaultModulePath(const QString& programDir)
{
    return QDir(programDir).absoluteFilePath(QStringLiteral("../lib/libDIzArudo.so"));
}

}  // namespace host
