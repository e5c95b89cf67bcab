/*
 * Checks delayed callbacks, timers and cross-thread dispatch, mostly on a clock moved by hand.
 * While a QVManualClock exists, now(), singleShot(), dispatchAfter() and QVClockTimer follow it,
 * and nothing falls due until advance() moves the time. Main-queue callbacks have run by the time
 * advance() returns, so their effects are checked at once; work on a worker thread, or posted from
 * one, has to be waited for. One timer test runs on real time instead.
 */
#include "QVClock.h"
#include "QVDispatch.h"
#include "wait_for.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

TEST(QVManualClock, FiresWhatFallsDueInDueOrderIncludingWhatCallbacksSchedule)
{
    QVManualClock clock;
    const double t0 = QVClock::now();
    std::vector<std::pair<int, double>> seen;
    auto note = [&](int id) { seen.push_back({id, QVClock::now() - t0}); };

    QVClock::singleShot(nullptr, 3, [&] { note(3); });
    dispatchAfter(1, QVQueue::Main, [&] {
        note(1);
        // Scheduled by a callback: 1.5 falls inside the span, 4.5 does not.
        QVClock::singleShot(nullptr, 0.5, [&] { note(15); });
        // Asked for at time 1, the two fall due at 1 + 0.5 = 1.5 and 1 + 3.5 = 4.5; their ids are
        // ten times those values.
        QVClock::singleShot(nullptr, 3.5, [&] { note(45); });
    });
    QVClock::singleShot(nullptr, 2, [&] { note(2); });
    QVClock::singleShot(nullptr, 2, [&] { note(22); }); // same time: order of asking

    EXPECT_DOUBLE_EQ(QVClock::now(), t0); // time stands still
    clock.advance(3);
    // Each callback sees now() at its own due time, not at the end of the span.
    EXPECT_EQ(seen, (std::vector<std::pair<int, double>>{{1, 1}, {15, 1.5}, {2, 2}, {22, 2}, {3, 3}}));
    EXPECT_DOUBLE_EQ(QVClock::now() - t0, 3);
    EXPECT_EQ(clock.pendingCount(), 1);

    seen.clear();
    clock.advance(1.4);
    EXPECT_TRUE(seen.empty());
    clock.advance(0.1);
    EXPECT_EQ(seen, (std::vector<std::pair<int, double>>{{45, 4.5}}));
}

TEST(QVManualClock, DropsCallbacksWhoseContextIsGone)
{
    QVManualClock clock;
    int ran = 0;
    auto gone = std::make_unique<QObject>();
    QObject kept;
    QVClock::singleShot(gone.get(), 1, [&] { ran += 100; });
    dispatchAfter(gone.get(), 1, QVQueue::Main, [&] { ran += 100; });
    dispatchAfter(&kept, 1, QVQueue::Main, [&] { ran += 1; });
    // A null context counts as gone here, while singleShot() in the test above runs with a null
    // one. Callbacks that must be dropped add 100 and the kept one adds 1, so a sum of 1 covers
    // all four.
    dispatchAfter(nullptr, 1, QVQueue::Main, [&] { ran += 100; });
    gone.reset();
    clock.advance(1);
    EXPECT_EQ(ran, 1);
}

TEST(QVManualClock, GlobalQueueRunsOnAWorkerWhenDue)
{
    QVManualClock clock;
    std::atomic<QThread *> ranOn{nullptr};
    // Asked from a worker, as the runs do.
    std::atomic<bool> asked{false};
    dispatchGlobal([&] {
        dispatchAfter(2, QVQueue::Global, [&] { ranOn = QThread::currentThread(); });
        asked = true;
    });
    // The delay counts from the moment of asking, so the clock may move only after the worker has
    // asked.
    ASSERT_TRUE(waitFor([&] { return asked.load(); }));
    clock.advance(1.9);
    EXPECT_EQ(ranOn.load(), nullptr);
    clock.advance(0.1);
    ASSERT_TRUE(waitFor([&] { return ranOn.load() != nullptr; }));
    EXPECT_NE(ranOn.load(), QCoreApplication::instance()->thread());
}

TEST(QVClockTimer, RepeatsSingleShotsStopsAndRestartsOnTheManualClock)
{
    QVManualClock clock;
    QVClockTimer repeating, once;
    repeating.setInterval(1);
    once.setInterval(2.5);
    once.setSingleShot(true);
    QSignalSpy ticks(&repeating, &QVClockTimer::timeout);
    QSignalSpy shots(&once, &QVClockTimer::timeout);
    repeating.start();
    once.start();
    EXPECT_TRUE(once.isActive());

    clock.advance(3.5);
    EXPECT_EQ(ticks.count(), 3);
    EXPECT_EQ(shots.count(), 1);
    EXPECT_FALSE(once.isActive());
    EXPECT_TRUE(repeating.isActive());

    repeating.stop();
    clock.advance(5);
    EXPECT_EQ(ticks.count(), 3);

    // Starting again restarts the whole interval.
    once.start();
    clock.advance(2);
    // Counted from the start before it, this drops the shot due at 2.5 and sets one for 2 + 2.5 =
    // 4.5, so nothing fires at 4.
    once.start();
    clock.advance(2);
    EXPECT_EQ(shots.count(), 1);
    clock.advance(0.5);
    EXPECT_EQ(shots.count(), 2);
}

TEST(QVClockTimer, RunsOnTheRealClock)
{
    QVClockTimer timer;
    timer.setInterval(0.02);
    timer.setSingleShot(true);
    QSignalSpy shots(&timer, &QVClockTimer::timeout);
    const double before = QVClock::now();
    timer.start();
    ASSERT_TRUE(shots.wait(5000));
    // A little under the interval of 0.02, which leaves room for timer rounding.
    EXPECT_GE(QVClock::now() - before, 0.019);
    EXPECT_FALSE(timer.isActive());
}

TEST(QVDispatch, MainWithContextIsDroppedOnceTheContextIsGone)
{
    int ran = 0;
    auto gone = std::make_unique<QObject>();
    QObject kept;
    QSemaphore asked;
    // Posted from a worker, the way the runs report back; the main thread
    // blocks without running its queue until both are posted.
    dispatchGlobal([&, g = gone.get()] {
        dispatchMain(g, [&] { ran += 100; });
        dispatchMain(&kept, [&] { ran += 1; });
        asked.release();
    });
    // Blocks without running events, so both callbacks are queued while the first context still
    // exists, and it is destroyed before either can run.
    asked.acquire();
    gone.reset();
    dispatchMain(nullptr, [&] { ran += 100; });
    ASSERT_TRUE(waitFor([&] { return ran != 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, 1);
}
