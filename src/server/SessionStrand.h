#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace server {

// One thread that runs a session's work, one task at a time, in order. The
// session's application server is made, used and destroyed on it: a
// database connection belongs to the thread that opened it.
class SessionStrand {
public:
    using Clock = std::chrono::steady_clock;

    SessionStrand();
    // Runs the tasks already queued, then stops the thread.
    ~SessionStrand();
    SessionStrand(const SessionStrand&) = delete;
    SessionStrand& operator=(const SessionStrand&) = delete;

    // Runs `task` on the strand and waits for it. Returns false, without
    // running it, when the strand did not reach it before `deadline` (it is
    // busy with another request of the session). What the task raises is
    // raised here.
    bool run(const std::function<void()>& task, Clock::time_point deadline);

private:
    struct Task {
        const std::function<void()>& work;
        std::exception_ptr failure;
        bool started = false;
        bool finished = false;
    };

    void serve();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Task*> m_queue;
    bool m_stopping = false;
    std::thread m_thread;
};

}  // namespace server
