#include "server/SessionStrand.h"

namespace server {

SessionStrand::SessionStrand() : m_thread([this] { serve(); }) {}

SessionStrand::~SessionStrand()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

bool SessionStrand::run(const std::function<void()>& task, Clock::time_point deadline)
{
    Task queued{task};
    std::unique_lock lock(m_mutex);
    m_queue.push_back(&queued);
    m_changed.notify_all();
    if (!m_changed.wait_until(lock, deadline, [&queued] { return queued.started; })) {
        std::erase(m_queue, &queued);
        return false;
    }
    // Once started, a task runs to its end: the caller waits for it even past
    // the deadline, so nothing it refers to goes away under it.
    m_changed.wait(lock, [&queued] { return queued.finished; });
    if (queued.failure)
        std::rethrow_exception(queued.failure);
    return true;
}

void SessionStrand::serve()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        if (m_queue.empty())
            return;
        Task& task = *m_queue.front();
        m_queue.pop_front();
        task.started = true;
        m_changed.notify_all();
        lock.unlock();
        try {
            task.work();
        } catch (...) {
            task.failure = std::current_exception();
        }
        lock.lock();
        task.finished = true;
        m_changed.notify_all();
    }
}

}  // namespace server
