/*
 * Posts closures to Qt's thread pool or the main event loop, at once or after a delay on QVClock.
 * Delayed calls are wrapped by onQueue: the clock runs the wrapper when the time comes, and the
 * wrapper either calls fn there or passes it on to the pool. A context guards only the wait, so
 * its deletion no longer stops work already handed to the pool.
 */
#include "QVDispatch.h"
#include "QVClock.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QThreadPool>

void dispatchGlobal(std::function<void()> fn)
{
    QThreadPool::globalInstance()->start(std::move(fn));
}

void dispatchMain(std::function<void()> fn)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
}

void dispatchMain(QObject *context, std::function<void()> fn)
{
    // Qt drops a queued call whose receiver is deleted before it runs.
    if (context)
        QMetaObject::invokeMethod(context, std::move(fn), Qt::QueuedConnection);
}

void dispatchToOwner(QObject *owner, std::function<void()> fn)
{
    if (owner && QThread::currentThread() == owner->thread())
        fn();
    else
        dispatchMain(owner, std::move(fn));
}

namespace {

std::function<void()> onQueue(QVQueue queue, std::function<void()> fn)
{
    // Mutable because the pool branch moves the captured fn away, so the wrapper is good for one
    // call, as singleShot makes.
    return [queue, fn = std::move(fn)]() mutable {
        if (queue == QVQueue::Main)
            fn();
        else
            dispatchGlobal(std::move(fn));
    };
}

} // namespace

void dispatchAfter(double seconds, QVQueue queue, std::function<void()> fn)
{
    QVClock::singleShot(nullptr, seconds, onQueue(queue, std::move(fn)));
}

void dispatchAfter(QObject *context, double seconds, QVQueue queue, std::function<void()> fn)
{
    if (context)
        QVClock::singleShot(context, seconds, onQueue(queue, std::move(fn)));
}
