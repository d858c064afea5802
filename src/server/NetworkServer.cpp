#include "server/NetworkServer.h"

#include <QFile>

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

// A step in the life of a request, as a completion queue's tag names it.
class Step {
public:
    virtual ~Step() = default;
    // The queue's event for the step; `ok` is false when the queue or the
    // call ended first.
    virtual void proceed(bool ok) = 0;
};

// Reads a queue's events until it is shut down and drained.
void serveQueue(grpc::ServerCompletionQueue& queue)
{
    void* tag = nullptr;
    bool ok = false;
    while (queue.Next(&tag, &ok))
        static_cast<Step*>(tag)->proceed(ok);
}

using Finish = AppService::Finish;

const grpc::Status kStopping(grpc::StatusCode::UNAVAILABLE,
                             "El servidor de aplicaciones se está deteniendo.");

}  // namespace

// A kind of request the server waits for on each queue.
class RequestKind {
public:
    virtual ~RequestKind() = default;
    // Waits on `queue` for one request of the kind.
    virtual void await(grpc::ServerCompletionQueue& queue) const = 0;
};

namespace {

// The unary request of `ask` (a method of a generated asynchronous service),
// handled by `handle`. Each one waits for its request, has the next one
// waited for as it arrives, is handed to `handle`, and ends once its answer
// has gone (or the call ended without one).
template <typename Service, typename Request, typename Reply>
class UnaryKind final : public RequestKind {
public:
    using Ask = void (Service::*)(grpc::ServerContext*, Request*,
                                  grpc::ServerAsyncResponseWriter<Reply>*, grpc::CompletionQueue*,
                                  grpc::ServerCompletionQueue*, void*);
    using Handle = std::function<void(grpc::ServerContext&, const Request&, Reply&, Finish)>;

    UnaryKind(Service& service, Ask ask, Handle handle, RequestsInFlight& inFlight)
        : m_service(service), m_ask(ask), m_handle(std::move(handle)), m_inFlight(inFlight)
    {
    }

    void await(grpc::ServerCompletionQueue& queue) const override { new Pending(*this, queue); }

private:
    class Pending final : public Step {
    public:
        Pending(const UnaryKind& kind, grpc::ServerCompletionQueue& queue)
            : m_kind(kind), m_queue(queue), m_responder(&m_context)
        {
            (kind.m_service.*kind.m_ask)(&m_context, &m_request, &m_responder, &queue, &queue,
                                         this);
        }

        ~Pending() override
        {
            if (m_answering)
                m_kind.m_inFlight.end();
        }

        void proceed(bool ok) override
        {
            if (m_answering || !ok) {
                delete this;
                return;
            }
            m_answering = true;
            m_kind.m_inFlight.begin();
            if (!m_kind.m_inFlight.accepting()) {
                // Taken as the server stops: answered here, at once, so that
                // nothing answers it once the queues are gone.
                m_responder.FinishWithError(kStopping, this);
                return;
            }
            m_kind.await(m_queue);
            // The answer may come from another thread, and its event may end
            // this before the handler returns: nothing here is touched after.
            m_kind.m_handle(m_context, m_request, m_reply, [this](const grpc::Status& status) {
                m_responder.Finish(m_reply, status, this);
            });
        }

    private:
        const UnaryKind& m_kind;
        grpc::ServerCompletionQueue& m_queue;
        grpc::ServerContext m_context;
        Request m_request;
        Reply m_reply;
        grpc::ServerAsyncResponseWriter<Reply> m_responder;
        bool m_answering = false;
    };

