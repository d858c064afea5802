#include "direct/ResponseDeadline.h"

#include <QSqlDriver>
#include <QVariant>

#include <libpq-fe.h>
#include <sqlite3.h>
#include <sys/socket.h>

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "direct/PgSessionLimits.h"

namespace direct {
namespace {

using Clock = std::chrono::steady_clock;

thread_local const CallDeadline* tCurrentCall = nullptr;

// The one thread that acts on the connections whose bound passed: it cuts
// them or cancels their statement.
class Watcher {
public:
    using Action = std::function<void()>;

    static Watcher& instance()
    {
        static Watcher watcher;
        return watcher;
    }

    ~Watcher()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

    std::uint64_t watch(Clock::time_point deadline, Action action)
    {
        const std::lock_guard lock(m_mutex);
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
        const std::uint64_t id = m_nextId++;
        m_watched.emplace(id, Watched{deadline, std::move(action)});
        // Requests follow one another with the same bound, each later than
        // the one the thread already sleeps until: waking it for each would
        // cost two thread switches per request and tell it nothing.
        if (deadline < m_sleepsUntil)
            m_wake.notify_all();
        return id;
    }

    // Once it returns, the action of `id` neither runs nor will: its
    // connection may close.
    void forget(std::uint64_t id)
    {
        std::unique_lock lock(m_mutex);
        m_watched.erase(id);
        m_acted.wait(lock, [&] { return m_acting != id; });
    }

private:
    struct Watched {
        Clock::time_point deadline;
        Action action;
    };

    Watcher() = default;

    void run()
    {
        std::unique_lock lock(m_mutex);
        while (!m_stopping) {
            auto earliest = m_watched.end();
            for (auto it = m_watched.begin(); it != m_watched.end(); ++it) {
                if (earliest == m_watched.end() || it->second.deadline < earliest->second.deadline)
                    earliest = it;
            }
            if (earliest == m_watched.end()) {
                m_sleepsUntil = Clock::time_point::max();
                m_wake.wait(lock);
            } else if (Clock::now() >= earliest->second.deadline) {
                act(lock, earliest);
            } else {
                // forget() may erase the entry while the wait lets go of the
                // lock; the thread then wakes for nothing and looks again.
                m_sleepsUntil = earliest->second.deadline;
                m_wake.wait_until(lock, m_sleepsUntil);
            }
        }
    }

    // A cancel request is a connection to the database server of its own:
    // the others' watches and forgets go on meanwhile.
    void act(std::unique_lock<std::mutex>& lock, std::map<std::uint64_t, Watched>::iterator due)
    {
        const Action action = std::move(due->second.action);
        m_acting = due->first;
        m_watched.erase(due);
        lock.unlock();
        action();
        lock.lock();
        m_acting = 0;
        m_acted.notify_all();
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_acted;
    std::map<std::uint64_t, Watched> m_watched;
    std::uint64_t m_nextId = 1;
    std::uint64_t m_acting = 0;
    // The bound the thread last went to sleep until (the end of time when
    // nothing was watched); only a watch with an earlier bound wakes it.
    Clock::time_point m_sleepsUntil = Clock::time_point::min();
    bool m_stopping = false;
    std::thread m_thread;
};

// The libpq connection of an open PostgreSQL connection; nullptr for any other.
PGconn* pgConnectionOf(const QSqlDatabase& db)
{
    const QVariant handle = db.driver()->handle();
    // The driver names the type by libpq's struct tag.
    if (qstrcmp(handle.typeName(), "pg_conn*") != 0 && qstrcmp(handle.typeName(), "PGconn*") != 0)
        return nullptr;
    return *static_cast<PGconn* const*>(handle.constData());
}

sqlite3* sqliteConnectionOf(const QSqlDatabase& db)
{
    const QVariant handle = db.driver()->handle();
    if (qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

// What cancels the statement running on `db` from another thread; empty
// for a connection of neither engine.
Watcher::Action cancelOf(const QSqlDatabase& db)
{
    if (PGconn* connection = pgConnectionOf(db)) {
        std::shared_ptr<PGcancel> cancel(PQgetCancel(connection), PQfreeCancel);
        if (!cancel)
            return {};
        return [cancel] {
            char error[256];
            PQcancel(cancel.get(), error, sizeof error);
        };
    }
    // Safe from any thread while the connection is open, which the watch
    // guarantees (forget).
    if (sqlite3* connection = sqliteConnectionOf(db))
        return [connection] { sqlite3_interrupt(connection); };
    return {};
}

}  // namespace

ResponseDeadline::ResponseDeadline(const QSqlDatabase& db)
{
    if (const int timeout = PgSessionLimits::responseTimeoutOf(db); timeout > 0) {
        const PGconn* connection = pgConnectionOf(db);
        if (const int socket = connection ? PQsocket(connection) : -1; socket >= 0) {
            m_response =
                Watcher::instance().watch(Clock::now() + std::chrono::milliseconds(timeout),
                                          [socket] { ::shutdown(socket, SHUT_RDWR); });
        }
    }
    if (const CallDeadline* call = tCurrentCall) {
        if (Watcher::Action cancel = cancelOf(db)) {
            m_call = Watcher::instance().watch(
                call->deadline(), [cancel = std::move(cancel), cancelled = call->m_cancelled] {
                    cancelled->store(true);
                    cancel();
                });
        }
    }
}

ResponseDeadline::~ResponseDeadline()
{
    for (const std::uint64_t watch : {m_response, m_call}) {
        if (watch != 0)
            Watcher::instance().forget(watch);
    }
}

CallDeadline::CallDeadline(Clock::time_point deadline) : m_deadline(deadline), m_outer(tCurrentCall)
{
    tCurrentCall = this;
}

CallDeadline::~CallDeadline()
{
    tCurrentCall = m_outer;
}

}  // namespace direct
