/*
 * Keeps one logged-in gRPC session with an application server and carries record requests and
 * method calls over it. The constructor logs in on one of the configured addresses and keeps that
 * channel, stub and token; each later request sends the token. Requests refused as busy are
 * repeated within their deadline, and other failures go through one place that decides whether the
 * session is lost. Once it is lost the flag is not reset, and the destructor then skips closing
 * the session.
 */
#include "remote/network/NetworkAppServer.h"

#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>

#include <optional>
#include <thread>

#include "net/Failure.h"
#include "net/Wire.h"
#include "rtl/Exception.h"

using namespace Qt::Literals::StringLiterals;

namespace remote::network {
namespace {

// A closed session is a courtesy to the server, which ends idle ones anyway.
constexpr std::chrono::seconds kCloseDeadline{2};
// A busy server is asked again after a pause that doubles up to the longest.
constexpr std::chrono::milliseconds kFirstBusyPause{20};
constexpr std::chrono::milliseconds kLongestBusyPause{1000};

std::string utf8(const QString& text)
{
    return text.toStdString();
}

// The transport is chosen per address, so a list may mix unix sockets in plain text with hosts
// over TLS. Authorities left empty make gRPC use its default roots, and an empty certificate and
// key present no client certificate.
std::shared_ptr<grpc::ChannelCredentials> credentialsFor(const ClientSettings& settings,
                                                         const QString& address)
{
    if (inPlainText(settings, address))
        return grpc::InsecureChannelCredentials();
    grpc::SslCredentialsOptions tls;
    tls.pem_root_certs = utf8(settings.authorities);
    tls.pem_cert_chain = utf8(settings.certificate);
    tls.pem_private_key = utf8(settings.key);
    return grpc::SslCredentials(tls);
}

// Without these arguments gRPC refuses received messages over 4 MB. Creating the channel does not
// connect: a wrong address or a failed handshake shows up as the status of the first request.
std::shared_ptr<grpc::Channel> channelTo(const ClientSettings& settings, const QString& address)
{
    grpc::ChannelArguments arguments;
    arguments.SetMaxReceiveMessageSize(settings.maxReceiveBytes);
    arguments.SetMaxSendMessageSize(settings.maxReceiveBytes);
    return grpc::CreateCustomChannel(utf8(address), credentialsFor(settings, address), arguments);
}

void setDeadline(grpc::ClientContext& context, std::chrono::milliseconds deadline)
{
    context.set_deadline(std::chrono::system_clock::now() + deadline);
}

// The pauses between the tries of a request that a busy server refused, none
// of which outlasts the request's deadline.
class BusyPauses {
public:
    // The deadline is fixed as a point in time here, so tries and pauses all spend the same
    // allowance instead of starting it afresh.
    explicit BusyPauses(std::chrono::milliseconds deadline)
        : m_deadline(std::chrono::system_clock::now() + deadline)
    {
    }
    std::chrono::system_clock::time_point deadline() const { return m_deadline; }
    // Waits before the next try; false, without waiting, when it would end
    // after the deadline.
    bool wait()
    {
        // A pause that would use up the remaining time is not begun, so the caller can report the
        // busy answer at once instead of sleeping first.
        if (std::chrono::system_clock::now() + m_pause >= m_deadline)
            return false;
        std::this_thread::sleep_for(m_pause);
        // The pauses run 20, 40, 80, 160, 320 and 640 ms, then stay at 1000, since 1280 is over
        // the limit.
        m_pause = std::min(m_pause * 2, kLongestBusyPause);
        return true;
    }

private:
    std::chrono::system_clock::time_point m_deadline;
    std::chrono::milliseconds m_pause = kFirstBusyPause;
};

// `send` (a request on a context) until it is answered other than busy, or
// the request's deadline leaves no time for another try.
template <typename Send>
grpc::Status sendUntilServed(std::chrono::milliseconds deadline, const Send& send)
{
    BusyPauses pauses(deadline);
    for (;;) {
        // A gRPC client context serves a single call, so each try needs a new one; the absolute
        // deadline copied into it keeps a late try from getting extra time.
        grpc::ClientContext context;
        context.set_deadline(pauses.deadline());
        grpc::Status status = send(context);
        if (!net::isBusy(status) || !pauses.wait())
            return status;
    }
}

// The session's company; none when the clerk starts without one.
std::optional<int> companyOf(const SessionValues& session)
{
    // Blank text means no company and leaves the request's field unset, which differs from "0",
    // sent as company 0. Text that does not fit an int raises before any connection is tried.
    const QString text = session.company.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    bool ok = false;
    const int company = text.toInt(&ok);
    if (!ok)
        throw rtl::EDatabaseError(
            u"El código de empresa «%1» no es un número."_s.arg(session.company));
    return company;
}

// Tells a rejected certificate from an unreachable host by the wording of the error, so a gRPC
// version that words it differently would turn this case into a plain connection failure in logIn.
bool untrusted(const grpc::Status& status)
{
    const std::string& text = status.error_message();
    return text.find("CERTIFICATE_VERIFY_FAILED") != std::string::npos ||
           text.find("Handshake failed") != std::string::npos ||
           text.find("handshake failed") != std::string::npos;
}

// What TLS makes of a server that answers in plain text.
bool speaksNoTls(const grpc::Status& status)
{
    return status.error_message().find("wrong version number") != std::string::npos;
}

// Keeps fractions: 30000 ms reads "30" and 1500 ms reads "1.5".
QString secondsText(std::chrono::milliseconds deadline)
{
    return QString::number(static_cast<double>(deadline.count()) / 1000.0);
}

}  // namespace

NetworkAppServer::NetworkAppServer(const ClientSettings& settings, const SessionValues& session)
    : m_settings(settings)
{
    morvat::net::OpenSessionRequest request;
    request.set_user(utf8(session.user));
    request.set_password(utf8(session.password));
    if (const std::optional<int> company = companyOf(session))
        request.set_company(*company);
    request.set_client_version(utf8(session.clientVersion));
    try {
        // If the login raises, construction never completes, so the destructor does not run and no
        // close is sent for a session that was not opened.
        logIn(request);
    } catch (...) {
        request.clear_password();
        throw;
    }
    request.clear_password();
}

void NetworkAppServer::logIn(const morvat::net::OpenSessionRequest& request)
{
    // Busy instances are asked again, all of them, until one takes the
    // session or the login's deadline leaves no time.
    BusyPauses pauses(m_settings.callDeadline);
    for (;;) {
        // Both results belong to one round, so only the latest answers decide what happens next.
        // With one instance busy and another unreachable, the round ends in a pause and both are
        // asked again.
        QStringList unreachable;
        std::optional<grpc::Status> busy;
        for (const QString& address : m_settings.addresses) {
            auto channel = channelTo(m_settings, address);
            auto stub = morvat::net::AppServer::NewStub(channel);
            grpc::ClientContext context;
            setDeadline(context, m_settings.callDeadline);
            morvat::net::OpenSessionReply reply;
            const grpc::Status status = stub->OpenSession(&context, request, &reply);
            if (status.ok()) {
                // The members are filled only once a session is open; the channel and stub of a
                // failed attempt end with that attempt.
                m_address = address;
                m_channel = std::move(channel);
                m_stub = std::move(stub);
                m_token = reply.token();
                return;
            }
            // The order matters. Busy is tested first so that it leads to another try instead of
            // an error. A failure raised by the server itself, such as a refused login, ends the
            // search without asking the other instances. A text that matches both TLS tests is
            // reported as a server without TLS. What remains counts as unreachable, and the next
            // address is tried.
            if (net::isBusy(status))
                busy = status;
            else if (net::isServerFailure(status))
                net::raiseFailure(status);
            else if (speaksNoTls(status))
                throw rtl::EDatabaseError(
                    u"El servidor de aplicaciones %1 escucha sin TLS: no se envió la contraseña. "
                    u"Sin TLS solo se conecta a un servidor de este equipo en 127.0.0.1, con "
                    u"MORVAT_SERVER_PLAINTEXT=1."_s.arg(address));
            else if (untrusted(status))
                throw rtl::EDatabaseError(
                    u"El servidor de aplicaciones %1 presentó un certificado que este equipo no "
                    u"reconoce: no se envió la contraseña. Indique en MORVAT_SERVER_CA el archivo "
                    u"de la autoridad que firma los certificados de los servidores."_s.arg(
                        address));
            else
                unreachable << address;
        }
        // Every other outcome has returned or raised by now, so without a busy answer the list
        // names all the addresses.
        if (!busy)
            throw rtl::EDatabaseError(
                u"No se pudo conectar con el servidor de aplicaciones (%1)."_s.arg(
                    unreachable.join(u", "_s)));
        if (!pauses.wait())
            net::raiseFailure(*busy);
    }
}

NetworkAppServer::~NetworkAppServer()
{
    // A lost session has no server to answer the close, and trying would hold up the caller for
    // nothing.
    if (m_lost)
        return;
    morvat::net::CloseSessionRequest request;
    request.set_token(m_token);
    grpc::ClientContext context;
    setDeadline(context, kCloseDeadline);
    morvat::net::CloseSessionReply reply;
    // The status is dropped on purpose: a destructor must not raise, and the short deadline bounds
    // the wait.
    m_stub->CloseSession(&context, request, &reply);
}

db::DataPacket NetworkAppServer::getRecords(const QString& providerName, const db::Params& params,
                                            const QString& commandText)
{
    morvat::net::GetRecordsRequest request;
    request.set_token(m_token);
    request.set_provider(utf8(providerName));
    net::writeParams(params, *request.mutable_params());
    request.set_command_text(utf8(commandText));
    morvat::net::GetRecordsReply reply;
    const grpc::Status status =
        sendUntilServed(m_settings.recordsDeadline, [&](grpc::ClientContext& context) {
            return m_stub->GetRecords(&context, request, &reply);
        });
    // fail does not return, so the packet is read only from a successful reply. It gets the same
    // deadline as the request because its message may quote it.
    if (!status.ok())
        fail(status, m_settings.recordsDeadline);
    return net::readPacket(reply.packet());
}

// The arguments work both ways: they are sent in order and then overwritten with the values the
// server returns, so the caller sees what the method changed.
rtl::Variant NetworkAppServer::call(const QString& method, std::span<rtl::Variant> args)
{
    morvat::net::CallRequest request;
    request.set_token(m_token);
    request.set_method(utf8(method));
    for (const rtl::Variant& arg : args)
        net::writeValue(arg, *request.add_args());
    morvat::net::CallReply reply;
    const grpc::Status status = sendUntilServed(
        m_settings.callDeadline,
        [&](grpc::ClientContext& context) { return m_stub->Call(&context, request, &reply); });
    if (!status.ok())
        fail(status, m_settings.callDeadline);
    // Checked before anything is written back: a mismatch raises with the caller's arguments
    // untouched, and the loop below can index the reply by their positions.
    if (reply.args_size() != static_cast<int>(args.size()))
        throw rtl::EDatabaseError(
            u"El servidor de aplicaciones devolvió %1 argumentos de %2 en lugar de %3."_s
                .arg(reply.args_size())
                .arg(method)
                .arg(args.size()));
    for (std::size_t at = 0; at < args.size(); ++at)
        args[at] = net::readValue(reply.args(static_cast<int>(at)));
    return net::readValue(reply.result());
}

// Every path raises, so m_lost has to be set beforehand. Codes that are not listed leave it alone,
// and the session stays in use after, for example, an error raised by the called method.
void NetworkAppServer::fail(const grpc::Status& status, std::chrono::milliseconds deadline)
{
    switch (status.error_code()) {
        case grpc::StatusCode::UNAVAILABLE:
        // What a server that is stopping answers the requests it no longer takes.
        case grpc::StatusCode::CANCELLED:
            m_lost = true;
            // A message the server sent itself is passed on; the general lost connection text is
            // for failures that carry none.
            if (net::isServerFailure(status))
                net::raiseFailure(status);
            throw rtl::EDatabaseError(kLostConnectionMessage.toString());
        case grpc::StatusCode::DEADLINE_EXCEEDED:
            // Whether the server finished the request is unknown; a new
            // session starts from what the database holds.
            m_lost = true;
            throw rtl::EDatabaseError(u"El servidor de aplicaciones no respondió en %1 s. %2"_s.arg(
                secondsText(deadline), kLostConnectionMessage));
        case grpc::StatusCode::UNAUTHENTICATED:
            // The server no longer knows the session: the next use logs in anew.
            m_lost = true;
            // Leaves the switch instead of raising here, so the caller receives the server's own
            // message while the session is already marked as lost.
            break;
        default:
            break;
    }
    net::raiseFailure(status);
}

}  // namespace remote::network
