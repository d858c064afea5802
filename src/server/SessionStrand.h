#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace server {

// One thread that runs a session's work, one task at a time, in order. The
// session's application server is made, used and destroyed on it: a
// database connection belongs to the thread that opened it.
class SessionStrand {
public:
    using Clock = std::chrono::steady_clock;
    // A task is told whether the strand reached it by its deadline; one that
    // was reached late only answers that it was.
    using Task = std::function<void(bool inTime)>;

    SessionStrand();
    // Runs the tasks already queued, then stops the thread. Destroyed by one
    // of its own tasks (the last holder of a session let go of it there), it
    // lets the thread end on its own once that task returns.
    ~SessionStrand();
    SessionStrand(const SessionStrand&) = delete;
    SessionStrand& operator=(const SessionStrand&) = delete;

    // Queues `task` and returns at once. The task must not raise.
    void post(Task task, Clock::time_point deadline);
    // Runs `work` on the strand and waits for it, however long the strand is
    // busy. What it raises is raised here. Not from the strand itself.
    void run(const std::function<void()>& work);
    // Whether the calling thread is the strand's.
    bool isCurrent() const { return std::this_thread::get_id() == m_thread.get_id(); }

private:
    struct Queued {
        Task task;
        Clock::time_point deadline;
    };
    // What the thread works on, shared with it so that it outlives a strand
    // destroyed on that thread.
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<Queued> queue;
        bool stopping = false;
    };

    static void serve(const std::shared_ptr<State>& state);

    std::shared_ptr<State> m_state;
    std::thread m_thread;
};

}  // namespace server
