#pragma once
// Runs calls of one kind one at a time and lets another thread wait until
// none is running. Log-out uses it: it raises the cancel flags, then waits
// for each running transfer, backup or restore call to see its cancel and
// clean up (close, remove the partial file) before the store is detached.
#include <atomic>
#include <mutex>
#include <thread>

class QVSerialCall
{
public:
    // Held for the whole of one call.
    class Scope
    {
    public:
        explicit Scope(QVSerialCall &call) : m_call(call), m_lock(call.m_mutex)
        {
            m_call.m_owner.store(std::this_thread::get_id(), std::memory_order_release);
        }
        ~Scope() { m_call.m_owner.store(std::thread::id(), std::memory_order_release); }
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        QVSerialCall &m_call;
        std::lock_guard<std::mutex> m_lock;
    };

    // A call is running (a snapshot: it may end at once).
    bool isRunning() const { return m_owner.load(std::memory_order_acquire) != std::thread::id(); }

    // Returns once no call is running. From inside a call on this thread (a
    // callback of the call itself) it cannot wait and returns at once.
    void waitUntilIdle()
    {
        if (m_owner.load(std::memory_order_acquire) == std::this_thread::get_id())
            return;
        std::lock_guard<std::mutex> wait(m_mutex);
    }

private:
    std::mutex m_mutex;
    std::atomic<std::thread::id> m_owner{};
};
