// Failed logins held back per address and user, on a clock the test moves.
#include <gtest/gtest.h>

#include "server/access/LoginLimiter.h"

namespace {

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using server::access::LoginLimiter;

class Limiter : public ::testing::Test {
protected:
    LoginLimiter::Policy policy() const
    {
        LoginLimiter::Policy p;
        p.freeFailures = 3;
        p.firstWait = 2s;
        p.longestWait = 60s;
        p.forgetAfter = 3600s;
        return p;
    }
    LoginLimiter m_limiter{[this] { return m_now; }, policy()};
    std::chrono::steady_clock::time_point m_now{};

    // Fails `count` attempts of ana from one address, each allowed.
    void fail(int count, const QString& peer = u"ipv4:10.0.0.7:40000"_s)
    {
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(m_limiter.begin(peer, u"ana"_s), 0s) << "attempt " << i + 1;
    }
};

TEST_F(Limiter, AfterAFewFailuresEachAttemptWaitsTwiceAsLongUpToTheBound)
{
    fail(4);
    // The fourth failure holds ana back 2 s, then each one doubles.
    EXPECT_EQ(m_limiter.begin(u"ipv4:10.0.0.7:40001"_s, u"ana"_s), 2s);
    const std::chrono::seconds waits[] = {2s, 4s, 8s, 16s, 32s, 60s, 60s};
    for (const auto wait : waits) {
        m_now += wait - 1s;
        EXPECT_EQ(m_limiter.begin(u"ipv4:10.0.0.7:40002"_s, u"ana"_s), 1s);
        m_now += 1s;
        fail(1);
    }
}

TEST_F(Limiter, AHeldBackAttemptIsNotCounted)
{
    fail(4);
    for (int i = 0; i < 10; ++i)
        EXPECT_GT(m_limiter.begin(u"ipv4:10.0.0.7:40000"_s, u"ana"_s), 0s);
    m_now += 2s;
    fail(1);
    EXPECT_EQ(m_limiter.begin(u"ipv4:10.0.0.7:40000"_s, u"ana"_s), 4s);
}

TEST_F(Limiter, CountsEachAddressAndUserApart)
{
    fail(4);
    EXPECT_GT(m_limiter.begin(u"ipv4:10.0.0.7:1"_s, u"ana"_s), 0s);
    EXPECT_EQ(m_limiter.begin(u"ipv4:10.0.0.8:1"_s, u"ana"_s), 0s);
    EXPECT_EQ(m_limiter.begin(u"ipv4:10.0.0.7:1"_s, u"luis"_s), 0s);
}

TEST_F(Limiter, ASuccessStartsTheCountAgain)
{
    fail(3);
    ASSERT_EQ(m_limiter.begin(u"ipv4:10.0.0.7:1"_s, u"ana"_s), 0s);
    m_limiter.succeeded(u"ipv4:10.0.0.7:1"_s, u"ana"_s);
    fail(3);
}

TEST_F(Limiter, AnAttemptTheDatabaseCouldNotJudgeDoesNotCount)
{
    fail(3);
    ASSERT_EQ(m_limiter.begin(u"ipv4:10.0.0.7:1"_s, u"ana"_s), 0s);
    m_limiter.abandoned(u"ipv4:10.0.0.7:1"_s, u"ana"_s);
    EXPECT_EQ(m_limiter.begin(u"ipv4:10.0.0.7:1"_s, u"ana"_s), 0s);
    EXPECT_EQ(m_limiter.begin(u"ipv4:10.0.0.7:1"_s, u"ana"_s), 2s);
}

TEST_F(Limiter, FailuresLongAgoAreForgotten)
{
    fail(4);
    m_now += 3600s;
    fail(4);
}

TEST(PeerAddress, DropsTheTransportsPort)
{
    const std::pair<QString, QString> cases[] = {
        {u"ipv4:10.0.0.7:40000"_s, u"10.0.0.7"_s},
        {u"ipv6:[fe80::1]:40000"_s, u"fe80::1"_s},
        {u"unix:/run/morvat.sock"_s, u"unix:/run/morvat.sock"_s},
        {u"10.0.0.7"_s, u"10.0.0.7"_s},
    };
    for (const auto& [peer, address] : cases)
        EXPECT_EQ(LoginLimiter::peerAddress(peer), address) << peer.toStdString();
}

}  // namespace
