#include "server/AppService.h"

#include "net/Failure.h"
#include "net/Wire.h"
#include "server/ServerLog.h"

using namespace Qt::Literals::StringLiterals;

namespace server {
namespace {

QString text(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

// The failure of a request, logged and answered.
grpc::Status failed(const QString& who, const QString& request, grpc::StatusCode code,
                    const rtl::Exception& failure)
{
    const grpc::Status status = net::failureStatus(code, failure);
    logLine(u"%1: %2 falló (%3)"_s.arg(who, request, text(status.error_details())));
    return status;
}

// Any other exception is a fault of the server, whose text is no message for
// a clerk and may hold anything.
grpc::Status broken(const QString& who, const QString& request)
{
    logLine(u"%1: %2 falló por un error interno"_s.arg(who, request));
    return {grpc::StatusCode::INTERNAL, "Error interno del servidor de aplicaciones."};
}

}  // namespace

QString peerIdentity(const grpc::ServerContext& context)
{
    QString peer = text(context.peer());
    if (peer.startsWith(u"ipv4:"_s) || peer.startsWith(u"ipv6:"_s))
        peer.truncate(peer.lastIndexOf(u':'));
    const auto auth = context.auth_context();
    if (auth) {
        for (const grpc::string_ref& subject : auth->FindPropertyValues("x509_subject"))
            peer +=
                u" "_s + QString::fromUtf8(subject.data(), static_cast<qsizetype>(subject.size()));
    }
    return peer;
}

AppService::AppService(SessionTable& sessions, SessionOpening opening,
                       std::chrono::milliseconds callDeadline)
    : m_sessions(sessions), m_opening(std::move(opening)), m_callDeadline(callDeadline)
{
}

SessionTable::Clock::time_point AppService::deadlineOf(const grpc::ServerContext& context) const
{
    const auto own = SessionTable::Clock::now() + m_callDeadline;
    const auto left = context.deadline() - std::chrono::system_clock::now();
    if (left > m_callDeadline)
        return own;
    return SessionTable::Clock::now() +
           std::chrono::duration_cast<SessionTable::Clock::duration>(left);
}

grpc::Status AppService::OpenSession(grpc::ServerContext* context,
                                     const morvat::net::OpenSessionRequest* request,
                                     morvat::net::OpenSessionReply* reply)
{
    const QString peer = peerIdentity(*context);
    Login login{text(request->user()), text(request->password()), request->company(),
                text(context->peer())};
    const QString who = u"inicio de sesión de %1 desde %2"_s.arg(login.user, peer);
    try {
        std::string token = m_sessions.open(
            peer, [&] { return m_opening(std::exchange(login, {})); }, deadlineOf(*context));
        const std::shared_ptr<ServerSession> session = m_sessions.find(token, peer);
        reply->set_token(std::move(token));
        reply->set_user(session->user().toStdString());
        reply->set_company(session->company());
        return grpc::Status::OK;
    } catch (const Refusal& refusal) {
        return failed(who, u"OpenSession"_s, refusal.code(), refusal);
    } catch (const rtl::Exception& refusal) {
        // The opener logged why; the clerk reads its message.
        return net::failureStatus(grpc::StatusCode::UNAUTHENTICATED, refusal);
    } catch (...) {
        return broken(who, u"OpenSession"_s);
    }
}

grpc::Status AppService::onSession(grpc::ServerContext& context, const std::string& token,
                                   const QString& request,
                                   const std::function<void(remote::AppServer&)>& work)
{
    const QString peer = peerIdentity(context);
    std::shared_ptr<ServerSession> session;
    try {
        session = m_sessions.find(token, peer);
    } catch (const Refusal& refusal) {
        return failed(u"petición desde %1"_s.arg(peer), request, refusal.code(), refusal);
    }
    const QString who = session->label();
    try {
        session->use(work, deadlineOf(context));
        return grpc::Status::OK;
    } catch (const Refusal& refusal) {
        return failed(who, request, refusal.code(), refusal);
    } catch (const rtl::Exception& failure) {
        if (!session->lost())
            return failed(who, request, grpc::StatusCode::FAILED_PRECONDITION, failure);
        const grpc::Status status = failed(who, request, grpc::StatusCode::UNAVAILABLE, failure);
        m_sessions.close(token, peer, u"perdió la base de datos"_s);
        return status;
    } catch (...) {
        return broken(who, request);
    }
}

grpc::Status AppService::GetRecords(grpc::ServerContext* context,
                                    const morvat::net::GetRecordsRequest* request,
                                    morvat::net::GetRecordsReply* reply)
{
    return onSession(*context, request->token(), u"GetRecords %1"_s.arg(text(request->provider())),
                     [&](remote::AppServer& server) {
                         const db::DataPacket packet = server.getRecords(
                             text(request->provider()), net::readParams(request->params()),
                             text(request->command_text()));
                         net::writePacket(packet, *reply->mutable_packet());
                     });
}

grpc::Status AppService::Call(grpc::ServerContext* context, const morvat::net::CallRequest* request,
                              morvat::net::CallReply* reply)
{
    return onSession(*context, request->token(), u"Call %1"_s.arg(text(request->method())),
                     [&](remote::AppServer& server) {
                         std::vector<rtl::Variant> args;
                         args.reserve(static_cast<std::size_t>(request->args_size()));
                         for (const morvat::net::Value& arg : request->args())
                             args.push_back(net::readValue(arg));
                         const rtl::Variant result = server.call(text(request->method()), args);
                         net::writeValue(result, *reply->mutable_result());
                         for (const rtl::Variant& arg : args)
                             net::writeValue(arg, *reply->add_args());
                     });
}

grpc::Status AppService::CloseSession(grpc::ServerContext* context,
                                      const morvat::net::CloseSessionRequest* request,
                                      morvat::net::CloseSessionReply*)
{
    const QString peer = peerIdentity(*context);
    try {
        m_sessions.close(request->token(), peer, u"la cerró el cliente"_s);
        return grpc::Status::OK;
    } catch (const Refusal& refusal) {
        return failed(u"petición desde %1"_s.arg(peer), u"CloseSession"_s, refusal.code(), refusal);
    }
}

}  // namespace server
