/*
 * Supplies time in seconds and delayed calls, either from a real elapsed timer and Qt timers or
 * from a manual clock that moves only through advance. One shared state, guarded by its mutex,
 * holds the flag that picks the mode at each call. QVClockTimer queues its ticks through
 * singleShot in manual mode and otherwise owns a QTimer. Callbacks run outside the mutex, because
 * they may schedule more work.
 */
#include "QVClock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QMutex>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A call queued on the manual clock. Calls due at the same time run by order, that is, as they
// were scheduled.
struct ManualEntry
{
    double due;
    quint64 order;
    bool tied;                  // context given: dropped once it is gone
    QPointer<QObject> context;
    std::function<void()> fn;
};

// The manual clock's state; `active` is true while a QVManualClock lives.
struct ManualState
{
    QMutex mutex;
    bool active = false;
    double now = 0;
    quint64 nextOrder = 0;
    std::vector<ManualEntry> entries;
};

ManualState &manual()
{
    static ManualState state;
    return state;
}

double realNow()
{
    // Started by the first call, so real time counts from first use.
    static const QElapsedTimer started = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return static_cast<double>(started.nsecsElapsed()) / 1e9;
}

int toMilliseconds(double seconds)
{
    // Rounds to the nearest millisecond: 0.0126 s gives 13, while 0.0004 s gives 0.
    return seconds <= 0 ? 0 : static_cast<int>(seconds * 1000.0 + 0.5);
}

} // namespace

double QVClock::now()
{
    ManualState &m = manual();
    QMutexLocker lock(&m.mutex);
    return m.active ? m.now : realNow();
}

bool QVClock::isManual()
{
    ManualState &m = manual();
    QMutexLocker lock(&m.mutex);
    return m.active;
}

void QVClock::singleShot(QObject *context, double seconds, std::function<void()> fn)
{
    {
        ManualState &m = manual();
        QMutexLocker lock(&m.mutex);
        if (m.active) {
            m.entries.push_back({m.now + std::max(0.0, seconds), m.nextOrder++, context != nullptr,
                                 QPointer<QObject>(context), std::move(fn)});
            return;
        }
    }
    QObject *target = context ? context : QCoreApplication::instance();
    const int ms = toMilliseconds(seconds);
    // The timer is started on the target's thread whoever asks, so workers can
    // schedule too; the hop is dropped with the target.
    QMetaObject::invokeMethod(
        target,
        [ms, target, fn = std::move(fn)]() mutable { QTimer::singleShot(ms, target, std::move(fn)); },
        Qt::QueuedConnection);
}

QVClockTimer::QVClockTimer(QObject *parent) : QObject(parent) {}

QVClockTimer::~QVClockTimer() = default;

void QVClockTimer::setInterval(double seconds)
{
    // In manual mode a tick already queued keeps its due time; the new interval counts from the
    // next one scheduled.
    m_interval = std::max(0.0, seconds);
    if (m_realTimer && m_realTimer->isActive())
        m_realTimer->setInterval(toMilliseconds(m_interval));
}

void QVClockTimer::setSingleShot(bool singleShot)
{
    m_singleShot = singleShot;
    if (m_realTimer)
        m_realTimer->setSingleShot(singleShot);
}

void QVClockTimer::start()
{
    // Stopping first voids a manual tick left by an earlier start, so a restart never ticks twice.
    stop();
    m_active = true;
    if (QVClock::isManual()) {
        scheduleManual();
        return;
    }
    if (!m_realTimer) {
        m_realTimer = new QTimer(this);
        connect(m_realTimer, &QTimer::timeout, this, [this] {
            // Cleared before the signal, so a slot that calls start again leaves the timer active.
            if (m_singleShot)
                m_active = false;
            emit timeout();
        });
    }
    m_realTimer->setSingleShot(m_singleShot);
    m_realTimer->setInterval(toMilliseconds(m_interval));
    m_realTimer->start();
}

void QVClockTimer::stop()
{
    m_active = false;
    // Queued manual ticks are not removed; they go stale instead. A tick queued under generation 4
    // finds 5 in fire and returns.
    ++m_generation;
    if (m_realTimer)
        m_realTimer->stop();
}

void QVClockTimer::scheduleManual()
{
    // A repeating timer with no interval would fill any span; one tick a millisecond.
    const double wait = m_singleShot ? m_interval : std::max(m_interval, 0.001);
    const quint64 generation = m_generation;
    QVClock::singleShot(this, wait, [this, generation] { fire(generation); });
}

void QVClockTimer::fire(quint64 generation)
{
    if (generation != m_generation || !m_active)
        return;
    // State is settled and the next tick queued before the signal, so a slot calling stop or start
    // still voids that tick.
    if (m_singleShot)
        m_active = false;
    else
        scheduleManual();
    emit timeout();
}

QVManualClock::QVManualClock()
{
    ManualState &m = manual();
    QMutexLocker lock(&m.mutex);
    Q_ASSERT(!m.active);
    // A whole second on from real time: times stay monotonic and sums of
    // short delays stay exact.
    m.now = std::ceil(realNow()) + 1;
    m.entries.clear();
    m.active = true;
}

QVManualClock::~QVManualClock()
{
    std::vector<ManualEntry> dropped;
    ManualState &m = manual();
    QMutexLocker lock(&m.mutex);
    m.active = false;
    // Calls still queued are discarded without running.
    dropped.swap(m.entries);
    lock.unlock();
    // `dropped` goes here, outside the lock: captures may schedule on destruction.
}

// Runs due calls in time order, with the clock set to each one's due time. From 10, advance(5)
// with calls due at 12 and 14 runs the first at 12; if that schedules one a second later, it runs
// at 13, before 14, and the clock ends at 15.
void QVManualClock::advance(double seconds)
{
    ManualState &m = manual();
    QMutexLocker lock(&m.mutex);
    const double until = m.now + std::max(0.0, seconds);
    for (;;) {
        // Searched afresh each round, since the last callback may have added entries.
        auto next = m.entries.end();
        for (auto it = m.entries.begin(); it != m.entries.end(); ++it)
            if (it->due <= until
                && (next == m.entries.end() || it->due < next->due
                    || (it->due == next->due && it->order < next->order)))
                next = it;
        if (next == m.entries.end())
            break;
        ManualEntry entry = std::move(*next);
        m.entries.erase(next);
        m.now = std::max(m.now, entry.due);
        lock.unlock();
        if (!entry.tied || entry.context)
            entry.fn();
        // Destroys the captures while unlocked; one that schedules on destruction would otherwise
        // block on the mutex.
        entry = {};
        lock.relock();
    }
    m.now = until;
}

int QVManualClock::pendingCount() const
{
    // Includes stale timer ticks and calls whose context is gone, as these stay queued until due.
    ManualState &m = manual();
    QMutexLocker lock(&m.mutex);
    return static_cast<int>(m.entries.size());
}
