/*
 * Turns gRPC requests into work on server sessions and reports each outcome through the `finish`
 * callback, which may run after the method has returned. A client first opens a session and gets a
 * token; later requests carry it, and onSession looks up the session, hands it the work and lets
 * answer translate a failure into a status. Refusals keep their own code, application errors pass
 * on their message, and other exceptions are answered with a fixed text. A session that has lost
 * its database is closed by the request that notices it.
 */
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
    // The log takes the error details, while the client gets the complete status.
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
    // gRPC puts the client's port at the end. It differs between connections of one client, so it
    // is cut off; the search runs from the back because an IPv6 address contains colons itself.
    QString peer = text(context.peer());
    if (peer.startsWith(u"ipv4:"_s) || peer.startsWith(u"ipv6:"_s))
        peer.truncate(peer.lastIndexOf(u':'));
    const auto auth = context.auth_context();
    // Certificate subjects, where the client presented any, become part of the identity, so two
    // clients at one address with different subjects are told apart.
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

// Gives the earlier of the server's limit and the client's deadline, moved to the session table's
// clock. With a limit of 30 s, a client that leaves 5 s gets 5 s and one that leaves 60 s gets 30
// s.
SessionTable::Clock::time_point AppService::deadlineOf(const grpc::ServerContext& context) const
{
    const auto own = SessionTable::Clock::now() + m_callDeadline;
    const auto left = context.deadline() - std::chrono::system_clock::now();
    // A call without a deadline reports a time in the far future and ends here too. A deadline
    // already passed gives a negative rest and thus a time before now.
    if (left > m_callDeadline)
        return own;
    return SessionTable::Clock::now() +
           std::chrono::duration_cast<SessionTable::Clock::duration>(left);
}

void AppService::openSession(grpc::ServerContext& context,
                             const morvat::net::OpenSessionRequest& request,
                             morvat::net::OpenSessionReply& reply, Finish finish)
{
    const QString peer = peerIdentity(context);
    Login login{text(request.user()), text(request.password()),
                request.has_company() ? std::optional<int>(request.company()) : std::nullopt,
                text(context.peer())};
    // Built before the login is moved into the opening task below, which empties it.
    const QString who = u"inicio de sesión de %1 desde %2"_s.arg(login.user, peer);
    // May run after this method has returned, so it keeps copies of `finish` and `who`; `reply` is
    // held by reference and must live until `finish` is called. The copy also leaves `finish`
    // usable in the catch below.
    const auto opened = [finish, &reply, who](const ServerSession& session,
                                              const std::string& token,
                                              std::exception_ptr failure) {
        if (!failure) {
            reply.set_token(token);
            reply.set_user(session.user().toStdString());
            reply.set_company(session.company());
            finish(grpc::Status::OK);
            return;
        }
        // Rethrown to sort the failure by type. The Refusal handler must stand before the
        // rtl::Exception one, which would also catch it and replace its code.
        try {
            std::rethrow_exception(failure);
        } catch (const Refusal& refusal) {
            finish(failed(who, u"OpenSession"_s, refusal.code(), refusal));
        } catch (const rtl::Exception& refusal) {
            // The opener logged why; the clerk reads its message.
            finish(net::failureStatus(grpc::StatusCode::UNAUTHENTICATED, refusal));
        } catch (...) {
            finish(broken(who, u"OpenSession"_s));
        }
    };
    try {
        m_sessions.open(
            peer,
            [this, login = std::move(login)]() mutable {
                // The exchange leaves an empty login in the closure, so the password does not stay
                // there after the opener has received it.
                return m_opening(std::exchange(login, {}));
            },
            deadlineOf(context), opened);
    } catch (const Refusal& refusal) {
        // Covers a refusal raised by the open call itself; one raised later arrives through the
        // callback.
        finish(failed(who, u"OpenSession"_s, refusal.code(), refusal));
    }
}

