/*
 * Checks the component timer and the replaceable pause. A timer runs only while it is enabled and
 * its interval is positive, and its handler is called from the event loop, so the test must pump
 * events. Sleep hands its length to the innermost installed sleeper.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <vector>

#include "vcl/Application.h"
#include "vcl/Sleep.h"
#include "vcl/Timer.h"

TEST(Timer, RunsOnlyWhileEnabledWithAPositiveInterval)
{
    vcl::Timer timer;
    EXPECT_TRUE(timer.enabled());
    EXPECT_EQ(timer.interval(), 1000);
    EXPECT_TRUE(timer.running());

    // The interval can be set while disabled; it is kept without starting the timer.
    timer.setEnabled(false);
    timer.setInterval(19980);
    EXPECT_FALSE(timer.running());
    EXPECT_EQ(timer.interval(), 19980);

    timer.setEnabled(true);
    EXPECT_TRUE(timer.running());
    timer.setInterval(0);
    EXPECT_FALSE(timer.running());
}

TEST(Timer, TicksCallTheHandlerUntilDisabled)
{
    vcl::Application app;
    auto* timer = new vcl::Timer(&app);
    EXPECT_EQ(app.components().size(), 1);

    int ticks = 0;
    timer->onTimer = [&](vcl::Timer& sender) {
        EXPECT_EQ(&sender, timer);
        if (++ticks == 2)
            sender.setEnabled(false);
    };
    timer->setInterval(1);
    const QDeadlineTimer deadline(10000);
    // The handler's second tick stops the loop; the deadline turns a silent timer into a failure
    // instead of a hang.
    while (timer->running() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_EQ(ticks, 2);
    EXPECT_FALSE(timer->running());
}

TEST(Sleep, GoesThroughTheInstalledSleeper)
{
    std::vector<int> outer;
    std::vector<int> inner;
    {
        vcl::ScopedSleeper scope([&](int ms) { outer.push_back(ms); });
        vcl::Sleep(666);
        {
            vcl::ScopedSleeper nested([&](int ms) { inner.push_back(ms); });
            vcl::Sleep(666);
            // A negative length reaches the sleeper as 0.
            vcl::Sleep(-5);
        }
        vcl::Sleep(1);
    }
    EXPECT_EQ(outer, (std::vector<int>{666, 1}));
    EXPECT_EQ(inner, (std::vector<int>{666, 0}));
    vcl::Sleep(0);  // the real pause again, of no length
    EXPECT_EQ(outer.size(), 2u);
}
