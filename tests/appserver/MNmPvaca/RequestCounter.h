#pragma once

#include <QString>

#include <atomic>
#include <memory>
#include <thread>

namespace morvat::testing {

// A PostgreSQL server seen through a TCP relay that counts the requests its
// clients send: each simple query and each extended-protocol Sync is one
// round trip to the server and back. Every connection made to port() is
// relayed to `host`:`port`; its startup and login pass as they come, and its
// requests are counted from then on. The client must not use TLS
// (sslmode=disable), whose records the relay could not read.
class RequestCounter {
public:
    RequestCounter(const QString& host, int port);
    ~RequestCounter();
    RequestCounter(const RequestCounter&) = delete;
    RequestCounter& operator=(const RequestCounter&) = delete;

    // 0 when the relay could not listen.
    int port() const { return m_port; }
    // The requests of every relayed connection so far.
    int requests() const { return m_requests.load(); }

private:
    void relay();

    QString m_host;
    int m_serverPort = 0;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<int> m_requests{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

}  // namespace morvat::testing