// The common path of requests that need a session. `work` and `request` may refer to the messages
// of the call, so those must stay alive until `finish` is called.
void AppService::onSession(grpc::ServerContext& context, const std::string& token,
                           RequestName request, std::function<void(remote::AppServer&)> work,
                           Finish finish)
{
    QString peer = peerIdentity(context);
    std::shared_ptr<ServerSession> session;
    try {
        session = m_sessions.find(token, peer);
    } catch (const Refusal& refusal) {
        // Without a session there is no label, so the log names the peer instead; nothing has been
        // queued, and the request is answered at once.
        finish(failed(u"petición desde %1"_s.arg(peer), request(), refusal.code(), refusal));
        return;
    }
    // The queued task holds the session while it runs.
    session->use(
        std::move(work), deadlineOf(context),
        [this, finish = std::move(finish), served = session.get(), token, peer = std::move(peer),
         request = std::move(request)](std::exception_ptr failure) {
            // Runs when the work has ended, with an empty pointer on success. It owns its token
            // and peer because closing a lost session needs both.
            finish(answer(*served, token, peer, request, failure));
        });
}

grpc::Status AppService::answer(ServerSession& session, const std::string& token,
                                const QString& peer, const RequestName& request,
                                std::exception_ptr failure)
{
    // A successful request returns before its label and name are built; those serve the log of
    // failures.
    if (!failure)
        return grpc::Status::OK;
    const QString who = session.label();
    try {
        std::rethrow_exception(failure);
    } catch (const Refusal& refusal) {
        return failed(who, request(), refusal.code(), refusal);
    } catch (const rtl::Exception& error) {
        // While the session still has its database, the error concerns this request alone and the
        // session stays open for the next one.
        if (!session.lost())
            return failed(who, request(), grpc::StatusCode::FAILED_PRECONDITION, error);
        // The failure is logged before the session is closed, so the log shows the cause first;
        // the client gets UNAVAILABLE rather than FAILED_PRECONDITION.
        const grpc::Status status = failed(who, request(), grpc::StatusCode::UNAVAILABLE, error);
        closeLost(token, peer);
        return status;
    } catch (...) {
        return broken(who, request());
    }
}

void AppService::closeLost(const std::string& token, const QString& peer)
{
    // Swallowing the refusal lets answer return the status it has already prepared.
    try {
        m_sessions.close(token, peer, u"perdió la base de datos"_s);
    } catch (const Refusal&) {
        // Another request of the session, or its idle time, closed it first.
    }
}

void AppService::getRecords(grpc::ServerContext& context,
                            const morvat::net::GetRecordsRequest& request,
                            morvat::net::GetRecordsReply& reply, Finish finish)
{
    onSession(
        context, request.token(),
        [&request] { return u"GetRecords %1"_s.arg(text(request.provider())); },
        [&request, &reply](remote::AppServer& server) {
            // The packet is complete before the reply is touched, so a failure while fetching
            // leaves the reply without a packet.
            const db::DataPacket packet =
                server.getRecords(text(request.provider()), net::readParams(request.params()),
                                  text(request.command_text()));
            net::writePacket(packet, *reply.mutable_packet());
        },
        std::move(finish));
}

void AppService::call(grpc::ServerContext& context, const morvat::net::CallRequest& request,
                      morvat::net::CallReply& reply, Finish finish)
{
    onSession(
        context, request.token(), [&request] { return u"Call %1"_s.arg(text(request.method())); },
        [&request, &reply](remote::AppServer& server) {
            std::vector<rtl::Variant> args;
            // Reserved in advance, so adding the arguments does not move them again and again.
            args.reserve(static_cast<std::size_t>(request.args_size()));
            for (const morvat::net::Value& arg : request.args())
                args.push_back(net::readValue(arg));
            const rtl::Variant result = server.call(text(request.method()), args);
            net::writeValue(result, *reply.mutable_result());
            // The arguments are written back after the call and in their original order, so a
            // change the method made to them reaches the client.
            for (const rtl::Variant& arg : args)
                net::writeValue(arg, *reply.add_args());
        },
        std::move(finish));
}

void AppService::closeSession(grpc::ServerContext& context,
                              const morvat::net::CloseSessionRequest& request,
                              morvat::net::CloseSessionReply&, Finish finish)
{
    const QString peer = peerIdentity(context);
    try {
        // Goes straight to the session table instead of through onSession, so closing is not
        // handed to the session as work.
        m_sessions.close(request.token(), peer, u"la cerró el cliente"_s);
        finish(grpc::Status::OK);
    } catch (const Refusal& refusal) {
        finish(
            failed(u"petición desde %1"_s.arg(peer), u"CloseSession"_s, refusal.code(), refusal));
    }
}

}  // namespace server
