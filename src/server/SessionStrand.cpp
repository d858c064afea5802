#include "server/SessionStrand.h"

#include <future>

namespace server {

SessionStrand::SessionStrand()
    : m_state(std::make_shared<State>()), m_thread([state = m_state] { serve(state); })
{
}

SessionStrand::~SessionStrand()
{
    {
        const std::lock_guard lock(m_state->mutex);
        m_state->stopping = true;
    }
    m_state->changed.notify_all();
    if (isCurrent())
        m_thread.detach();
    else
        m_thread.join();
}

void SessionStrand::post(Task task, Clock::time_point deadline)
{
    // The task may end the strand before this returns.
    const std::shared_ptr<State> state = m_state;
    {
        const std::lock_guard lock(state->mutex);
        state->queue.push_back({std::move(task), deadline});
    }
    state->changed.notify_one();
}

void SessionStrand::run(const std::function<void()>& work)
{
    std::promise<void> done;
    post(
        [&](bool) {
            try {
                work();
                done.set_value();
            } catch (...) {
                done.set_exception(std::current_exception());
            }
        },
        Clock::time_point::max());
    done.get_future().get();
}

void SessionStrand::serve(const std::shared_ptr<State>& state)
{
    std::unique_lock lock(state->mutex);
    for (;;) {
        state->changed.wait(lock, [&] { return state->stopping || !state->queue.empty(); });
        if (state->queue.empty())
            return;
        Queued next = std::move(state->queue.front());
        state->queue.pop_front();
        lock.unlock();
        next.task(Clock::now() <= next.deadline);
        // What the task holds goes before the lock is taken again: it may be
        // the last hold on the session, whose end takes this strand's.
        next.task = nullptr;
        lock.lock();
    }
}

}  // namespace server
