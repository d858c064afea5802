#pragma once

#include <functional>

namespace vcl {

// A blocking pause of the calling thread, the platform's Sleep: nothing is
// processed meanwhile. A negative duration is no pause.
void Sleep(int milliseconds);

// What Sleep does: by default the thread really sleeps. Tests replace it so
// that nothing waits; a batch runner may too.
using Sleeper = std::function<void(int milliseconds)>;
// Installs `sleeper` (empty: the real pause) and answers the one it replaces.
Sleeper setSleeper(Sleeper sleeper);

// Installs a sleeper for its lifetime.
class ScopedSleeper {
public:
    explicit ScopedSleeper(Sleeper sleeper);
    ~ScopedSleeper();
    ScopedSleeper(const ScopedSleeper&) = delete;
    ScopedSleeper& operator=(const ScopedSleeper&) = delete;

private:
    Sleeper m_previous;
};

}  // namespace vcl
