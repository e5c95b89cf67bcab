#pragma once
// A signed-in vault on a temporary drive under a temporary home, and a shown
// screen to present dialogs over.
#include "QVDiskFileManager.h"
#include "QVDiskResultObjct.h"
#include "QVHoverButton.h"
#include "QVTool.h"
#include "QVViewController.h"
#include "temporary_home.h"

#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace screens_test {

inline QString text(const char *key)
{
    return QVTool::shareTool().acquireLocallizedStringFromKey(QString::fromLatin1(key));
}

class VaultScreenTest : public ::testing::Test
{
protected:
    QVDiskFileManager &manager = QVDiskFileManager::shareDiskFileManager();
    TemporaryHome home;
    QTemporaryDir drive;
    QVViewController presenter;

    void SetUp() override
    {
        ASSERT_TRUE(drive.isValid());
        manager.logOutComplate({});
        bool ok = false;
        manager.startManagerWithDiskPath(drive.path(), [&](const QVDiskResultObjct &r) { ok = r.isSuccess(); });
        ASSERT_TRUE(ok);
        manager.createAccountWithPassword(QStringLiteral("secret1"), QString(),
                                          [&](const QVDiskResultObjct &r) { ok = r.isSuccess(); });
        ASSERT_TRUE(ok);
        manager.loginWithPassword(QStringLiteral("secret1"), [&](const QVDiskResultObjct &r) { ok = r.isSuccess(); });
        ASSERT_TRUE(ok);
        presenter.resize(640, 460);
        presenter.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&presenter));
    }
    void TearDown() override { manager.logOutComplate({}); }

    QString vault() const { return drive.filePath(QStringLiteral(".Quorvault")); }
};

} // namespace screens_test
