#include "batch/StopSignals.h"

#include <csignal>

namespace batch {

namespace {

volatile std::sig_atomic_t g_stopRequested = 0;

void requestStop(int)
{
    g_stopRequested = 1;
}

}  // namespace

void catchStopSignals()
{
    struct sigaction stop {};
    stop.sa_handler = requestStop;
    sigemptyset(&stop.sa_mask);
    // A database call under way is resumed, not failed with EINTR; the
    // handler gives the signal back its default for the second one.
    stop.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(SIGTERM, &stop, nullptr);
    sigaction(SIGINT, &stop, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

bool stopRequested()
{
    return g_stopRequested != 0;
}

}  // namespace batch
