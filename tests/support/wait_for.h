// Waiting on the main thread's event loop without a fixed sleep.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QThreadPool>

#include <functional>

// Runs the main queue until pred holds or ms have passed; pred's last answer.
inline bool waitFor(const std::function<bool()> &pred, int ms = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!pred() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return pred();
}

namespace wait_for_detail {

// Counts the queued calls the main thread runs (dispatchMain, invokeMethod).
class QueuedCallCounter : public QObject
{
public:
    int calls = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MetaCall)
            ++calls;
        return false;
    }
};

} // namespace wait_for_detail

// Runs the global thread pool and the main queue until both are idle: no
// job of the pool runs or waits, and a pass over the main queue found
// nothing but its own marker. false when that took longer than ms. Proves
// that something did not happen without waiting a fixed time for it.
inline bool runUntilIdle(int ms = 5000)
{
    QCoreApplication *app = QCoreApplication::instance();
    QThreadPool *pool = QThreadPool::globalInstance();
    wait_for_detail::QueuedCallCounter counter;
    app->installEventFilter(&counter);
    QElapsedTimer t;
    t.start();
    bool idle = false;
    while (!idle && t.elapsed() < ms) {
        const bool poolDone = pool->waitForDone(10);
        // What was queued before the marker runs before it.
        counter.calls = 0;
        bool reached = false;
        QMetaObject::invokeMethod(app, [&reached] { reached = true; }, Qt::QueuedConnection);
        while (!reached)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        idle = poolDone && counter.calls == 1 && pool->activeThreadCount() == 0;
    }
    app->removeEventFilter(&counter);
    return idle;
}
