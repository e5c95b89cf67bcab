#include "QVDispatch.h"
#include "wait_for.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTest>
#include <atomic>
#include <future>
#include <gtest/gtest.h>

TEST(QVDispatch, GlobalRunsOffTheMainThreadAndMainRunsOnIt)
{
    std::atomic<QThread *> worker{nullptr};
    // Set last, after worker, so once it is non-null both pointers can be read.
    std::atomic<QThread *> back{nullptr};
    dispatchGlobal([&] {
        worker = QThread::currentThread();
        dispatchMain([&] { back = QThread::currentThread(); });
    });
    ASSERT_TRUE(waitFor([&] { return back.load() != nullptr; }));
    EXPECT_NE(worker.load(), QCoreApplication::instance()->thread());
    EXPECT_EQ(back.load(), QCoreApplication::instance()->thread());
}

TEST(QVDispatch, MainKeepsOrder)
{
    std::vector<int> seen;
    for (int i = 0; i < 5; ++i)
        dispatchMain([&seen, i] { seen.push_back(i); });
    ASSERT_TRUE(waitFor([&] { return seen.size() == 5; }));
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4}));
}

// A worker posts a call tied to a context; the main thread deletes the context
// before its queue comes to the call. The call must be dropped: what it
// captured points at the deleted object.
TEST(QVDispatch, AWorkersCallIsDroppedWhenTheMainThreadDeletesItsContextFirst)
{
    for (const bool toOwner : {false, true}) {
        SCOPED_TRACE(toOwner ? "dispatchToOwner" : "dispatchMain with a context");
        auto *context = new QObject;
        std::atomic<bool> ran{false}, later{false};
        std::promise<void> posted;
        dispatchGlobal([&] {
            const auto fn = [&ran] { ran = true; };
            toOwner ? dispatchToOwner(context, fn) : dispatchMain(context, fn);
            // Queued behind the call under test and tied to no context. Once it has run, the
            // earlier call's turn is over, so a false ran means dropped and not merely late.
            dispatchMain([&later] { later = true; });
            posted.set_value();
        });
        posted.get_future().wait();  // the main queue has not run meanwhile
        delete context;
        ASSERT_TRUE(waitFor([&] { return later.load(); }));
        EXPECT_FALSE(ran.load());
    }
}

TEST(QVDispatch, AfterWaitsOnEitherQueueEvenWhenAskedFromAWorker)
{
    QElapsedTimer t;
    t.start();
    // -1 means not run yet, since 0 ms would be a valid time.
    std::atomic<qint64> mainAt{-1}, globalAt{-1};
    std::atomic<QThread *> globalThread{nullptr};
    dispatchAfter(0.2, QVQueue::Main, [&] { mainAt = t.elapsed(); });
    dispatchGlobal([&] {
        dispatchAfter(0.2, QVQueue::Global, [&] {
            globalThread = QThread::currentThread();
            globalAt = t.elapsed();
        });
    });
    ASSERT_TRUE(waitFor([&] { return mainAt >= 0 && globalAt >= 0; }));
    // 0.2 s is 200 ms; the bound leaves 10 ms for a timer that fires slightly early.
    EXPECT_GE(mainAt.load(), 190);
    EXPECT_GE(globalAt.load(), 190);
    EXPECT_NE(globalThread.load(), QCoreApplication::instance()->thread());
}

// The tests' idle helper: a chain of hand-offs between the pool and the
// main queue has run to its end when it returns.
TEST(QVDispatch, RunUntilIdleRunsEveryHandOffBetweenThePoolAndTheMainQueue)
{
    std::atomic<int> steps{0};
    std::function<void(int)> hop = [&](int left) {
        ++steps;
        if (left == 0)
            return;
        if (left % 2)
            dispatchGlobal([&, left] { hop(left - 1); });
        else
            dispatchMain([&, left] { hop(left - 1); });
    };
    dispatchGlobal([&] { hop(6); });
    ASSERT_TRUE(runUntilIdle());
    EXPECT_EQ(steps.load(), 7);
}
