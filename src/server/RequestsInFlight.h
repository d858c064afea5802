#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace server {

// The requests the server has taken and not yet answered, so that a stop can
// let them finish before it shuts the transport down: the transport's own
// wait at shutdown also counts calls it received but the server never took,
// which nothing would ever answer.
class RequestsInFlight {
public:
    // Whether new requests are still taken.
    bool accepting() const
    {
        const std::lock_guard lock(m_mutex);
        return m_accepting;
    }

    void begin()
    {
        const std::lock_guard lock(m_mutex);
        ++m_count;
    }

    void end()
    {
        const std::lock_guard lock(m_mutex);
        if (--m_count == 0)
            m_none.notify_all();
    }

    // Takes no more requests and waits until those taken are answered, or
    // until `deadline`. Returns whether they all were.
    bool drain(std::chrono::steady_clock::time_point deadline)
    {
        std::unique_lock lock(m_mutex);
        m_accepting = false;
        return m_none.wait_until(lock, deadline, [this] { return m_count == 0; });
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_none;
    int m_count = 0;
    bool m_accepting = true;
};

}  // namespace server
