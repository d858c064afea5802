#include "server/NetworkServer.h"

#include <QFile>

#include <grpcpp/health_check_service_interface.h>
#include <grpcpp/security/server_credentials.h>
#include <grpcpp/server_builder.h>

#include "net/LocalAddress.h"
#include "rtl/Exception.h"
#include "server/ServerLog.h"

using namespace Qt::Literals::StringLiterals;

namespace server {
namespace {

std::string pem(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw rtl::Exception(u"No se pudo leer %1: %2"_s.arg(path, file.errorString()));
    return file.readAll().toStdString();
}

std::shared_ptr<grpc::ServerCredentials> tlsCredentials(const access::ServerSettings& settings)
{
    grpc::SslServerCredentialsOptions tls;
    tls.pem_key_cert_pairs.push_back({pem(settings.keyFile), pem(settings.certificateFile)});
    if (!settings.clientCaFile.isEmpty()) {
        tls.pem_root_certs = pem(settings.clientCaFile);
        tls.client_certificate_request =
            settings.requireClientCertificate
                ? GRPC_SSL_REQUEST_AND_REQUIRE_CLIENT_CERTIFICATE_AND_VERIFY
                : GRPC_SSL_REQUEST_CLIENT_CERTIFICATE_AND_VERIFY;
    }
    return grpc::SslServerCredentials(tls);
}

std::shared_ptr<grpc::ServerCredentials> credentialsFor(
    const access::ServerSettings& settings, const QString& address,
    const std::shared_ptr<grpc::ServerCredentials>& tls)
{
    if (!settings.plainText.contains(address))
        return tls;
    if (!net::staysOnThisMachine(address))
        throw rtl::Exception(
            u"%1 no puede escuchar sin TLS: no es un socket unix ni 127.0.0.1."_s.arg(address));
    return grpc::InsecureServerCredentials();
}

// The address with the port the system chose for a port 0.
QString bound(const QString& address, int port)
{
    if (address.startsWith(u"unix:"_s))
        return address;
    return address.left(address.lastIndexOf(u':') + 1) + QString::number(port);
}

}  // namespace

NetworkServer::NetworkServer(const access::ServerSettings& settings, SessionOpening opening)
    : m_settings(settings),
      m_sessions({settings.maxSessions,
                  std::chrono::duration_cast<std::chrono::milliseconds>(settings.idleTimeout)}),
      m_service(m_sessions, std::move(opening),
                std::chrono::duration_cast<std::chrono::milliseconds>(settings.callDeadline))
{
    const bool anyTls =
        std::any_of(settings.listen.begin(), settings.listen.end(),
                    [&](const QString& a) { return !settings.plainText.contains(a); });
    const auto tls = anyTls ? tlsCredentials(settings) : nullptr;

    grpc::EnableDefaultHealthCheckService(true);
    grpc::ServerBuilder builder;
    builder.SetMaxReceiveMessageSize(static_cast<int>(settings.maxMessageBytes));
    std::vector<int> ports(static_cast<std::size_t>(settings.listen.size()));
    for (qsizetype at = 0; at < settings.listen.size(); ++at) {
        const QString& address = settings.listen[at];
        builder.AddListeningPort(address.toStdString(), credentialsFor(settings, address, tls),
                                 &ports[static_cast<std::size_t>(at)]);
    }
    builder.RegisterService(&m_service);
    m_server = builder.BuildAndStart();
    QStringList failed;
    for (qsizetype at = 0; at < settings.listen.size(); ++at) {
        if (ports[static_cast<std::size_t>(at)] == 0)
            failed << settings.listen[at];
        else
            m_addresses << bound(settings.listen[at], ports[static_cast<std::size_t>(at)]);
    }
    if (!m_server || !failed.isEmpty()) {
        if (m_server)
            m_server->Shutdown();
        throw rtl::Exception(
            u"No se pudo escuchar en %1 (¿dirección ocupada o no de este equipo?)."_s.arg(
                failed.isEmpty() ? settings.listen.join(u", "_s) : failed.join(u", "_s)));
    }
    m_server->GetHealthCheckService()->SetServingStatus(true);
    logLine(u"escuchando en %1"_s.arg(m_addresses.join(u", "_s)));
}

NetworkServer::~NetworkServer()
{
    stop();
}

void NetworkServer::stop()
{
    if (!m_server)
        return;
    m_server->GetHealthCheckService()->SetServingStatus(false);
    m_server->Shutdown(std::chrono::system_clock::now() + m_settings.callDeadline);
    m_server->Wait();
    m_server.reset();
    m_sessions.closeAll(u"el servidor se detuvo"_s);
}

}  // namespace server
