/*
 * Keeps two lists, servers that run in this process and transports that reach servers elsewhere,
 * and turns a request into a server by finding the matching factory and running it. One mutex
 * guards both lists. The creating methods copy the factory under the lock and call it after
 * releasing it, so a slow factory does not block other threads and one that uses the registry does
 * not deadlock. A later registration replaces an earlier one that matches it.
 */
#include "remote/ServerRegistry.h"

#include <algorithm>

#include "rtl/Exception.h"

namespace remote {
namespace {

// Brings identifiers to one form so that a plain == can compare them: " {ab-12} " becomes "AB-12".
// Braces are removed only as a pair.
QString normalisedGuid(const QString& guid)
{
    QString text = guid.trimmed().toUpper();
    if (text.startsWith(u'{') && text.endsWith(u'}'))
        text = text.mid(1, text.size() - 2);
    return text;
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

}  // namespace

ServerRegistry& ServerRegistry::global()
{
    // Built on the first call; the language guarantees that concurrent first calls construct it
    // once.
    static ServerRegistry registry;
    return registry;
}

void ServerRegistry::add(const QString& serverName, const QString& serverGuid,
                         ServerFactory factory)
{
    if (serverName.trimmed().isEmpty())
        throw rtl::EDatabaseError(
            QStringLiteral("Un servidor de aplicaciones se registra con un nombre."));
    if (!factory)
        throw rtl::EDatabaseError(
            QStringLiteral("El servidor de aplicaciones %1 se registra sin fábrica.")
                .arg(serverName));
    // Name and identifier are normalised before the lock is taken and before the comparison below,
    // which relies on stored entries having the same form.
    Entry entry{serverName.trimmed(), normalisedGuid(serverGuid), std::move(factory)};
    const std::lock_guard lock(m_mutex);
    // One registration can displace two entries, one sharing its name and another sharing its
    // identifier. An empty identifier matches nothing here, so servers registered without one can
    // coexist.
    std::erase_if(m_entries, [&entry](const Entry& e) {
        return sameName(e.name, entry.name) || (!entry.guid.isEmpty() && e.guid == entry.guid);
    });
    m_entries.push_back(std::move(entry));
}

void ServerRegistry::remove(const QString& serverName)
{
    const std::lock_guard lock(m_mutex);
    std::erase_if(m_entries,
                  [&serverName](const Entry& e) { return sameName(e.name, serverName.trimmed()); });
}

bool ServerRegistry::contains(const QString& serverName) const
{
    const std::lock_guard lock(m_mutex);
    return std::any_of(m_entries.begin(), m_entries.end(), [&serverName](const Entry& e) {
        return sameName(e.name, serverName.trimmed());
    });
}

std::unique_ptr<AppServer> ServerRegistry::create(const QString& serverGuid,
                                                  const QString& serverName,
                                                  const SessionValues& session) const
{
    const QString guid = normalisedGuid(serverGuid);
    ServerFactory factory;
    {
        const std::lock_guard lock(m_mutex);
        const auto found = std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) {
            // A given identifier decides alone: when it is not registered, the name is not tried,
            // even if it would match.
            return guid.isEmpty() ? sameName(e.name, serverName.trimmed()) : e.guid == guid;
        });
        if (found != m_entries.end())
            factory = found->factory;
    }
    if (!factory) {
        // Names both when an identifier was given. With a blank name the text starts with a space,
        // as in " {AB-12}", which the trimming below removes.
        const QString asked = guid.isEmpty()
                                  ? serverName.trimmed()
                                  : QStringLiteral("%1 {%2}").arg(serverName.trimmed(), guid);
        throw rtl::EDatabaseError(
            QStringLiteral("Servidor de aplicaciones desconocido: %1").arg(asked.trimmed()));
    }
    std::unique_ptr<AppServer> server = factory(session);
    // Turns a null from the factory into an exception, so callers can use the result without
    // checking it.
    if (!server) {
        throw rtl::EDatabaseError(QStringLiteral("El servidor de aplicaciones %1 no se pudo crear.")
                                      .arg(serverName.trimmed()));
    }
    return server;
}

void ServerRegistry::addTransport(const QString& protocol, TransportFactory factory)
{
    if (protocol.trimmed().isEmpty() || !factory)
        throw rtl::EDatabaseError(
            QStringLiteral("Un transporte se registra con su protocolo y su fábrica."));
    Transport transport{protocol.trimmed(), std::move(factory)};
    const std::lock_guard lock(m_mutex);
    // Erasing before adding keeps one transport for each protocol, so "GRPC" replaces "grpc".
    std::erase_if(m_transports, [&transport](const Transport& t) {
        return sameName(t.protocol, transport.protocol);
    });
    m_transports.push_back(std::move(transport));
}

void ServerRegistry::removeTransport(const QString& protocol)
{
    const std::lock_guard lock(m_mutex);
    std::erase_if(m_transports, [&protocol](const Transport& t) {
        return sameName(t.protocol, protocol.trimmed());
    });
}

std::unique_ptr<AppServer> ServerRegistry::createOver(const QString& protocol,
                                                      const QString& serverGuid,
                                                      const QString& serverName,
                                                      const SessionValues& session) const
{
    TransportFactory factory;
    {
        const std::lock_guard lock(m_mutex);
        // Only the protocol is looked up here. The server's identifier and name go to the
        // transport as given, without being checked against the servers registered in this
        // process.
        const auto found = std::find_if(
            m_transports.begin(), m_transports.end(),
            [&](const Transport& t) { return sameName(t.protocol, protocol.trimmed()); });
        if (found != m_transports.end())
            factory = found->factory;
    }
    // An empty factory means that the search found nothing, since addTransport refuses to store an
    // empty one.
    if (!factory) {
        throw rtl::EDatabaseError(
            QStringLiteral("Protocolo de conexión no soportado: %1").arg(protocol.trimmed()));
    }
    std::unique_ptr<AppServer> server = factory(serverGuid, serverName, session);
    if (!server) {
        throw rtl::EDatabaseError(QStringLiteral("El servidor de aplicaciones %1 no se pudo crear.")
                                      .arg(serverName.trimmed()));
    }
    return server;
}

}  // namespace remote
