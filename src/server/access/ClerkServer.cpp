/*
 * Passes requests on to the inner server, but first checks who asks in the two methods that store
 * a vacation. For those, call() reads the user out of the payload and compares it with the
 * login's, and only a match goes on to the inner server.
 */
#include "server/access/ClerkServer.h"

#include "appserver/MNmPvaca/RemoteAnswer.h"
#include "appserver/MNmPvaca/VacationPayload.h"
#include "rtl/Exception.h"

namespace server::access {

namespace {

using PayloadReader = appserver::VacationRequest (*)(const rtl::Variant&);

// The reader of the payload of a function that stores a vacation; nullptr
// for every other method.
PayloadReader vacationPayloadOf(const QString& method)
{
    if (method == u"InsertarNmProva")
        return appserver::readPeriodPayload;
    if (method == u"InsertarNmAplva")
        return appserver::readDeferralPayload;
    return nullptr;
}

}  // namespace

ClerkServer::ClerkServer(std::unique_ptr<remote::AppServer> inner, QString user)
    : m_inner(std::move(inner)), m_user(std::move(user))
{
}

db::DataPacket ClerkServer::getRecords(const QString& providerName, const db::Params& params,
                                       const QString& commandText)
{
    return m_inner->getRecords(providerName, params, commandText);
}

rtl::Variant ClerkServer::call(const QString& method, std::span<rtl::Variant> args)
{
    const PayloadReader read = vacationPayloadOf(method);
    // Another count of arguments is the inner server's to refuse.
    if (!read || args.size() != 3)
        return m_inner->call(method, args);
    // The check runs inside answerOf(), which turns a mismatch into an answer; args[2] is handed
    // to it for the message.
    const rtl::Variant answer = appserver::answerOf(args[2], [&] {
        const QString claimed = read(args[0]).user;
        if (claimed.compare(m_user, Qt::CaseInsensitive) != 0) {
            throw rtl::Exception(
                QStringLiteral("El usuario %1 de la solicitud no es el de la sesión (%2).")
                    .arg(claimed, m_user));
        }
    });
    // A nonzero answer is a refusal: it goes into args[1] as well as to the caller, and the inner
    // call is skipped.
    if (answer.toInteger() != 0) {
        args[1] = answer;
        return answer;
    }
    return m_inner->call(method, args);
}

}  // namespace server::access
