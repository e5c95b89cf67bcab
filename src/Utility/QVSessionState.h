#pragma once
// What every family of the session reads of it: whether the store is
// attached, whether the user is signed in, and the drive last attached.
// The session (QVDiskFileManager) writes it; any thread reads it. It also
// carries what the families enter to exclude each other (QVSessionActivity.h).
#include "QVSessionActivity.h"

#include <QString>

#include <atomic>
#include <mutex>

class QVSessionState
{
public:
    bool mountSucess() const { return m_mountSucess.load(); }
    void setMountSucess(bool mountSucess) { m_mountSucess.store(mountSucess); }
    bool isLogin() const { return m_isLogin.load(); }
    void setIsLogin(bool isLogin) { m_isLogin.store(isLogin); }

    // Kept after log-out.
    QString currentDiskPath() const
    {
        std::lock_guard lock(m_mutex);
        return m_currentDiskPath;
    }
    void setCurrentDiskPath(const QString &path)
    {
        std::lock_guard lock(m_mutex);
        m_currentDiskPath = path;
    }

    // Transfers against backup, restore and format.
    QVSessionActivity &activity() const { return m_activity; }

private:
    mutable QVSessionActivity m_activity;
    std::atomic<bool> m_mountSucess{false};
    std::atomic<bool> m_isLogin{false};
    // The drive path is written by workers and read on the main thread.
    mutable std::mutex m_mutex;
    QString m_currentDiskPath;
};
