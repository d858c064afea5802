#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "remote/AppServer.h"
#include "remote/SessionValues.h"

namespace remote {

// Makes the application server of one connection for a session. It raises an
// exception of the family when the server cannot start (for instance a
// database that cannot be opened); it never returns null.
using ServerFactory = std::function<std::unique_ptr<AppServer>(const SessionValues&)>;

// Makes the client of a server that runs elsewhere, reached by a transport
// (the session's protocol), for the server named by identifier or name. It
// raises like a ServerFactory and never returns null.
using TransportFactory = std::function<std::unique_ptr<AppServer>(
    const QString& serverGuid, const QString& serverName, const SessionValues&)>;

// The application servers a process knows, each under its program name
// (ServerName) and class identifier (ServerGUID), as a system registers its
// server classes. Both compare without regard to letter case, and braces
// around an identifier are optional.
//
// Thread-safe: connections on several threads may create servers at once;
// each factory runs outside the registry's lock.
class ServerRegistry {
public:
    // The process-wide registry that connections use unless given another.
    // It starts empty; the program registers its servers at start-up.
    static ServerRegistry& global();

    // Adds a server, or replaces the one registered under the same name or
    // identifier. `serverGuid` may be empty. Raises rtl::EDatabaseError for an
    // empty name or a null factory.
    void add(const QString& serverName, const QString& serverGuid, ServerFactory factory);
    // Removes the server of that name; no effect when there is none.
    void remove(const QString& serverName);
    bool contains(const QString& serverName) const;

    // Creates the server named by the identifier when one is given, otherwise
    // by the name, and passes the factory's failures on. Raises
    // rtl::EDatabaseError "Servidor de aplicaciones desconocido: ..." naming
    // what was asked for when nothing is registered under it.
    std::unique_ptr<AppServer> create(const QString& serverGuid, const QString& serverName,
                                      const SessionValues& session) const;

    // Adds the transport of a protocol, or replaces the one of the same
    // protocol (compared without regard to letter case). Raises
    // rtl::EDatabaseError for an empty protocol or a null factory.
    void addTransport(const QString& protocol, TransportFactory factory);
    void removeTransport(const QString& protocol);

    // The client of the named server over the transport of `protocol`.
    // Raises rtl::EDatabaseError "Protocolo de conexión no soportado: ..."
    // when no transport serves it, and passes the factory's failures on.
    std::unique_ptr<AppServer> createOver(const QString& protocol, const QString& serverGuid,
                                          const QString& serverName,
                                          const SessionValues& session) const;

private:
    struct Transport {
        QString protocol;
        TransportFactory factory;
    };

    struct Entry {
        QString name;
        QString guid;  // normalised: upper case, no braces
        ServerFactory factory;
    };

    mutable std::mutex m_mutex;
    std::vector<Entry> m_entries;
    std::vector<Transport> m_transports;
};

}  // namespace remote