    Service& m_service;
    Ask m_ask;
    Handle m_handle;
    RequestsInFlight& m_inFlight;
};

template <typename Service, typename Request, typename Reply>
std::unique_ptr<RequestKind> unaryKind(Service& service,
                                       typename UnaryKind<Service, Request, Reply>::Ask ask,
                                       typename UnaryKind<Service, Request, Reply>::Handle handle,
                                       RequestsInFlight& inFlight)
{
    return std::make_unique<UnaryKind<Service, Request, Reply>>(service, ask, std::move(handle),
                                                                inFlight);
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

    grpc::ServerBuilder builder;
    builder.SetMaxReceiveMessageSize(static_cast<int>(settings.maxMessageBytes));
    std::vector<int> ports(static_cast<std::size_t>(settings.listen.size()));
    for (qsizetype at = 0; at < settings.listen.size(); ++at) {
        const QString& address = settings.listen[at];
        builder.AddListeningPort(address.toStdString(), credentialsFor(settings, address, tls),
                                 &ports[static_cast<std::size_t>(at)]);
    }
    builder.RegisterService(&m_requests);
    builder.RegisterService(&m_health);
    for (int n = 0; n < settings.workerThreads; ++n)
        m_queues.push_back(builder.AddCompletionQueue());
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
        stopQueues();
        throw rtl::Exception(
            u"No se pudo escuchar en %1 (¿dirección ocupada o no de este equipo?)."_s.arg(
                failed.isEmpty() ? settings.listen.join(u", "_s) : failed.join(u", "_s)));
    }
    addKinds();
    for (const auto& queue : m_queues) {
        for (const auto& kind : m_kinds)
            kind->await(*queue);
        m_workers.emplace_back([&queue = *queue] { serveQueue(queue); });
    }
    m_serving = true;
    logLine(u"escuchando en %1"_s.arg(m_addresses.join(u", "_s)));
}

NetworkServer::~NetworkServer()
{
    stop();
}

void NetworkServer::addKinds()
{
    using morvat::net::AppServer;
    namespace health = grpc::health::v1;
    const auto handle = [this](auto method) {
        return [this, method](grpc::ServerContext& context, const auto& request, auto& reply,
                              Finish finish) {
            (m_service.*method)(context, request, reply, std::move(finish));
        };
    };
    m_kinds.push_back(unaryKind<AppServer::AsyncService, morvat::net::OpenSessionRequest,
                                morvat::net::OpenSessionReply>(
        m_requests, &AppServer::AsyncService::RequestOpenSession, handle(&AppService::openSession),
        m_inFlight));
    m_kinds.push_back(unaryKind<AppServer::AsyncService, morvat::net::GetRecordsRequest,
                                morvat::net::GetRecordsReply>(
        m_requests, &AppServer::AsyncService::RequestGetRecords, handle(&AppService::getRecords),
        m_inFlight));
    m_kinds.push_back(
        unaryKind<AppServer::AsyncService, morvat::net::CallRequest, morvat::net::CallReply>(
            m_requests, &AppServer::AsyncService::RequestCall, handle(&AppService::call),
            m_inFlight));
    m_kinds.push_back(unaryKind<AppServer::AsyncService, morvat::net::CloseSessionRequest,
                                morvat::net::CloseSessionReply>(
        m_requests, &AppServer::AsyncService::RequestCloseSession,
        handle(&AppService::closeSession), m_inFlight));
    m_kinds.push_back(unaryKind<health::Health::AsyncService, health::HealthCheckRequest,
                                health::HealthCheckResponse>(
        m_health, &health::Health::AsyncService::RequestCheck,
        [this](grpc::ServerContext&, const health::HealthCheckRequest& request,
               health::HealthCheckResponse& reply, Finish finish) {
            if (!request.service().empty() && request.service() != AppServer::service_full_name()) {
                finish({grpc::StatusCode::NOT_FOUND, "unknown service"});
                return;
            }
            reply.set_status(m_serving ? health::HealthCheckResponse::SERVING
                                       : health::HealthCheckResponse::NOT_SERVING);
            finish(grpc::Status::OK);
        },
        m_inFlight));
}

void NetworkServer::stopQueues()
{
    for (const auto& queue : m_queues)
        queue->Shutdown();
    if (m_workers.empty()) {
        for (const auto& queue : m_queues)
            serveQueue(*queue);
    }
    for (std::thread& worker : m_workers)
        worker.join();
    m_workers.clear();
}

void NetworkServer::stop()
{
    if (!m_server)
        return;
    m_serving = false;
    // The requests taken finish first, their answers carried by the queues;
    // what is left then (a call received but never taken, or one past the
    // deadline) is cancelled at once.
    m_inFlight.drain(std::chrono::steady_clock::now() + m_settings.callDeadline);
    m_server->Shutdown(std::chrono::system_clock::now());
    // A request taken meanwhile, or cancelled by the shutdown, still has its
    // answer to go through its queue.
    m_inFlight.drain(std::chrono::steady_clock::now() + m_settings.callDeadline);
    stopQueues();
    m_server.reset();
    m_sessions.closeAll(u"el servidor se detuvo"_s);
}

}  // namespace server
