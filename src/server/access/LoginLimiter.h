#pragma once

#include <QHash>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>

namespace server::access {

// Holds back the guessing of passwords: failed logins are counted per client
// address and user, and once more than a few have failed in a row, each
// further attempt must wait twice as long as the one before (up to a bound)
// after the last one started. An attempt counts as failed from its start
// until it succeeds, so attempts made at once are counted too. Thread-safe.
class LoginLimiter {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static std::chrono::steady_clock::time_point steadyClock();

    struct Policy {
        int freeFailures = 3;
        std::chrono::seconds firstWait{1};
        std::chrono::seconds longestWait{15 * 60};
        // A count that saw no attempt for this long starts again.
        std::chrono::seconds forgetAfter{60 * 60};
    };

    explicit LoginLimiter(Clock clock, Policy policy);
    explicit LoginLimiter(Clock clock) : LoginLimiter(std::move(clock), Policy{}) {}

    // Starts an attempt of `user` from `peer` (ClerkLogin::peer). Returns
    // zero when it may go on, counted as failed until succeeded() or
    // abandoned(); else how long the address and user are held back still,
    // and the attempt is neither made nor counted.
    std::chrono::seconds begin(const QString& peer, const QString& user);
    // The attempt begun logged in: the count starts again.
    void succeeded(const QString& peer, const QString& user);
    // The attempt begun could not be judged (the database did not answer):
    // it does not count.
    void abandoned(const QString& peer, const QString& user);

    // The address of a transport's peer text without its port: "ipv4:A:P"
    // gives "A", "ipv6:[A]:P" gives "A"; other forms stay as they are.
    static QString peerAddress(const QString& peer);

private:
    struct Count {
        int failures = 0;
        std::chrono::steady_clock::time_point lastAttempt;
        std::chrono::steady_clock::time_point heldUntil;
    };

    static QString key(const QString& peer, const QString& user);
    // How long attempts wait once `failures` have failed in a row.
    std::chrono::seconds waitAfter(int failures) const;
    void forgetStale(std::chrono::steady_clock::time_point now);

    Clock m_clock;
    Policy m_policy;
    std::mutex m_mutex;
    QHash<QString, Count> m_counts;
};

}  // namespace server::access
