#include "direct/ResponseDeadline.h"

#include <QSqlDriver>
#include <QVariant>

#include <libpq-fe.h>
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "direct/PgSessionLimits.h"

namespace direct {
namespace {

using Clock = std::chrono::steady_clock;

// The one thread that cuts the connections whose bound passed.
class Watcher {
public:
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

    std::uint64_t watch(int socket, Clock::time_point deadline)
    {
        const std::lock_guard lock(m_mutex);
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
        const std::uint64_t id = m_nextId++;
        m_watched.emplace(id, Watched{socket, deadline});
        // Requests follow one another with the same bound, each later than
        // the one the thread already sleeps until: waking it for each would
        // cost two thread switches per request and tell it nothing.
        if (deadline < m_sleepsUntil)
            m_wake.notify_all();
        return id;
    }

    void forget(std::uint64_t id)
    {
        const std::lock_guard lock(m_mutex);
        m_watched.erase(id);
    }

private:
    struct Watched {
        int socket;
        Clock::time_point deadline;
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
                ::shutdown(earliest->second.socket, SHUT_RDWR);
                m_watched.erase(earliest);
            } else {
                // forget() may erase the entry while the wait lets go of the
                // lock; the thread then wakes for nothing and looks again.
                m_sleepsUntil = earliest->second.deadline;
                m_wake.wait_until(lock, m_sleepsUntil);
            }
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::map<std::uint64_t, Watched> m_watched;
    std::uint64_t m_nextId = 1;
    // The bound the thread last went to sleep until (the end of time when
    // nothing was watched); only a watch with an earlier bound wakes it.
    Clock::time_point m_sleepsUntil = Clock::time_point::min();
    bool m_stopping = false;
    std::thread m_thread;
};

// The socket of an open PostgreSQL connection; -1 for any other.
int socketOf(const QSqlDatabase& db)
{
    const QVariant handle = db.driver()->handle();
    // The driver names the type by libpq's struct tag.
    if (qstrcmp(handle.typeName(), "pg_conn*") != 0 && qstrcmp(handle.typeName(), "PGconn*") != 0)
        return -1;
    const PGconn* connection = *static_cast<PGconn* const*>(handle.constData());
    return connection ? PQsocket(connection) : -1;
}

}  // namespace

ResponseDeadline::ResponseDeadline(const QSqlDatabase& db)
{
    const int timeout = PgSessionLimits::responseTimeoutOf(db);
    if (timeout <= 0)
        return;
    const int socket = socketOf(db);
    if (socket >= 0)
        m_watch =
            Watcher::instance().watch(socket, Clock::now() + std::chrono::milliseconds(timeout));
}

ResponseDeadline::~ResponseDeadline()
{
    if (m_watch != 0)
        Watcher::instance().forget(m_watch);
}

}  // namespace direct
