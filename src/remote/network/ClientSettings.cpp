/*
 * Turns the session's server value and the environment into one checked ClientSettings before
 * anything connects. Addresses are parsed first, because the plain text check runs over them;
 * certificates and deadlines follow. Whatever cannot be accepted raises rtl::EDatabaseError, so a
 * caller gets complete settings or none. Later, inPlainText answers for one address at a time
 * whether it goes without TLS.
 */
#include "remote/network/ClientSettings.h"

#include <QFile>
#include <QRegularExpression>

#include "net/LocalAddress.h"
#include "rtl/Exception.h"

using namespace Qt::Literals::StringLiterals;

namespace remote::network {
namespace {

// host:port with a name, an IPv4 address or a bracketed IPv6 address.
bool isAddress(const QString& address)
{
    // Group 1 is the host and group 3 the port. An IPv6 address needs its brackets: "[::1]:7000"
    // matches and "::1:7000" does not.
    static const QRegularExpression hostPort(
        uR"re(^(\[[0-9A-Fa-f:.]+\]|[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?):([0-9]{1,5})$)re"_s);
    if (address.startsWith(u"unix:"_s))
        return address.size() > 5;
    const QRegularExpressionMatch match = hostPort.match(address);
    if (!match.hasMatch())
        return false;
    // At most five digits reach toInt, so it cannot overflow; 0 and 65536 to 99999 still have to
    // be refused here.
    const int port = match.captured(3).toInt();
    return port > 0 && port <= 65535;
}

// Empty parts are kept by split and fail isAddress, so an empty value, a doubled comma or a
// trailing one raises. The returned list therefore has at least one address, in the order written.
QStringList addressesOf(const QString& servers)
{
    QStringList addresses;
    for (const QString& part : servers.split(u',')) {
        const QString address = part.trimmed();
        if (!isAddress(address)) {
            throw rtl::EDatabaseError(
                u"«%1» no es una dirección del servidor de aplicaciones (host:puerto o "
                u"unix:RUTA, separadas por comas). El servidor de la base de datos se indica "
                u"en el URI de --db (postgresql://servidor/base)."_s.arg(address));
        }
        addresses << address;
    }
    return addresses;
}

QString pemFile(const char* variable)
{
    // An unset variable and an empty one both give empty text, which ClientSettings reads as not
    // provided.
    const QString path = qEnvironmentVariable(variable);
    if (path.isEmpty())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw rtl::EDatabaseError(u"No se pudo leer %1 (%2): %3"_s.arg(
            QString::fromLatin1(variable), path, file.errorString()));
    return QString::fromUtf8(file.readAll());
}

std::chrono::milliseconds seconds(const char* variable, std::chrono::milliseconds fallback)
{
    const QString text = qEnvironmentVariable(variable).trimmed();
    if (text.isEmpty())
        return fallback;
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !(value > 0) || value > 24 * 3600)
        throw rtl::EDatabaseError(
            u"%1 debe ser un número de segundos mayor que cero, no «%2»."_s.arg(
                QString::fromLatin1(variable), text));
    return std::chrono::milliseconds(static_cast<long long>(value * 1000));
}

bool plainTextAsked()
{
    const QString text = qEnvironmentVariable("MORVAT_SERVER_PLAINTEXT").trimmed();
    if (text.isEmpty() || text == u"0"_s)
        return false;
    if (text == u"1"_s)
        return true;
    throw rtl::EDatabaseError(
        u"MORVAT_SERVER_PLAINTEXT debe ser 1 (sin TLS hacia 127.0.0.1) o 0, "
        u"no «%1»."_s.arg(text));
}

void checkPlainText(const ClientSettings& settings)
{
    // One address that leaves the machine refuses the whole list, since the login may try any of
    // them.
    for (const QString& address : settings.addresses) {
        if (!net::staysOnThisMachine(address))
            throw rtl::EDatabaseError(
                u"MORVAT_SERVER_PLAINTEXT pide conectar sin TLS, y %1 no es un socket unix ni "
                u"127.0.0.1: por la red la contraseña viajaría a la vista. Conecte con TLS a ese "
                u"servidor (sin MORVAT_SERVER_PLAINTEXT)."_s.arg(address));
    }
}

}  // namespace

ClientSettings clientSettings(const QString& servers)
{
    ClientSettings settings;
    settings.addresses = addressesOf(servers);
    settings.plainText = plainTextAsked();
    if (settings.plainText)
        checkPlainText(settings);
    settings.authorities = pemFile("MORVAT_SERVER_CA");
    settings.certificate = pemFile("MORVAT_CLIENT_CERT");
    settings.key = pemFile("MORVAT_CLIENT_KEY");
    // Compares the contents, not the variables: an empty file counts as a missing half of the
    // pair.
    if (settings.certificate.isEmpty() != settings.key.isEmpty())
        throw rtl::EDatabaseError(
            u"MORVAT_CLIENT_CERT y MORVAT_CLIENT_KEY se indican juntos: el certificado del "
            u"cliente y su clave."_s);
    // The struct's own defaults go in as fallbacks, so 30 s and 120 s stay unless the variables
    // are set.
    settings.callDeadline = seconds("MORVAT_CALL_TIMEOUT", settings.callDeadline);
    settings.recordsDeadline = seconds("MORVAT_RECORDS_TIMEOUT", settings.recordsDeadline);
    return settings;
}

bool inPlainText(const ClientSettings& settings, const QString& address)
{
    if (address.startsWith(u"unix:"_s))
        return true;
    return settings.plainText && net::staysOnThisMachine(address);
}

}  // namespace remote::network
