#pragma once
// The program's queues: the global concurrent queue is Qt's global thread pool,
// the main queue is the main thread's event loop.
#include <functional>

enum class QVQueue { Global, Main };

// Runs fn on a worker of the global thread pool.
void dispatchGlobal(std::function<void()> fn);
// Runs fn on the main thread, after what is already queued there.
void dispatchMain(std::function<void()> fn);
// Runs fn on the given queue once `seconds` have passed.
void dispatchAfter(double seconds, QVQueue queue, std::function<void()> fn);
