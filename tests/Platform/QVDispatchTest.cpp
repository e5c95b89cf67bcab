#include "QVDispatch.h"
#include "wait_for.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTest>
#include <atomic>
#include <gtest/gtest.h>

TEST(QVDispatch, GlobalRunsOffTheMainThreadAndMainRunsOnIt)
{
    std::atomic<QThread *> worker{nullptr};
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

TEST(QVDispatch, AfterWaitsOnEitherQueueEvenWhenAskedFromAWorker)
{
    QElapsedTimer t;
    t.start();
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
    EXPECT_GE(mainAt.load(), 190);
    EXPECT_GE(globalAt.load(), 190);
    EXPECT_NE(globalThread.load(), QCoreApplication::instance()->thread());
}
