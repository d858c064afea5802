#pragma once

#include <QString>

#include <grpcpp/support/status.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "remote/AppServer.h"
#include "rtl/Exception.h"
#include "server/SessionStrand.h"

namespace server {

// A request refused before it reaches a session's server, with the status
// the server answers it with.
class Refusal : public rtl::EDatabaseError {
public:
    Refusal(grpc::StatusCode code, const QString& message)
        : rtl::EDatabaseError(message), m_code(code)
    {
    }
    grpc::StatusCode code() const { return m_code; }

private:
    grpc::StatusCode m_code;
};

// A clerk's session: its application server, which only its strand touches,
// and who it is for.
class ServerSession {
public:
    struct Opened {
        std::unique_ptr<remote::AppServer> server;
        QString user;
        int company = 0;
    };

    // Runs `open` on the session's own strand. Raises what `open` raises and
    // a Refusal when the strand does not start it by `deadline`.
    ServerSession(std::uint64_t number, QString peer, const std::function<Opened()>& open,
                  SessionStrand::Clock::time_point deadline);
    // Destroys the server on its strand.
    ~ServerSession();
    ServerSession(const ServerSession&) = delete;
    ServerSession& operator=(const ServerSession&) = delete;

    std::uint64_t number() const { return m_number; }
    const QString& peer() const { return m_peer; }
    const QString& user() const { return m_user; }
    int company() const { return m_company; }
    // "sesión N (usuario U, empresa C)", for the log.
    QString label() const;

    // Runs `work` with the server on the strand, its statements cancelled
    // when `deadline` passes (access/RequestTimeLimit.h). Raises what `work`
    // raises, and a Refusal (DEADLINE_EXCEEDED) when another request of the
    // session holds the strand past `deadline`.
    void use(const std::function<void(remote::AppServer&)>& work,
             SessionStrand::Clock::time_point deadline);
    // Whether the server lost its database: the session is of no more use.
    bool lost() const { return m_server->lost(); }

private:
    std::uint64_t m_number;
    QString m_peer;
    QString m_user;
    int m_company = 0;
    SessionStrand m_strand;
    std::unique_ptr<remote::AppServer> m_server;
};

// The open sessions of a server, by token. Thread-safe.
//
// A token is 32 random bytes (libsodium), bound to the peer that opened the
// session: a token that names no session, or that another peer presents,
// is refused alike, so a guess learns nothing. A session unused for the idle
// timeout is closed; a request of it then finds no session.
class SessionTable {
public:
    using Clock = SessionStrand::Clock;

    struct Limits {
        int maxSessions = 200;
        std::chrono::milliseconds idleTimeout{std::chrono::minutes(30)};
    };

    explicit SessionTable(Limits limits);
    // Closes every session that is left.
    ~SessionTable();
    SessionTable(const SessionTable&) = delete;
    SessionTable& operator=(const SessionTable&) = delete;

    // Opens a session for `peer` (ServerSession's constructor) and returns its
    // token. Raises a Refusal (RESOURCE_EXHAUSTED) when the table is full, and
    // what opening raises.
    std::string open(const QString& peer, const std::function<ServerSession::Opened()>& opener,
                     Clock::time_point deadline);
    // The session of `token` for `peer`, its idle time started anew. Raises a
    // Refusal (UNAUTHENTICATED) when there is none.
    std::shared_ptr<ServerSession> find(const std::string& token, const QString& peer);
    // Closes the session of `token` for `peer`; raises as find().
    void close(const std::string& token, const QString& peer, const QString& why);
    // Closes every session, as the server stops.
    void closeAll(const QString& why);

    int size() const;

private:
    struct Entry {
        std::shared_ptr<ServerSession> session;
        Clock::time_point lastUse;
    };

    void closeIdle();
    std::shared_ptr<ServerSession> take(const std::string& token, const QString& peer);
    static void logEnd(const ServerSession& session, const QString& why);

    Limits m_limits;
    mutable std::mutex m_mutex;
    std::condition_variable m_stopping;
    std::map<std::string, Entry> m_sessions;
    int m_opening = 0;  // sessions being opened, which count towards the limit
    std::uint64_t m_lastNumber = 0;
    bool m_stopped = false;
    std::thread m_reaper;
};

}  // namespace server
