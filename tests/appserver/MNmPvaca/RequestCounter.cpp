/*
 * Stands between PostgreSQL clients and their server on a loopback port, passes bytes both ways
 * and counts the requests the clients send. The constructor opens the listener and starts one
 * thread, which alone owns the relayed connections; the request count and the stop flag are shared
 * with it. Only the client's direction is parsed, and the bytes are forwarded unchanged.
 */
#include "RequestCounter.h"

#include <QByteArray>
#include <QtEndian>

#include <list>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace morvat::testing {
namespace {

// The startup packets that have no type byte: the first one of a
// connection, and another after a refused request for TLS or GSSAPI
// encryption.
constexpr quint32 kSslRequest = 80877103;
constexpr quint32 kGssRequest = 80877104;

// Reads a client's byte stream message by message.
class FrontendStream {
public:
    // Takes the next bytes; answers how many requests they completed.
    int take(const char* data, qsizetype size)
    {
        m_pending.append(data, size);
        int requests = 0;
        while (true) {
            // A typed message has one type byte and a four-byte length; a startup packet has the
            // length alone.
            const qsizetype header = m_started ? 5 : 4;
            if (m_pending.size() < header)
                break;
            const auto length =
                qFromBigEndian<quint32>(m_pending.constData() + (m_started ? 1 : 0));
            // The length counts itself but not the type byte: an S message of length 4 takes 5
            // bytes.
            const qsizetype total = (m_started ? 1 : 0) + qsizetype(length);
            if (m_pending.size() < total)
                break;
            if (m_started) {
                const char type = m_pending[0];
                // Q is a simple query and S the Sync that closes an extended one, so Parse, Bind,
                // Execute and Sync together count once.
                if (type == 'Q' || type == 'S')
                    ++requests;
            } else {
                const auto code = qFromBigEndian<quint32>(m_pending.constData() + 4);
                // After an encryption request the next packet is again untyped.
                m_started = code != kSslRequest && code != kGssRequest;
            }
            m_pending.remove(0, total);
        }
        return requests;
    }

private:
    // Keeps an incomplete message until later reads finish it.
    QByteArray m_pending;
    bool m_started = false;
};

// Owns both sockets and closes them when destroyed, so it must not be copied; the list builds it
// in place.
struct Relayed {
    int client = -1;
    int server = -1;
    FrontendStream stream;
    ~Relayed()
    {
        ::close(client);
        ::close(server);
    }
};

int connectTo(const QString& host, int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<quint16>(port));
    ::inet_pton(AF_INET, host.toLatin1().constData(), &address.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Passes what `from` has to `to`; false when either end is closed.
bool pass(int from, int to, FrontendStream* stream, std::atomic<int>& requests)
{
    char buffer[65536];
    const ssize_t got = ::read(from, buffer, sizeof buffer);
    if (got <= 0)
        return false;
    // Counted before forwarding, so a request is already in the total when its reply reaches the
    // client.
    if (stream)
        requests += stream->take(buffer, got);
    // A write may take only part of the bytes.
    for (ssize_t sent = 0; sent < got;) {
        const ssize_t written = ::write(to, buffer + sent, static_cast<size_t>(got - sent));
        if (written <= 0)
            return false;
        sent += written;
    }
    return true;
}

}  // namespace

RequestCounter::RequestCounter(const QString& host, int port) : m_host(host), m_serverPort(port)
{
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // Port 0 lets the system choose a free port, which getsockname then reports.
    if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(m_listener, 16) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return;
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { relay(); });
}

RequestCounter::~RequestCounter()
{
    // The thread must end before the listener it polls is closed.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    ::close(m_listener);
}

void RequestCounter::relay()
{
    std::list<Relayed> connections;
    while (!m_stop) {
        std::vector<pollfd> polled{{m_listener, POLLIN, 0}};
        for (const Relayed& relayed : connections) {
            polled.push_back({relayed.client, POLLIN, 0});
            polled.push_back({relayed.server, POLLIN, 0});
        }
        // The 50 ms limit lets an idle loop notice the stop flag.
        if (::poll(polled.data(), polled.size(), 50) <= 0)
            continue;
        // Entry 0 is the listener; connection n has entries 1 + 2n and 2 + 2n, so the index
        // advances even when a connection is erased.
        std::size_t i = 1;
        for (auto it = connections.begin(); it != connections.end(); i += 2) {
            bool open = it->client >= 0 && it->server >= 0;
            if (open && polled[i].revents)
                open = pass(it->client, it->server, &it->stream, m_requests);
            if (open && polled[i + 1].revents)
                open = pass(it->server, it->client, nullptr, m_requests);
            it = open ? std::next(it) : connections.erase(it);
        }
        // New connections join after the walk, since they have no entries in this round's polled
        // list.
        if (polled[0].revents & POLLIN) {
            Relayed& relayed = connections.emplace_back();
            relayed.client = ::accept(m_listener, nullptr, nullptr);
            relayed.server = connectTo(m_host, m_serverPort);
        }
    }
}

}  // namespace morvat::testing
