#pragma once

#include <QString>

#include <grpcpp/support/status.h>

#include <chrono>
#include <condition_variable>
#include <exception>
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
// and who it is for. Its work is queued on the strand and answered there;
// each task holds the session until it is done.
class ServerSession : public std::enable_shared_from_this<ServerSession> {
public:
    struct Opened {
        std::unique_ptr<remote::AppServer> server;
        QString user;
        int company = 0;
    };
    // Called on the strand when a task is done, with what it raised; never
    // raises.
    using Done = std::function<void(std::exception_ptr failure)>;

    ServerSession(std::uint64_t number, QString peer);
    // Destroys the server on its strand.
    ~ServerSession();
    ServerSession(const ServerSession&) = delete;
    ServerSession& operator=(const ServerSession&) = delete;

    std::uint64_t number() const { return m_number; }
    const QString& peer() const { return m_peer; }
    // Who the session is for; known once it is open.
    const QString& user() const { return m_user; }
    int company() const { return m_company; }
    // "sesión N (usuario U, empresa C)", for the log.
    QString label() const;

    // Queues the making of the server by `open`. `done` is given what `open`
    // raised, or a Refusal (DEADLINE_EXCEEDED) when the strand did not start
    // it by `deadline`.
    void open(std::function<Opened()> open, SessionStrand::Clock::time_point deadline, Done done);
    // Queues `work` with the server, its statements cancelled when
    // `deadline` passes (access/RequestTimeLimit.h). `done` is given what
    // `work` raised, or a Refusal (DEADLINE_EXCEEDED) when another request of
    // the session held the strand past `deadline`.
    void use(std::function<void(remote::AppServer&)> work,
             SessionStrand::Clock::time_point deadline, Done done);
    // Lets go of `session`: the last hold ends it on its own strand, after
    // what it still runs there, so that no caller waits for its database.
    static void end(std::shared_ptr<ServerSession> session);
    // Whether the server lost its database: the session is of no more use.
    // On the strand only.
    bool lost() const { return m_server->lost(); }

private:
    void queue(std::function<void()> work, SessionStrand::Clock::time_point deadline,
               const QString& late, Done done);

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

    // Opens a session for `peer`: `opener` makes its server on the session's
    // own strand (ServerSession::open), and `done` is called there with the
    // session, its token and no failure, or with an empty token and what
    // opening raised. Raises a Refusal (RESOURCE_EXHAUSTED) at once when the
    // table is full.
    using Opening = std::function<void(const ServerSession& session, const std::string& token,
                                       std::exception_ptr failure)>;
    void open(const QString& peer, std::function<ServerSession::Opened()> opener,
              Clock::time_point deadline, Opening done);
    // The session of `token` for `peer`, its idle time started anew. Raises a
    // Refusal (UNAUTHENTICATED) when there is none.
    std::shared_ptr<ServerSession> find(const std::string& token, const QString& peer);
    // Closes the session of `token` for `peer` (it ends when the request it
    // may be running is done); raises as find().
    void close(const std::string& token, const QString& peer, const QString& why);
    // Closes every session, as the server stops.
    void closeAll(const QString& why);

    int size() const;

private:
    struct Entry {
        std::shared_ptr<ServerSession> session;
        Clock::time_point lastUse;
    };

    std::uint64_t reserve();
    std::string admit(const std::shared_ptr<ServerSession>& session);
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
