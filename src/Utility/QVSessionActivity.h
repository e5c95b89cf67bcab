#pragma once
// Transfers and the whole-vault work (backup, restore, format) exclude each
// other. A transfer keeps folder indexes in memory and its store batch
// writes them back when it commits: a vault folder copied under it is a
// backup of half a batch, one swapped or deleted under it gets the old
// indexes written into the new folder. So whole-vault work is refused while
// a transfer has a run (running or paused for an answer) or a call still
// winding down, and a transfer start is refused while whole-vault work runs;
// two whole-vault works refuse each other too. A delete of vault items,
// whose batch spans several store calls, counts as a transfer. Any thread.
#include <functional>
#include <mutex>

class QVSessionActivity
{
public:
    enum class Work { Transfer, WholeVault };

    // Entered for as long as it lives when the work may start; false
    // (nothing entered) when it is refused. A transfer's start holds one for
    // its whole call; afterwards its pipeline's run speaks for it.
    class Scope
    {
    public:
        Scope(QVSessionActivity &activity, Work work) : m_activity(activity), m_work(work)
        {
            m_entered = activity.enter(work);
        }
        ~Scope()
        {
            if (m_entered)
                m_activity.leave(m_work);
        }
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;
        explicit operator bool() const { return m_entered; }

    private:
        QVSessionActivity &m_activity;
        Work m_work;
        bool m_entered = false;
    };

    // Whether a transfer has a run or a running call (the transfer service
    // answers; called with this object's lock held, so it must not enter).
    void setTransfersBusy(std::function<bool()> busy)
    {
        std::lock_guard lock(m_mutex);
        m_transfersBusy = std::move(busy);
    }

private:
    bool enter(Work work)
    {
        std::lock_guard lock(m_mutex);
        if (m_wholeVault)
            return false;
        if (work == Work::Transfer) {
            ++m_transferStarts;
            return true;
        }
        if (m_transferStarts > 0 || (m_transfersBusy && m_transfersBusy()))
            return false;
        m_wholeVault = true;
        return true;
    }
    void leave(Work work)
    {
        std::lock_guard lock(m_mutex);
        if (work == Work::Transfer)
            --m_transferStarts;
        else
            m_wholeVault = false;
    }

    std::mutex m_mutex;
    int m_transferStarts = 0;
    bool m_wholeVault = false;
    std::function<bool()> m_transfersBusy;
};
