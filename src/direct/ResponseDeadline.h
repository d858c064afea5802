#pragma once

#include <QSqlDatabase>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

namespace direct {

// The client's own bound on a request to a PostgreSQL server, the
// response_timeout recorded on the connection (PgSessionLimits.h). A server
// process that is stopped or hung leaves its machine answering TCP, so
// neither keepalives nor the server's statement_timeout end the wait; when
// the bound passes while this object lives, the connection's socket is shut
// down (not closed, so its descriptor is not reused meanwhile): the waiting
// statement fails as on a lost connection, and every later one on that
// connection fails at once.
//
// While a CallDeadline lives on the same thread, the request is bounded by
// it too, on either engine.
//
// Nothing is bounded for a SQLite connection or one without a recorded
// bound, unless a CallDeadline is. Objects may live on any threads at once,
// one watcher thread serves them all. The connection stays open while the
// object lives.
class ResponseDeadline {
public:
    explicit ResponseDeadline(const QSqlDatabase& db);
    ~ResponseDeadline();
    ResponseDeadline(const ResponseDeadline&) = delete;
    ResponseDeadline& operator=(const ResponseDeadline&) = delete;

private:
    std::uint64_t m_response = 0;  // 0: nothing watched
    std::uint64_t m_call = 0;
};

// A caller's bound on the requests its thread makes while the object lives,
// over and above each connection's own: when it passes, the statement then
// running on a connection that a ResponseDeadline watches is cancelled
// (PostgreSQL: a cancel request; SQLite: sqlite3_interrupt) and fails as a
// cancelled statement, which ends the transaction it ran in; the connection
// stays open and usable. A statement that ends just as the bound passes may
// finish normally: what the request did then stands.
//
// Made and destroyed on one thread; of nested ones the innermost counts.
class CallDeadline {
public:
    using Clock = std::chrono::steady_clock;

    explicit CallDeadline(Clock::time_point deadline);
    ~CallDeadline();
    CallDeadline(const CallDeadline&) = delete;
    CallDeadline& operator=(const CallDeadline&) = delete;

    Clock::time_point deadline() const { return m_deadline; }
    // Whether its bound passed while a statement could be running, and a
    // cancel was sent.
    bool cancelled() const { return m_cancelled->load(); }

private:
    friend class ResponseDeadline;

    Clock::time_point m_deadline;
    // Shared with the cancels still queued, which may outlive the object.
    std::shared_ptr<std::atomic<bool>> m_cancelled = std::make_shared<std::atomic<bool>>(false);
    const CallDeadline* m_outer;
};

}  // namespace direct
