// A signed-in vault in a temporary folder standing for the drive, with a
// session of its own, for the window tests.
#pragma once

#include "QVDiskFileManager.h"
#include "QVDiskResultObjct.h"
#include "fs.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QTemporaryDir>

class TrialVault
{
public:
    TrialVault()
    {
        bool ok = false;
        manager.startManagerWithDiskPath(drive.path(), [&](const QVDiskResultObjct &r) { ok = r.isSuccess(); });
        require(ok, "attach");
        manager.createAccountWithPassword(QStringLiteral("secret12"), QStringLiteral("hint"),
                                          [&](const QVDiskResultObjct &r) { ok = r.isSuccess(); });
        require(ok, "create account");
        manager.loginWithPassword(QStringLiteral("secret12"), [&](const QVDiskResultObjct &r) { ok = r.isSuccess(); });
        require(ok, "sign in");
    }
    ~TrialVault() { manager.logOutComplate([](const QVDiskResultObjct &) {}); }
    TrialVault(const TrialVault &) = delete;
    TrialVault &operator=(const TrialVault &) = delete;

    // Vault paths, such as "/A/b.txt".
    void mkdir(const char *path) { require(fs_mkdir(path) == 0, path); }
    void putFile(const char *path, const QByteArray &bytes)
    {
        const fs_handle handle = fs_open(path, FS_OPEN_WRITE, static_cast<uint64_t>(bytes.size()));
        require(handle >= 0, path);
        if (!bytes.isEmpty())
            require(fs_write(handle, bytes.constData(), int(bytes.size())) == int(bytes.size()), path);
        require(fs_close(handle) == 0, path);
    }

    QTemporaryDir drive;
    QVDiskFileManager manager;

private:
    static void require(bool ok, const char *what)
    {
        if (!ok)
            ADD_FAILURE() << "trial vault: " << what;
    }
};
