#include "QVDispatch.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>
#include <QTimer>

void dispatchGlobal(std::function<void()> fn)
{
    QThreadPool::globalInstance()->start(std::move(fn));
}

void dispatchMain(std::function<void()> fn)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
}

void dispatchAfter(double seconds, QVQueue queue, std::function<void()> fn)
{
    const int ms = seconds <= 0 ? 0 : static_cast<int>(seconds * 1000.0 + 0.5);
    // The timer lives on the main thread whoever asks, so workers can schedule too.
    dispatchMain([ms, queue, fn = std::move(fn)]() mutable {
        QTimer::singleShot(ms, QCoreApplication::instance(), [queue, fn = std::move(fn)]() mutable {
            if (queue == QVQueue::Main)
                fn();
            else
                dispatchGlobal(std::move(fn));
        });
    });
}
