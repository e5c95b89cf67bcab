#pragma once
// A signed-in vault on a temporary drive under a temporary home, and a shown
// screen to present dialogs over.
#include "QVDiskFileManager.h"
#include "QVDiskResultObjct.h"
#include "QVHoverButton.h"
#include "QVTool.h"
#include "QVViewController.h"
#include "localized_text.h"
#include "temporary_home.h"
#include "trial_vault.h"

#include <QTest>
#include <gtest/gtest.h>

namespace screens_test {

class VaultScreenTest : public ::testing::Test
{
protected:
    QVDiskFileManager &manager = QVDiskFileManager::shareDiskFileManager();
    TemporaryHome home;
    TrialVault trial{TrialVault::SharedManager, {QStringLiteral("secret1"), QString()}};
    QVViewController presenter;

    void SetUp() override
    {
        ASSERT_TRUE(trial.isReady()) << qPrintable(trial.failure());
        presenter.resize(640, 460);
        presenter.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&presenter));
    }
    void TearDown() override { manager.logOutComplate({}); }

    QString vault() const { return trial.drive.filePath(QStringLiteral(".Quorvault")); }
};

} // namespace screens_test
