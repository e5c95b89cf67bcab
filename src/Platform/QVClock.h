#pragma once
// The one clock every delay and timer of the program goes through. On the real
// clock it is the monotonic system clock and Qt's timers; while a QVManualClock
// is alive, time stands still until the test moves it with advance(), which
// runs what fell due, in due order, on the thread that calls advance().
#include <QObject>

#include <functional>

class QTimer;

class QVClock
{
public:
    // Seconds on a monotonic scale (real or manual); only differences mean anything.
    static double now();
    // Runs fn once, `seconds` from now, on the thread of context (the main
    // thread when context is null). Dropped if context is gone by then.
    // Callable from any thread.
    static void singleShot(QObject *context, double seconds, std::function<void()> fn);
    // True while a QVManualClock is alive.
    static bool isManual();
};

// A QTimer through the clock. Emits on its own thread (real clock) or on the
// advancing thread (manual clock). Starting it again restarts the interval.
class QVClockTimer : public QObject
{
    Q_OBJECT

public:
    explicit QVClockTimer(QObject *parent = nullptr);
    ~QVClockTimer() override;

    void setInterval(double seconds);
    double interval() const { return m_interval; }
    void setSingleShot(bool singleShot);
    bool isSingleShot() const { return m_singleShot; }
    void start();
    void stop();
    bool isActive() const { return m_active; }

signals:
    void timeout();

private:
    void scheduleManual();
    void fire(quint64 generation);

    double m_interval = 0;
    bool m_singleShot = false;
    bool m_active = false;
    quint64 m_generation = 0;
    QTimer *m_realTimer = nullptr;
};

// Test guard: while it lives, QVClock::now() stands still and nothing the clock
// schedules fires until advance(). One at a time. Callbacks still pending when
// it goes away are dropped.
class QVManualClock
{
public:
    QVManualClock();
    ~QVManualClock();
    QVManualClock(const QVManualClock &) = delete;
    QVManualClock &operator=(const QVManualClock &) = delete;

    // Moves time on by `seconds` and runs every callback that falls due within
    // the span, earliest first (ties in the order they were scheduled),
    // including ones those callbacks schedule inside the span. A repeating
    // timer with no interval fires at most once per millisecond of the span.
    void advance(double seconds);
    // Callbacks waiting for a later advance().
    int pendingCount() const;
};
