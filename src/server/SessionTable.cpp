/*
 * Keeps the clerks' open sessions by token and runs the work of each on its own strand. Opening
 * reserves a place under the limit, queues the making of the server, and once that succeeds admits
 * the session under a new token, which later requests present to find() or close(). Sessions are
 * held by shared pointers, so one taken out of the map lives on until its queued tasks let go of
 * it. m_mutex guards the map, the count of openings and the stop flag, which a reaper thread
 * shares to close sessions left unused.
 */
#include "server/SessionTable.h"

#include <sodium.h>

#include <vector>

#include "server/ServerLog.h"
#include "server/access/RequestTimeLimit.h"

using namespace Qt::Literals::StringLiterals;

namespace server {
namespace {

constexpr std::size_t kTokenBytes = 32;

std::string newToken()
{
    // The token is raw bytes, zeros possible among them, so it is handled by its length and not as
    // C text.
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

ServerSession::ServerSession(std::uint64_t number, QString peer)
    : m_number(number), m_peer(std::move(peer))
{
}

// run() waits for the strand, so calling it from the strand's own thread would never return; there
// the server is reset directly. Either way it is destroyed on the thread that made it.
ServerSession::~ServerSession()
{
    // The last task that held the session may be what ends it.
    if (m_strand.isCurrent())
        m_server.reset();
    else
        m_strand.run([this] { m_server.reset(); });
}

QString ServerSession::label() const
{
    return u"sesión %1 (usuario %2, empresa %3)"_s.arg(m_number).arg(m_user).arg(m_company);
}

void ServerSession::open(std::function<Opened()> open, SessionStrand::Clock::time_point deadline,
                         Done done)
{
    queue(
        [this, open = std::move(open)] {
            // If open() raises, nothing below is assigned: the server stays null, the user empty
            // and the company 0.
            Opened opened = open();
            m_server = std::move(opened.server);
            m_user = opened.user;
            m_company = opened.company;
        },
        deadline, u"El servidor de aplicaciones no pudo abrir la sesión a tiempo."_s,
        std::move(done));
}

void ServerSession::use(std::function<void(remote::AppServer&)> work,
                        SessionStrand::Clock::time_point deadline, Done done)
{
    // The deadline counts twice: queue() refuses work the strand reaches late, and runWithin()
    // bounds work that started in time. The session must have opened, since m_server is used
    // without a test.
    queue([this, work = std::move(work),
           deadline] { access::runWithin(deadline, [&] { work(*m_server); }); },
          deadline,
          u"El servidor de aplicaciones no atendió la petición a tiempo: la sesión estaba "
          u"ocupada con otra."_s,
          std::move(done));
}

void ServerSession::queue(std::function<void()> work, SessionStrand::Clock::time_point deadline,
                          const QString& late, Done done)
{
    // `self` keeps the session alive until the strand drops the task, after `done` has run; the
    // `this` captured in `work` relies on it.
    m_strand.post(
        [self = shared_from_this(), work = std::move(work), late,
         done = std::move(done)](bool inTime) {
            if (!inTime) {
                done(std::make_exception_ptr(Refusal(grpc::StatusCode::DEADLINE_EXCEEDED, late)));
                return;
            }
            std::exception_ptr failure;
            try {
                work();
            } catch (...) {
                failure = std::current_exception();
            }
            done(failure);
        },
        deadline);
}

void ServerSession::end(std::shared_ptr<ServerSession> session)
{
    // The reference is taken first because the move empties `session`. The task does no work: it
    // carries a hold to the strand, so if that is the last one the destructor runs there.
    SessionStrand& strand = session->m_strand;
    strand.post([session = std::move(session)](bool) {}, SessionStrand::Clock::time_point::max());
}

SessionTable::SessionTable(Limits limits) : m_limits(limits)
{
    // sodium_init() returns 1 when the library is already set up, so only a negative result is a
    // failure.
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
    // The reaper is joined before the sessions are closed, since it uses the mutex and the map
    // until it ends.
    m_reaper.join();
    closeAll(u"el servidor se detuvo"_s);
}

void SessionTable::open(const QString& peer, std::function<ServerSession::Opened()> opener,
                        Clock::time_point deadline, Opening done)
{
    // reserve() raises before the session and its thread are made, so a full table costs no
    // thread.
    const auto session = std::make_shared<ServerSession>(reserve(), peer);
    // The queued task holds the session while it runs.
    session->open(
        std::move(opener), deadline,
        [this, opening = session.get(), done = std::move(done)](std::exception_ptr failure) {
            std::string token;
            if (failure) {
                // A failed opening gives its place back here; for one that succeeded admit() does
                // it.
                const std::lock_guard lock(m_mutex);
                --m_opening;
            } else {
                token = admit(opening->shared_from_this());
            }
            done(*opening, token, failure);
        });
}

// A number for a session about to open, which counts towards the limit.
std::uint64_t SessionTable::reserve()
{
    const std::lock_guard lock(m_mutex);
    // Openings count as well as open sessions: with a limit of 200, 198 open and 2 opening refuse
    // the next.
    if (static_cast<int>(m_sessions.size()) + m_opening >= m_limits.maxSessions)
        throw Refusal(grpc::StatusCode::RESOURCE_EXHAUSTED,
                      u"El servidor de aplicaciones atiende ya el máximo de %1 sesiones; "
                      u"inténtelo más tarde o en otro servidor."_s.arg(m_limits.maxSessions));
    ++m_opening;
    return ++m_lastNumber;
}

// The token of a session that opened, now in the table.
std::string SessionTable::admit(const std::shared_ptr<ServerSession>& session)
{
    std::string token = newToken();
    {
        // Both changes happen under one lock, so reserve() cannot see the session counted twice or
        // not at all.
        const std::lock_guard lock(m_mutex);
        --m_opening;
        m_sessions[token] = {session, Clock::now()};
    }
    logLine(u"%1 abierta desde %2"_s.arg(session->label(), session->peer()));
    return token;
}

std::shared_ptr<ServerSession> SessionTable::find(const std::string& token, const QString& peer)
{
    const std::lock_guard lock(m_mutex);
    const auto found = m_sessions.find(token);
    if (found == m_sessions.end() || found->second.session->peer() != peer)
        refuseSession();
    // The pointer returned also raises the use count, by which closeIdle() knows that a request is
    // still running.
    found->second.lastUse = Clock::now();
    return found->second.session;
}

std::shared_ptr<ServerSession> SessionTable::take(const std::string& token, const QString& peer)
{
    const std::lock_guard lock(m_mutex);
    const auto found = m_sessions.find(token);
    if (found == m_sessions.end() || found->second.session->peer() != peer)
        refuseSession();
    // Moved out before the erase, so the session is not destroyed under the lock.
    std::shared_ptr<ServerSession> session = std::move(found->second.session);
    m_sessions.erase(found);
    return session;
}

void SessionTable::close(const std::string& token, const QString& peer, const QString& why)
{
    std::shared_ptr<ServerSession> session = take(token, peer);
    logEnd(*session, why);
    ServerSession::end(std::move(session));
}

void SessionTable::closeAll(const QString& why)
{
    // Swapping frees the lock before the logging. The table's holds fall when `closing` leaves
    // scope, which may wait for one strand after another.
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
    // Looks four times per idle timeout, but no more often than each 100 ms and no less than each
    // second: 2 s gives 500 ms, 30 minutes gives 1 s.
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
        // Logging and ending happen unlocked, because a session's end may wait for its strand and
        // would hold up the whole table. `idle` is emptied before the lock is taken again for the
        // same reason.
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
