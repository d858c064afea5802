/*
 * Reads the server's ini file into a ServerSettings and judges whether the settings fit together.
 * readServerSettings() looks each key of the file up in kKeys and lets its reader parse and store
 * the value, raising at the first one that is unknown or malformed. settingsProblems() instead
 * gathers what it finds wrong across keys and in the files they name, so that it can be shown
 * together. The settings carry the password only as the name of a file or variable;
 * databasePassword() fetches it.
 */
#include "server/access/ServerSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QUrl>

#include <limits>
#include <optional>

#include "direct/ConnectionSpec.h"
#include "rtl/Exception.h"
#include "server/access/TlsFiles.h"
#include "server/access/UsersFile.h"
#include "session/Password.h"

namespace server::access {

namespace {

// The values of one settings file, each read by its key's kind; every
// refusal names the file and the key.
class IniReader {
public:
    IniReader(const QSettings& ini, const QString& file) : m_ini(ini), m_file(file) {}

    [[noreturn]] void refuse(QStringView key, const QString& reason) const
    {
        throw rtl::Exception(QStringLiteral("El archivo de configuración %1, clave %2: %3.")
                                 .arg(m_file, key.toString(), reason));
    }

    QStringList list(QStringView key) const
    {
        // QSettings gives an unquoted value with commas as a string list and others as one string:
        // `a:1, b:2` makes two items, `a:1` one.
        const QVariant value = m_ini.value(key.toString());
        QStringList items = value.typeId() == QMetaType::QStringList
                                ? value.toStringList()
                                : QStringList{value.toString()};
        for (QString& item : items)
            item = item.trimmed();
        // Empty items go, so an empty value gives an empty list and a trailing comma adds nothing.
        items.removeAll(QString());
        return items;
    }

    QString text(QStringView key) const
    {
        // An unquoted comma splits a value in two; that is refused rather than keeping the first
        // part alone.
        const QStringList items = list(key);
        if (items.size() > 1)
            refuse(key, QStringLiteral("se esperaba un solo valor y hay %1").arg(items.size()));
        // Gives an empty string for an empty list, so a key without a value reads like one that
        // was not set.
        return items.value(0);
    }

    // A file, relative to the settings file's folder unless absolute.
    QString path(QStringView key) const
    {
        // An empty value stays empty: resolved, it would become the folder itself and no longer
        // pass for unset. With the settings in /etc/app/server.ini, `tls/../cert.pem` becomes
        // /etc/app/cert.pem.
        const QString given = text(key);
        return given.isEmpty() ? given
                               : QDir::cleanPath(QFileInfo(m_file).dir().absoluteFilePath(given));
    }

    bool flag(QStringView key) const
    {
        // Case is ignored, so `Yes` is true. An empty value is refused, not read as false.
        const QString given = text(key).toLower();
        if (given == u"true" || given == u"yes" || given == u"1")
            return true;
        if (given == u"false" || given == u"no" || given == u"0")
            return false;
        refuse(key, QStringLiteral("se esperaba true o false, no '%1'").arg(given));
    }

    qint64 number(QStringView key, qint64 lowest, qint64 highest) const
    {
        const QString given = text(key);
        bool numeric = false;
        // `numeric` turns false for empty text, letters and values beyond 64 bits, which are
        // refused like those out of range. Both bounds are themselves allowed.
        const qint64 value = given.toLongLong(&numeric);
        if (!numeric || value < lowest || value > highest) {
            refuse(key, QStringLiteral("se esperaba un número entero entre %1 y %2, no '%3'")
                            .arg(lowest)
                            .arg(highest)
                            .arg(given));
        }
        return value;
    }

