/*
 * Routes a client's requests to the code that answers them, over one database connection that the
 * server owns. getRecords passes to the providers; call finds the method in a table, checks the
 * argument count and runs its handler. Both work under a response deadline. A failure, raised or
 * answered as a non-zero number, leads to checkConnection, which raises a lost connection error in
 * its place when PostgreSQL no longer answers.
 */
#include "appserver/MNmPvaca/MNmPvacaServer.h"

#include <QSqlQuery>

#include "appserver/MNmPvaca/DiviPol.h"
#include "appserver/MNmPvaca/EjecutarSql.h"
#include "appserver/MNmPvaca/RemoteAnswer.h"
#include "appserver/MNmPvaca/Schema.h"
#include "appserver/MNmPvaca/SessionNumbers.h"
#include "appserver/MNmPvaca/Sql.h"
#include "appserver/MNmPvaca/VacationPayload.h"
#include "appserver/MNmPvaca/VacationScheduler.h"
#include "direct/ConnectionSpec.h"
#include "direct/ResponseDeadline.h"
#include "remote/ServerRegistry.h"
#include "rtl/DateTime.h"
#include "rtl/Exception.h"

namespace appserver {
namespace {

using Handler = rtl::Variant (*)(MNmPvacaServer& server, std::span<rtl::Variant> args);

// Reads the payload with `read` and schedules it; answers as a remote function.
// Only a failure is followed by the connection check: a refusal was decided
// on what the database answered, so the connection was alive.
template <VacationRequest (*read)(const rtl::Variant&)>
rtl::Variant scheduleVacation(MNmPvacaServer& server, std::span<rtl::Variant> args)
{
    std::optional<QString> refusal;
    bool scheduleFailed = false;
    rtl::Variant answer = answerOf(args[2], [&] {
        const VacationRequest request = read(args[0]);
        // Still true after answerOf only when schedule() left by an exception. A payload that
        // cannot be read throws before this line, so it causes no connection check.
        scheduleFailed = true;
        refusal = server.scheduler().schedule(request);
        scheduleFailed = false;
    });
    if (scheduleFailed)
        server.checkConnection();
    // A refusal is a normal return from the lambda, not an exception, so the answer has to be
    // replaced here.
    if (refusal)
        answer = refusedAnswer(args[2], *refusal);
    args[1] = answer;
    return answer;
}

// A method whose every answer other than 0 is a failure it caught.
template <rtl::Variant (*answer)(MNmPvacaServer& server, std::span<rtl::Variant> args)>
rtl::Variant checkedOnFailure(MNmPvacaServer& server, std::span<rtl::Variant> args)
{
    rtl::Variant answered = answer(server, args);
    if (answered.isOrdinal() && answered.toInteger() != 0)
        server.checkConnection();
    return answered;
}

rtl::Variant runEjecutarSql(MNmPvacaServer& server, std::span<rtl::Variant> args)
{
    return ejecutarSql(server.database(), args[0], args[1], args[2]);
}

rtl::Variant runDiviPol(MNmPvacaServer& server, std::span<rtl::Variant> args)
{
    return diviPol(server.database(), args[0], args[1], args[2]);
}

struct Method {
    QStringView name;
    std::size_t argumentCount;
    Handler handler;
};

// The handlers index their arguments without a check of their own; call() compares argumentCount
// first, so the count here must cover every index the handler uses.
constexpr Method kMethods[] = {
    {u"BuscarFechaServidor", 0,
     [](MNmPvacaServer&, std::span<rtl::Variant>) { return rtl::Variant::FromDate(rtl::Now()); }},
    {u"EjecutarSQL", 3, checkedOnFailure<runEjecutarSql>},
    {u"DiviPol", 3, checkedOnFailure<runDiviPol>},
    {u"ObtenerSesion", 0,
     [](MNmPvacaServer& server, std::span<rtl::Variant>) {
         return obtenerSesion(server.database());
     }},
    {u"InsertarNmProva", 3, scheduleVacation<readPeriodPayload>},
    {u"InsertarNmAplva", 3, scheduleVacation<readDeferralPayload>},
};

}  // namespace

MNmPvacaServer::MNmPvacaServer(QSqlDatabase db) : m_db(std::move(db))
{
    // A constructor that throws gets no destructor call, so the connection is closed and removed
    // here before the exception goes on.
    try {
        const direct::ResponseDeadline deadline(m_db);
        Schema().upgrade(m_db);
        m_providers = std::make_unique<Providers>(m_db);
        m_scheduler = std::make_unique<VacationScheduler>(m_db);
    } catch (...) {
        const QString name = m_db.connectionName();
        m_db.close();
        // Qt wants no QSqlDatabase handle left when a connection is removed, so the member is
        // emptied first; the name is read before that, while the handle still knows it.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        throw;
    }
}

MNmPvacaServer::~MNmPvacaServer()
{
    // Members would otherwise be destroyed only after this body, when the connection is already
    // gone; the scheduler's prepared statements must go before it closes.
    m_providers.reset();
    m_scheduler.reset();
    const QString name = m_db.connectionName();
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
}

std::unique_ptr<MNmPvacaServer> MNmPvacaServer::open(const remote::SessionValues& session)
{
    const direct::ConnectionSpec spec = direct::ConnectionSpec::parse(
        session.alias, session.server, session.user, session.password);
    return std::make_unique<MNmPvacaServer>(
        spec.open(QStringLiteral("MNmPvaca"), direct::ConnectionSpec::IfMissing::Refuse));
}

void MNmPvacaServer::registerIn(remote::ServerRegistry& registry)
{
    registry.add(kServerName.toString(), kServerGuid.toString(),
                 [](const remote::SessionValues& session) -> std::unique_ptr<remote::AppServer> {
                     return open(session);
                 });
}

db::DataPacket MNmPvacaServer::getRecords(const QString& providerName, const db::Params& params,
                                          const QString& commandText)
{
    // Declared outside the try block, so it still bounds the query that checkConnection runs in
    // the handler.
    const direct::ResponseDeadline deadline(m_db);
    try {
        return m_providers->getRecords(providerName, params, commandText);
    } catch (const rtl::Exception&) {
        // Either raises the lost connection error or returns, and then the original exception goes
        // on unchanged.
        checkConnection();
        throw;
    }
}

rtl::Variant MNmPvacaServer::call(const QString& method, std::span<rtl::Variant> args)
{
    for (const Method& known : kMethods) {
        if (known.name.compare(method, Qt::CaseInsensitive) != 0)
            continue;
        if (args.size() != known.argumentCount) {
            throw rtl::EDatabaseError(
                QStringLiteral("El método %1 del servidor de aplicaciones recibe %2 argumentos y "
                               "recibió %3.")
                    .arg(known.name)
                    .arg(known.argumentCount)
                    .arg(args.size()));
        }
        const direct::ResponseDeadline deadline(m_db);
        try {
            return known.handler(*this, args);
        } catch (const rtl::Exception&) {
            checkConnection();
            throw;
        }
    }
    throw rtl::EDatabaseError(
        QStringLiteral("Método desconocido del servidor de aplicaciones: %1").arg(method));
}

void MNmPvacaServer::checkConnection()
{
    // SQLite has no server to lose; its failures are the file's own.
    if (m_lost || dialectOf(m_db) != Dialect::PostgreSql ||
        QSqlQuery(m_db).exec(QStringLiteral("SELECT 1")))
        return;
    // Set before raising: an error raised inside a method handler passes through the catch in
    // call(), whose own check then returns at once and lets this message through.
    m_lost = true;
    throw rtl::EDatabaseError(remote::kLostConnectionMessage.toString());
}

}  // namespace appserver
