#include "server/SessionTable.h"

#include <sodium.h>

#include <vector>

#include "server/ServerLog.h"
#include "server/access/RequestTimeLimit.h"

using namespace Qt::Literals::StringLiterals;

namespace server {
namespace {

constexpr std::size_t kTokenBytes = 32;
// A session waits for its strand no longer than this to be destroyed; a
// request still running on it has its own deadline.
constexpr std::chrono::hours kDestroyWait{1};

std::string newToken()
{
    std::string token(kTokenBytes, '\0');
    randombytes_buf(token.data(), token.size());
    return token;
}

[[noreturn]] void refuseSession()
{
    throw Refusal(grpc::StatusCode::UNAUTHENTICATED,
                  u"El servidor de aplicaciones no reconoce la sesión: se cerró, venció por "
                  u"falta de uso o no es de esta conexión. Vuelva a iniciar la sesión."_s);
}

}  // namespace

ServerSession::ServerSession(std::uint64_t number, QString peer,
                             const std::function<Opened()>& open,
                             SessionStrand::Clock::time_point deadline)
    : m_number(number), m_peer(std::move(peer))
{
    Opened opened;
    if (!m_strand.run([&] { opened = open(); }, deadline))
        throw Refusal(grpc::StatusCode::DEADLINE_EXCEEDED,
                      u"El servidor de aplicaciones no pudo abrir la sesión a tiempo."_s);
    m_server = std::move(opened.server);
    m_user = opened.user;
    m_company = opened.company;
}

ServerSession::~ServerSession()
{
    m_strand.run([this] { m_server.reset(); }, SessionStrand::Clock::now() + kDestroyWait);
}

QString ServerSession::label() const
{
    return u"sesión %1 (usuario %2, empresa %3)"_s.arg(m_number).arg(m_user).arg(m_company);
}

void ServerSession::use(const std::function<void(remote::AppServer&)>& work,
                        SessionStrand::Clock::time_point deadline)
{
    if (!m_strand.run([&] { access::runWithin(deadline, [&] { work(*m_server); }); }, deadline))
        throw Refusal(grpc::StatusCode::DEADLINE_EXCEEDED,
                      u"El servidor de aplicaciones no atendió la petición a tiempo: la sesión "
                      u"estaba ocupada con otra."_s);
}

SessionTable::SessionTable(Limits limits) : m_limits(limits)
{
    if (sodium_init() < 0)
        throw rtl::Exception(u"No se pudo iniciar el generador de números aleatorios."_s);
    m_reaper = std::thread([this] { closeIdle(); });
}

SessionTable::~SessionTable()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopped = true;
    }
    m_stopping.notify_all();
    m_reaper.join();
    closeAll(u"el servidor se detuvo"_s);
}

std::string SessionTable::open(const QString& peer,
                               const std::function<ServerSession::Opened()>& opener,
                               Clock::time_point deadline)
{
    std::uint64_t number = 0;
    {
        const std::lock_guard lock(m_mutex);
        if (static_cast<int>(m_sessions.size()) + m_opening >= m_limits.maxSessions)
            throw Refusal(grpc::StatusCode::RESOURCE_EXHAUSTED,
                          u"El servidor de aplicaciones atiende ya el máximo de %1 sesiones; "
                          u"inténtelo más tarde o en otro servidor."_s.arg(m_limits.maxSessions));
        ++m_opening;
        number = ++m_lastNumber;
    }
    std::shared_ptr<ServerSession> session;
    try {
        session = std::make_shared<ServerSession>(number, peer, opener, deadline);
    } catch (...) {
        const std::lock_guard lock(m_mutex);
        --m_opening;
        throw;
    }
    std::string token = newToken();
    {
        const std::lock_guard lock(m_mutex);
        --m_opening;
        m_sessions[token] = {session, Clock::now()};
    }
    logLine(u"%1 abierta desde %2"_s.arg(session->label(), peer));
    return token;
}

std::shared_ptr<ServerSession> SessionTable::find(const std::string& token, const QString& peer)
{
    const std::lock_guard lock(m_mutex);
    const auto found = m_sessions.find(token);
    if (found == m_sessions.end() || found->second.session->peer() != peer)
        refuseSession();
    found->second.lastUse = Clock::now();
    return found->second.session;
}

std::shared_ptr<ServerSession> SessionTable::take(const std::string& token, const QString& peer)
{
    const std::lock_guard lock(m_mutex);
    const auto found = m_sessions.find(token);
    if (found == m_sessions.end() || found->second.session->peer() != peer)
        refuseSession();
    std::shared_ptr<ServerSession> session = std::move(found->second.session);
    m_sessions.erase(found);
    return session;
}

void SessionTable::close(const std::string& token, const QString& peer, const QString& why)
{
    const std::shared_ptr<ServerSession> session = take(token, peer);
    logEnd(*session, why);
}

void SessionTable::closeAll(const QString& why)
{
    std::map<std::string, Entry> closing;
    {
        const std::lock_guard lock(m_mutex);
        closing.swap(m_sessions);
    }
    for (const auto& [token, entry] : closing)
        logEnd(*entry.session, why);
}

int SessionTable::size() const
{
    const std::lock_guard lock(m_mutex);
    return static_cast<int>(m_sessions.size());
}

void SessionTable::closeIdle()
{
    const auto period = std::max<std::chrono::milliseconds>(
        std::chrono::milliseconds(100),
        std::min<std::chrono::milliseconds>(std::chrono::seconds(1), m_limits.idleTimeout / 4));
    std::unique_lock lock(m_mutex);
    while (!m_stopping.wait_for(lock, period, [this] { return m_stopped; })) {
        std::vector<std::shared_ptr<ServerSession>> idle;
        const Clock::time_point oldest = Clock::now() - m_limits.idleTimeout;
        for (auto entry = m_sessions.begin(); entry != m_sessions.end();) {
            // A session in a request is in use, however long the request takes.
            if (entry->second.session.use_count() > 1)
                entry->second.lastUse = Clock::now();
            if (entry->second.lastUse < oldest) {
                idle.push_back(std::move(entry->second.session));
                entry = m_sessions.erase(entry);
            } else {
                ++entry;
            }
        }
        lock.unlock();
        for (const std::shared_ptr<ServerSession>& session : idle)
            logEnd(*session, u"sin uso durante %1 s"_s.arg(m_limits.idleTimeout.count() / 1000.0));
        idle.clear();
        lock.lock();
    }
}

void SessionTable::logEnd(const ServerSession& session, const QString& why)
{
    logLine(u"%1 cerrada: %2"_s.arg(session.label(), why));
}

}  // namespace server