    int count(QStringView key, int lowest, int highest) const
    {
        // The cast loses nothing, since number() has held the value between two ints.
        return static_cast<int>(number(key, lowest, highest));
    }

private:
    // Both are references, so the settings and the file name must outlive the reader, as they do
    // in readServerSettings().
    const QSettings& m_ini;
    const QString& m_file;
};

// What is wrong with a listening address; empty when it reads.
QString addressProblem(const QString& address)
{
    if (address.startsWith(u"unix:")) {
        // mid(5) drops `unix:`, so `unix:/run/app` passes and `unix:run/app` does not.
        return QDir::isAbsolutePath(address.mid(5))
                   ? QString()
                   : QStringLiteral("el socket '%1' debe ser una ruta absoluta (unix:/RUTA)")
                         .arg(address);
    }
    // A host without brackets may hold no colon, so that the port is clear: `[::1]:443` matches,
    // `::1:443` does not.
    static const QRegularExpression hostAndPort(
        QStringLiteral("^(\\[[0-9A-Fa-f:.]+\\]|[^:\\[\\]\\s]+):(\\d{1,5})$"));
    const QRegularExpressionMatch match = hostAndPort.match(address);
    // Port 0 lets the system choose one, which the server's log names.
    const int port = match.hasMatch() ? match.captured(2).toInt() : -1;
    // Five digits can still say 99999, hence the upper bound; -1 stands for text that did not
    // match.
    if (port < 0 || port > 65535) {
        return QStringLiteral(
                   "'%1' no es una dirección de la forma servidor:puerto, "
                   "[v6]:puerto o unix:/RUTA")
            .arg(address);
    }
    return {};
}

QStringList listeners(const IniReader& ini, QStringView key)
{
    const QStringList addresses = ini.list(key);
    // The first address that does not read refuses the whole key.
    for (const QString& address : addresses) {
        if (const QString problem = addressProblem(address); !problem.isEmpty())
            ini.refuse(key, problem);
    }
    return addresses;
}

QString database(const IniReader& ini, QStringView key)
{
    const QString alias = ini.text(key);
    // Parsed only to see whether it reads; the text is what the settings keep, and
    // databaseProblems() parses it again. The error is raised anew so that it names the file and
    // the key.
    try {
        direct::ConnectionSpec::parse(alias);
    } catch (const rtl::EDatabaseError& error) {
        ini.refuse(key, error.message());
    }
    if (!QUrl(alias).password().isEmpty()) {
        ini.refuse(key, QStringLiteral("la contraseña no se escribe en el archivo; use "
                                       "database/password_file o database/password_variable"));
    }
    return alias;
}

using KeyReader = void (*)(const IniReader&, QStringView, ServerSettings&);
// A key as QSettings spells it, section/name, with the function that stores its value. The readers
// capture nothing, which lets them be plain function pointers.
struct Key {
    QStringView name;
    KeyReader read;
};

constexpr int kMostThreads = 1024;
constexpr qint64 kMostMessageBytes = std::numeric_limits<std::int32_t>::max();
constexpr int kMostSessions = 100000;
// 604800 seconds, one week; it bounds both the idle timeout and the call deadline.
constexpr qint64 kLongestSeconds = 7 * 24 * 3600;

// The keys a settings file may hold. A name not listed is refused as unknown, so a new setting
// needs its entry here.
const Key kKeys[] = {
    {u"server/listen", [](const IniReader& ini, QStringView key,
                          ServerSettings& s) { s.listen = listeners(ini, key); }},
    {u"server/plain_text", [](const IniReader& ini, QStringView key,
                              ServerSettings& s) { s.plainText = listeners(ini, key); }},
    {u"server/worker_threads",
     [](const IniReader& ini, QStringView key, ServerSettings& s) {
         s.workerThreads = ini.count(key, 1, kMostThreads);
     }},
    {u"tls/certificate", [](const IniReader& ini, QStringView key,
                            ServerSettings& s) { s.certificateFile = ini.path(key); }},
    {u"tls/key",
     [](const IniReader& ini, QStringView key, ServerSettings& s) { s.keyFile = ini.path(key); }},
    {u"tls/client_ca", [](const IniReader& ini, QStringView key,
                          ServerSettings& s) { s.clientCaFile = ini.path(key); }},
    {u"tls/require_client_certificate",
     [](const IniReader& ini, QStringView key, ServerSettings& s) {
         s.requireClientCertificate = ini.flag(key);
     }},
    {u"database/uri", [](const IniReader& ini, QStringView key,
                         ServerSettings& s) { s.database = database(ini, key); }},
    {u"database/password",
     [](const IniReader& ini, QStringView key, ServerSettings&) {
         // Listed only to be refused with advice; without this entry the key would be reported
         // merely as unknown.
         ini.refuse(key, QStringLiteral("la contraseña no se escribe en el archivo; use "
                                        "database/password_file o database/password_variable"));
     }},
    {u"database/password_file", [](const IniReader& ini, QStringView key,
                                   ServerSettings& s) { s.passwordFile = ini.path(key); }},
    {u"database/password_variable", [](const IniReader& ini, QStringView key,
                                       ServerSettings& s) { s.passwordVariable = ini.text(key); }},
    {u"database/users_file",
     [](const IniReader& ini, QStringView key, ServerSettings& s) { s.usersFile = ini.path(key); }},
    {u"limits/max_message_bytes",
     [](const IniReader& ini, QStringView key, ServerSettings& s) {
         s.maxMessageBytes = ini.number(key, 1024, kMostMessageBytes);
     }},
    {u"limits/max_sessions",
     [](const IniReader& ini, QStringView key, ServerSettings& s) {
         s.maxSessions = ini.count(key, 1, kMostSessions);
     }},
    {u"limits/idle_timeout_seconds",
     [](const IniReader& ini, QStringView key, ServerSettings& s) {
         s.idleTimeout = std::chrono::seconds(ini.number(key, 1, kLongestSeconds));
     }},
    {u"limits/call_deadline_seconds",
     [](const IniReader& ini, QStringView key, ServerSettings& s) {
         s.callDeadline = std::chrono::seconds(ini.number(key, 1, kLongestSeconds));
     }},
};

const Key* keyNamed(const QString& name)
{
    // The comparison heeds case, so `Server/Listen` is not found.
    for (const Key& key : kKeys) {
        if (key.name == name)
            return &key;
    }
    return nullptr;
}

// Whether a listener without TLS stays on this machine.
bool isLocal(const QString& address)
{
    return address.startsWith(u"unix:") || address.startsWith(u"127.0.0.1:");
}

void tlsProblems(const ServerSettings& s, QStringList& problems)
{
    // An address uses TLS unless server/plain_text repeats it; the two lists are matched by exact
    // text.
    const bool anyTls = std::any_of(s.listen.begin(), s.listen.end(),
                                    [&](const QString& a) { return !s.plainText.contains(a); });
    if (anyTls && (s.certificateFile.isEmpty() || s.keyFile.isEmpty())) {
        problems << QStringLiteral(
            "Falta tls/certificate o tls/key: todo escucha que no esté en "
            "server/plain_text usa TLS.");
    }
    // A pair that is named gets checked even when no listener uses TLS.
    if (!s.certificateFile.isEmpty() && !s.keyFile.isEmpty()) {
        if (const QString problem = certificateAndKeyProblem(s.certificateFile, s.keyFile);
            !problem.isEmpty())
            problems << problem;
    }
    if (!s.clientCaFile.isEmpty()) {
        if (const QString problem = authoritiesProblem(s.clientCaFile); !problem.isEmpty())
            problems << problem;
    } else if (s.requireClientCertificate) {
        problems << QStringLiteral(
            "tls/require_client_certificate pide certificados de los "
            "clientes, pero falta tls/client_ca, que los firma.");
    }
    for (const QString& address : s.plainText) {
        // An address that is not listened on gets only this complaint; whether it is local matters
        // just for the others.
        if (!s.listen.contains(address)) {
            problems << QStringLiteral("server/plain_text nombra %1, que no está en server/listen.")
                            .arg(address);
        } else if (!isLocal(address)) {
            problems << QStringLiteral(
                            "%1 iría sin TLS y no es un socket unix ni 127.0.0.1: por la "
                            "red las contraseñas viajarían a la vista.")
                            .arg(address);
        }
    }
}

void usersFileProblems(const QString& path, QStringList& problems)
{
    if (path.isEmpty()) {
        problems << QStringLiteral(
            "Con una base de datos SQLite hace falta database/users_file, "
            "los usuarios que pueden entrar (morvat-server --add-user).");
        // Without a path there is no file to read or to test for permissions.
        return;
    }
    try {
        if (usersIn(path).isEmpty()) {
            problems << QStringLiteral(
                            "El archivo de usuarios %1 no tiene ningún usuario "
                            "(agréguelos con morvat-server --add-user).")
                            .arg(path);
        }
    } catch (const rtl::Exception& error) {
        problems << error.message();
        return;
    }
    const QFileDevice::Permissions strangers = QFileDevice::WriteGroup | QFileDevice::WriteOther;
    // Either write bit is enough: mode 620 is reported for the group, 602 for the others.
    if (QFileInfo(path).permissions() & strangers) {
        problems << QStringLiteral(
                        "Otros usuarios pueden escribir en el archivo de usuarios %1 y "
                        "agregarse a sí mismos; déjelo solo para su dueño con chmod "
                        "600 %1.")
                        .arg(path);
    }
}

void databaseProblems(const ServerSettings& s, QStringList& problems)
{
    // Optional because the spec is made inside the try block but needed after it.
    std::optional<direct::ConnectionSpec> parsed;
    try {
        parsed = direct::ConnectionSpec::parse(s.database);
    } catch (const rtl::EDatabaseError& error) {
        problems << error.message();
        // The checks below depend on the driver, which is unknown when the URI does not parse.
        return;
    }
    const direct::ConnectionSpec& spec = *parsed;
    if (spec.driver() == direct::ConnectionSpec::Driver::Sqlite) {
        usersFileProblems(s.usersFile, problems);
    } else {
        if (!s.usersFile.isEmpty()) {
            problems << QStringLiteral(
                "database/users_file solo sirve con SQLite: en PostgreSQL "
                "cada usuario entra con su propio rol.");
        }
        // PostgreSQL's client library takes a host that starts with a slash as a socket folder,
        // and without a host it normally uses a local socket.
        if (spec.host().isEmpty() || spec.host().startsWith(u'/')) {
            problems << QStringLiteral(
                "database/uri no nombra un servidor por TCP: por un socket "
                "local PostgreSQL suele aceptar usuarios sin comprobar su "
                "contraseña (trust o peer); indique el servidor, p. ej. "
                "postgresql://127.0.0.1/morvat, con scram-sha-256.");
        }
    }
    if (!s.passwordFile.isEmpty() && !s.passwordVariable.isEmpty()) {
        problems << QStringLiteral(
            "database/password_file y database/password_variable dan la "
            "misma contraseña: deje una sola.");
    } else if (!s.passwordFile.isEmpty()) {
        try {
            // The password is fetched only to learn whether that raises, and the copy is wiped at
            // once. A variable, further down, is merely tested for being set.
            QString password = databasePassword(s);
            wipe(password);
        } catch (const rtl::Exception& error) {
            problems << error.message();
        }
    } else if (!s.passwordVariable.isEmpty() &&
               !qEnvironmentVariableIsSet(s.passwordVariable.toLocal8Bit().constData())) {
        problems << QStringLiteral(
                        "La variable de entorno %1 (database/password_variable) no "
                        "está definida.")
                        .arg(s.passwordVariable);
    }
}

}  // namespace

ServerSettings readServerSettings(const QString& iniPath)
{
    const QFileInfo info(iniPath);
    // Tested first because QSettings reports no error for a file that does not exist; it would
    // just seem to have no keys.
    if (!info.isFile() || !info.isReadable()) {
        throw rtl::Exception(
            QStringLiteral("No se pudo leer el archivo de configuración %1.").arg(iniPath));
    }
    const QSettings ini(iniPath, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError) {
        throw rtl::Exception(
            QStringLiteral("El archivo de configuración %1 no tiene la forma de un archivo ini.")
                .arg(iniPath));
    }
    ServerSettings settings;
    settings.file = iniPath;
    const IniReader reader(ini, iniPath);
    // Only keys present in the file are read; the others keep the values `settings` was made with.
    for (const QString& name : ini.allKeys()) {
        const Key* key = keyNamed(name);
        if (!key)
            reader.refuse(name, QStringLiteral("clave desconocida"));
        key->read(reader, key->name, settings);
    }
    if (settings.database.isEmpty())
        reader.refuse(u"database/uri", QStringLiteral("falta: nombra la base de datos"));
    // Catches an absent key and also an empty list, such as `listen=,`.
    if (settings.listen.isEmpty())
        reader.refuse(u"server/listen", QStringLiteral("no nombra ninguna dirección"));
    return settings;
}

QStringList settingsProblems(const ServerSettings& settings)
{
    // Both groups of checks add to the one list, TLS first; an empty list means that neither found
    // a problem.
    QStringList problems;
    tlsProblems(settings, problems);
    databaseProblems(settings, problems);
    return problems;
}

QString databasePassword(const ServerSettings& settings)
{
    // The file is used when both sources are set, a pair settingsProblems() reports. With neither,
    // the password is empty.
    if (!settings.passwordFile.isEmpty()) {
        return session::passwordFromFile(
            settings.passwordFile,
            QStringLiteral("database/password_file de %1").arg(settings.file));
    }
    if (!settings.passwordVariable.isEmpty())
        return session::takeSecretVariable(settings.passwordVariable.toLocal8Bit().constData());
    return {};
}

}  // namespace server::access
