#pragma once
// The program's queues: the global concurrent queue is Qt's global thread pool,
// the main queue is the main thread's event loop. Delays go through QVClock,
// so tests can move time with a QVManualClock.
#include <functional>

class QObject;

enum class QVQueue { Global, Main };

// Runs fn on a worker of the global thread pool.
void dispatchGlobal(std::function<void()> fn);
// Runs fn on the main thread, after what is already queued there.
void dispatchMain(std::function<void()> fn);
// The same, tied to context (an object of the main thread): fn is dropped if
// context is gone before it runs, or is null. The call itself reads context, so
// it must be alive then: a worker, whose context the main thread may delete at
// any moment, uses the plain form with a QPointer that fn checks instead.
void dispatchMain(QObject *context, std::function<void()> fn);
// Runs fn on the thread of owner (an object of the main thread): at once when
// called there, else queued as dispatchMain(owner, fn), so dropped if owner
// is deleted first. Called from a worker, owner must outlive the call.
void dispatchToOwner(QObject *owner, std::function<void()> fn);
// Runs fn on the given queue once `seconds` have passed on the clock.
void dispatchAfter(double seconds, QVQueue queue, std::function<void()> fn);
// The same, tied to context (an object of the main thread): dropped if context
// is gone when the time comes, or is null.
void dispatchAfter(QObject *context, double seconds, QVQueue queue, std::function<void()> fn);
