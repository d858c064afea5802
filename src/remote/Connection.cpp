/*
 * Holds at most one application server, created on first use and destroyed on close. Requests go
 * through appServer(), which opens when needed, and then ask the server whether it is lost; a lost
 * one is dropped so that the next request creates another. The session and identity setters close
 * a live server when their value changes, because it was created from the old one.
 */
#include "remote/Connection.h"

#include "remote/ServerRegistry.h"
#include "rtl/Exception.h"

namespace remote {

Connection::Connection(QObject* owner, ServerRegistry* registry)
    : QObject(owner), m_registry(registry ? registry : &ServerRegistry::global())
{
}

Connection::~Connection() = default;

void Connection::setServerGuid(const QString& guid)
{
    // Setting the same value again must not drop a working server and its state.
    if (guid == m_serverGuid)
        return;
    close();
    m_serverGuid = guid;
}

void Connection::setServerName(const QString& name)
{
    if (name == m_serverName)
        return;
    close();
    m_serverName = name;
}

void Connection::setSession(const SessionValues& session)
{
    if (session == m_session)
        return;
    close();
    m_session = session;
}

void Connection::setConnected(bool connected)
{
    if (connected)
        open();
    else
        close();
}

void Connection::open()
{
    if (m_server)
        return;
    if (m_serverGuid.trimmed().isEmpty() && m_serverName.trimmed().isEmpty()) {
        throw rtl::EDatabaseError(
            QStringLiteral("La conexión%1 no indica su servidor de aplicaciones "
                           "(ServerName o ServerGUID).")
                .arg(objectName().isEmpty() ? QString() : u' ' + objectName()));
    }
    const QString protocol = m_session.protocol.trimmed();
    // m_server is assigned only after the registry returns, so a creation that raises leaves the
    // connection closed.
    if (protocol.isEmpty() || protocol.compare(kLocalProtocol, Qt::CaseInsensitive) == 0)
        m_server = m_registry->create(m_serverGuid, m_serverName, m_session);
    else
        m_server = m_registry->createOver(protocol, m_serverGuid, m_serverName, m_session);
}

void Connection::close()
{
    m_server.reset();
}

AppServer& Connection::appServer()
{
    open();
    return *m_server;
}

db::DataPacket Connection::getRecords(const QString& providerName, const db::Params& params,
                                      const QString& commandText)
{
    AppServer& server = appServer();
    try {
        db::DataPacket packet = server.getRecords(providerName, params, commandText);
        // The packet is already held locally, since this call may destroy the server that produced
        // it.
        releaseIfLost();
        return packet;
    } catch (...) {
        releaseIfLost();
        throw;
    }
}

rtl::Variant Connection::call(const QString& method, std::span<rtl::Variant> args)
{
    AppServer& server = appServer();
    try {
        rtl::Variant answer = server.call(method, args);
        releaseIfLost();
        return answer;
    } catch (...) {
        // The check runs on failure too, where a loss is likely to show; the original exception is
        // then passed on.
        releaseIfLost();
        throw;
    }
}

void Connection::releaseIfLost()
{
    if (m_server && m_server->lost())
        close();
}

}  // namespace remote
