#pragma once

#include <QSqlDatabase>

#include <cstdint>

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
// Nothing is bounded for a SQLite connection or one without a recorded
// bound. Objects may live on any threads at once, one watcher thread serves
// them all.
class ResponseDeadline {
public:
    explicit ResponseDeadline(const QSqlDatabase& db);
    ~ResponseDeadline();
    ResponseDeadline(const ResponseDeadline&) = delete;
    ResponseDeadline& operator=(const ResponseDeadline&) = delete;

private:
    std::uint64_t m_watch = 0;  // 0: nothing watched
};

}  // namespace direct
