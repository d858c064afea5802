/*
 * Counts failed logins per address and user and tells how long the next attempt must wait. begin()
 * books an attempt as failed before it is made; succeeded() drops the count and abandoned() takes
 * the booking back, so a caller given zero reports one of these unless the login failed.
 */
#include "server/access/LoginLimiter.h"

#include <QRegularExpression>

#include <algorithm>

namespace server::access {

namespace {

// Past this many counts, those gone stale are dropped, so that addresses and
// names made up by the thousand do not grow the table without end.
constexpr qsizetype kPruneAbove = 10000;

}  // namespace

std::chrono::steady_clock::time_point LoginLimiter::steadyClock()
{
    return std::chrono::steady_clock::now();
}

LoginLimiter::LoginLimiter(Clock clock, Policy policy) : m_clock(std::move(clock)), m_policy(policy)
{
}

QString LoginLimiter::peerAddress(const QString& peer)
{
    static const QRegularExpression withPort(
        QStringLiteral("^ipv4:([^:]+):\\d+$|^ipv6:\\[([^\\]]+)\\]:\\d+$"));
    const QRegularExpressionMatch match = withPort.match(peer);
    if (!match.hasMatch())
        return peer;
    return match.captured(1).isEmpty() ? match.captured(2) : match.captured(1);
}

QString LoginLimiter::key(const QString& peer, const QString& user)
{
    // Leaving the port out keeps the count when a client reconnects from another port.
    return peerAddress(peer) + u'\n' + user;
}

std::chrono::seconds LoginLimiter::begin(const QString& peer, const QString& user)
{
    const auto now = m_clock();
    const std::lock_guard lock(m_mutex);
    if (m_counts.size() > kPruneAbove)
        forgetStale(now);
    Count& count = m_counts[key(peer, user)];
    // A new entry has no failures and skips this, as its lastAttempt was not set yet.
    if (count.failures > 0 && now - count.lastAttempt >= m_policy.forgetAfter)
        count = Count{};
    // Rounded up, so 200 ms left gives 1 s and not the zero that means go on.
    if (now < count.heldUntil)
        return std::chrono::ceil<std::chrono::seconds>(count.heldUntil - now);
    ++count.failures;
    count.lastAttempt = now;
    count.heldUntil = now + waitAfter(count.failures);
    return std::chrono::seconds::zero();
}

void LoginLimiter::succeeded(const QString& peer, const QString& user)
{
    const std::lock_guard lock(m_mutex);
    m_counts.remove(key(peer, user));
}

void LoginLimiter::abandoned(const QString& peer, const QString& user)
{
    const std::lock_guard lock(m_mutex);
    const auto found = m_counts.find(key(peer, user));
    if (found == m_counts.end() || found->failures == 0)
        return;
    --found->failures;
    // The hold is worked out again from the lower count, still from the attempt's start.
    found->heldUntil = found->lastAttempt + waitAfter(found->failures);
}

std::chrono::seconds LoginLimiter::waitAfter(int failures) const
{
    // With the default policy 3 failures give no wait, the 4th 1 s, the 5th 2 s, and the 14th 1024
    // s, cut to 900.
    const int over = failures - m_policy.freeFailures;
    if (over <= 0)
        return std::chrono::seconds::zero();
    // Doubling from firstWait, without overflowing the shift.
    const auto wait = m_policy.firstWait * (std::int64_t{1} << std::min(over - 1, 30));
    return std::min<std::chrono::seconds>(wait, m_policy.longestWait);
}

void LoginLimiter::forgetStale(std::chrono::steady_clock::time_point now)
{
    m_counts.removeIf([&](const QHash<QString, Count>::iterator& entry) {
        return now - entry->lastAttempt >= m_policy.forgetAfter && now >= entry->heldUntil;
    });
}

}  // namespace server::access
