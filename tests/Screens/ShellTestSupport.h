#pragma once
// What the screens' tests share: the scenes registered once, a delegate per
// test, a temporary home, a stub main view, a manual clock and helpers for
// the drive and the dialogs presented over a page.
#include "AppDelegate.h"
#include "QVClock.h"
#include "QVDiskFileManager.h"
#include "QVDiskResultObjct.h"
#include "QVDiskTool.h"
#include "QVReminderView.h"
#include "QVSceneRegistry.h"
#include "QVScreensScenes.h"
#include "QVTool.h"
#include "QVViewController.h"
#include "QVVolumeMonitor.h"
#include "QVWindowController.h"
#include "QVloginViewController.h"
#include "localized_text.h"
#include "temporary_home.h"
#include "wait_for.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace shell_test {

// Stands for the main view, which the screens do not link.
class StubMainView : public QVViewController
{
public:
    QVloginViewController::DismissBlock dismissBlock;
};

// The message dialogs presented over a page, oldest first.
inline QList<QVReminderView *> reminders(QVViewController *page)
{
    QList<QVReminderView *> found;
    for (QVViewController *vc : page->presentedViewControllers()) {
        if (auto *r = qobject_cast<QVReminderView *>(vc); r && !r->isBeingDismissed())
            found.append(r);
    }
    return found;
}

template <typename Page>
Page *pageOf(QVWindowController *window)
{
    return window ? qobject_cast<Page *>(window->contentViewController()) : nullptr;
}

class ScreensTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        registerScreensScenes();
        QVSceneRegistry::registerScene(QStringLiteral("QVMainViewController"), [] { return new StubMainView; });
        QVloginViewController::setMainViewDismissBlockSetter(
            [](QWidget *mainView, QVloginViewController::DismissBlock block) {
                if (auto *stub = dynamic_cast<StubMainView *>(mainView))
                    stub->dismissBlock = std::move(block);
            });
        QGuiApplication::setQuitOnLastWindowClosed(false);
    }

    void SetUp() override
    {
        QGuiApplication::setQuitOnLastWindowClosed(false);
        QVTool::shareTool().setLanguageName(QStringLiteral("en"));
        logOut();
        for (const QString &name : QVDiskTool::shareDiskTool().loadedDisk().keys())
            QVDiskTool::shareDiskTool().diskChange(1, QVDiskTool::shareDiskTool().loadedDisk().value(name));
    }
    void TearDown() override
    {
        qunsetenv(QVDiskTool::appFolderVariable);
        for (const QString &name : QVDiskTool::shareDiskTool().loadedDisk().keys())
            QVDiskTool::shareDiskTool().diskChange(1, QVDiskTool::shareDiskTool().loadedDisk().value(name));
        logOut();
        QVTool::shareTool().setLanguageName(QStringLiteral("en"));
    }

    // A trial volume at path, reported by the drive tool under bsdName.
    static void addVolume(const QString &bsdName, const QString &path)
    {
        QVDiskTool::shareDiskTool().diskChange(
            0, QVariantMap{{QVDiskMediaBSDNameKey, bsdName}, {QVDiskVolumePathKey, path}, {QVDiskTrialVolumeKey, true}});
    }
    static void runFrom(const QString &folder) { qputenv(QVDiskTool::appFolderVariable, folder.toUtf8()); }

    static QVDiskFileManager &manager() { return QVDiskFileManager::shareDiskFileManager(); }
    static bool attach(const QString &path)
    {
        bool ok = false;
        manager().startManagerWithDiskPath(path, [&ok](const QVDiskResultObjct &r) { ok = r.isSuccess(); });
        return ok;
    }
    static void logOut() { manager().logOutComplate([](const QVDiskResultObjct &) {}); }
    // A vault on the drive, signed out and detached.
    static void makeVault(const QString &path, const QString &password, const QString &hint)
    {
        ASSERT_TRUE(attach(path));
        bool ok = false;
        manager().createAccountWithPassword(password, hint, [&ok](const QVDiskResultObjct &r) { ok = r.isSuccess(); });
        ASSERT_TRUE(ok);
        logOut();
    }

    // Moves the clock past a delay of the page, then lets the worker and
    // the main-queue hop run until cond holds.
    bool advanceUntil(double seconds, const std::function<bool()> &cond)
    {
        clock.advance(seconds);
        return waitFor(cond);
    }

    TemporaryHome home;
    AppDelegate delegate;
    QVManualClock clock;
};

} // namespace shell_test
