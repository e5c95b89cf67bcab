// A signed-in vault in a temporary folder standing for the drive, for the
// tests and the real-run tools. Every step's failure is kept as a value
// (failure()), so a test asserts on it and a tool prints it.
#pragma once

#include "QVDiskFileManager.h"
#include "QVDiskResultObjct.h"
#include "fs.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// The account a trial vault is made with.
struct TrialAccount {
    QString password = QStringLiteral("secret12");
    QString hint = QStringLiteral("hint");
};

class TrialVault
{
public:

    // Whose session: a manager of the vault's own, or the program's shared
    // manager (the one the windows sign in with).
    enum Session { OwnManager, SharedManager };

    explicit TrialVault(Session session = OwnManager, const TrialAccount &account = {})
        : m_own(session == OwnManager ? new QVDiskFileManager : nullptr),
          manager(m_own ? *m_own : QVDiskFileManager::shareDiskFileManager())
    {
        // The store holds one vault at a time: the shared manager lets go of
        // what a window or an earlier test left attached.
        QVDiskFileManager::shareDiskFileManager().logOutComplate([](const QVDiskResultObjct &) {});
        bool ok = drive.isValid();
        const auto check = [&ok](const QVDiskResultObjct &r) { ok = r.isSuccess(); };
        if (require(ok, "temporary drive"))
            manager.startManagerWithDiskPath(drive.path(), check);
        if (require(ok, "attach"))
            manager.createAccountWithPassword(account.password, account.hint, check);
        if (require(ok, "create account"))
            manager.loginWithPassword(account.password, check);
        require(ok, "sign in");
    }
    ~TrialVault() { manager.logOutComplate([](const QVDiskResultObjct &) {}); }
    TrialVault(const TrialVault &) = delete;
    TrialVault &operator=(const TrialVault &) = delete;

    // True when the vault is made and signed in and every later step worked.
    bool isReady() const { return m_failure.isEmpty(); }
    // The first step that failed, for the message.
    QString failure() const { return m_failure; }

    // Vault paths, such as "/A/b.txt"; false (and failure() says which) on an error.
    bool mkdir(const char *path) { return require(fs_mkdir(path) == 0, path); }
    bool putFile(const char *path, const QByteArray &bytes)
    {
        const fs_handle handle = fs_open(path, FS_OPEN_WRITE, static_cast<uint64_t>(bytes.size()));
        if (!require(handle >= 0, path))
            return false;
        const bool written = bytes.isEmpty() || fs_write(handle, bytes.constData(), int(bytes.size())) == int(bytes.size());
        return require(fs_close(handle) == 0 && written, path);
    }

private:
    std::unique_ptr<QVDiskFileManager> m_own;
    QString m_failure;

    bool require(bool ok, const char *what)
    {
        if (!ok && m_failure.isEmpty())
            m_failure = QStringLiteral("trial vault: ") + QString::fromUtf8(what);
        return ok;
    }

public:
    QTemporaryDir drive;
    QVDiskFileManager &manager;
};
