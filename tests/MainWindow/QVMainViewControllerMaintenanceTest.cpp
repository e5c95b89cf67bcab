// The main view's lock, backup, format and settings commands over a trial
// vault: the lock's delay and hand-back, the backup's dialog and reminders,
// the format's ticks and quit, and the menu items the settings dialogs take.
#include "QVChangePWViewController.h"
#include "QVClock.h"
#include "QVPasteProtectFileOutAppModel.h"
#include "QVComputerFileController.h"
#include "QVLocationSettingView.h"
#include "QVMainMenu.h"
#include "QVMainViewController.h"
#include "QVProgressAlertView.h"
#include "QVProtectTabViewController.h"
#include "QVReminderView.h"
#include "QVScreensScenes.h"
#include "QVTimeoutSettingView.h"
#include "QVTool.h"
#include "QVTwoBtnReminderView.h"
#include "QVWindowController.h"
#include "MainViewTestSupport.h"
#include "localized_text.h"
#include "presented.h"
#include "qstring_print.h"
#include "temporary_home.h"
#include "trial_vault.h"
#include "wait_for.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QThreadPool>

#include <memory>
#include <optional>

namespace {

// GoogleTest builds a new fixture for each test, so each one has its own vault and view, and a
// format or a lock in one test does not reach another.
class MaintenanceTest : public ::testing::Test
{
protected:
    TemporaryHome home;
    ProgramMenu menu;
    TrialVault vault;
    // The sign-in page stands here: it presents the main view.
    QVViewController signIn;
    // Turns null when a lock deletes the view, which the lock test waits for.
    QPointer<QVMainViewController> view;

    void SetUp() override
    {
        ASSERT_TRUE(vault.isReady()) << qPrintable(vault.failure());
        view = new QVMainViewController;
        // The menus and the vault are handed over before the view is presented, so that it has
        // both when it appears.
        view->setMainMenus(menu.list());
        view->setDiskFileManager(&vault.manager);
        view->resize(1200, 760);
        signIn.resize(1200, 760);
        signIn.presentViewController(view, nullptr);
    }
    // Runs before the members are destroyed, so background work ends while the vault and the view
    // are still there.
    void TearDown() override { QThreadPool::globalInstance()->waitForDone(); }

    QAction *item(const char *id) const { return menu.find(QString::fromLatin1(id)); }
    // A settings dialog takes its menu item while it is open. An item counts as on only when it is
    // enabled and also has a target to call.
    bool on(QAction *a) const { return a->isEnabled() && QVMainMenu::itemTarget(a); }

    // Returns null when no reminder comes in time, so callers check the result before they use it.
    QVReminderView *waitReminder()
    {
        QVReminderView *reminder = nullptr;
        waitFor([&] { return (reminder = presented<QVReminderView>(view)) != nullptr; });
        return reminder;
    }
};

TEST_F(MaintenanceTest, LockWaitsAQuarterSecondThenLogsOutRunsTheDismissBlockAndLeaves)
{
    // An optional, so that the manual clock can be ended before the test is over.
    std::optional<QVManualClock> clock(std::in_place);
    int dismissed = 0;
    view->setDismissBlock([&] {
        ++dismissed;
        EXPECT_TRUE(view) << "the block runs before the main view goes";
    });
    view->lockAction(nullptr);
    // Both tabs let go of the main view at once, before the clock has moved at all. Only the
    // log-out waits.
    EXPECT_EQ(view->protectTabVC()->mainVC(), nullptr);
    EXPECT_EQ(view->computerFileVC()->mainVC(), nullptr);

    clock->advance(0.2);
    // Background work and queued events get their chance here, so a log-out that came too early
    // would be seen by the checks below.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_TRUE(vault.manager.isLogin()) << "logged out before the delay";
    EXPECT_EQ(dismissed, 0);

    // 0.2 and 0.05 make the 0.25 s of the delay, so the log-out is due exactly now.
    clock->advance(0.05);
    ASSERT_TRUE(waitFor([&] { return dismissed == 1 && !signIn.presentedViewControllers().contains(view.data()); }));
    EXPECT_FALSE(vault.manager.isLogin());
    clock.reset();
    // Leaving the sign-in page's list and being deleted are two steps, so the second is waited for
    // separately.
    EXPECT_TRUE(waitFor([&] { return view.isNull(); }));
}

// A lock leaves no decoded vault file on the computer, as quitting does.
TEST_F(MaintenanceTest, LockRemovesTheDecodedCopiesAndOurClipboardEntry)
{
    // An export with no files is enough, since only its format on the clipboard is checked. The
    // clipboard owns the object once it is set.
    auto *exported = new QVPasteProtectFileOutAppModel;
    exported->fullDecodeFiles({});
    QGuiApplication::clipboard()->setMimeData(exported);
    // One file in each of the two cache folders, so the test fails if the lock clears only one of
    // them.
    const QString opened = QVDiskFileManager::cacheFolderPath() + QStringLiteral("/0123/opened.txt");
    const QString pasted = QVPasteProtectFileOutAppModel::pasteCacheFolderPath() + QStringLiteral("/pasted.txt");
    for (const QString &path : {opened, pasted}) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("plain") == 5);
    }

    std::optional<QVManualClock> clock(std::in_place);
    bool dismissed = false;
    view->setDismissBlock([&] { dismissed = true; });
    view->lockAction(nullptr);
    clock->advance(0.25);
    ASSERT_TRUE(waitFor([&] { return dismissed; }));
    // Waited for apart from the dismiss block, since the folders may go only after that block has
    // run.
    EXPECT_TRUE(waitFor([&] {
        return !QFileInfo::exists(QVDiskFileManager::cacheFolderPath())
            && !QFileInfo::exists(QVPasteProtectFileOutAppModel::pasteCacheFolderPath());
    }));
    // An empty clipboard counts as cleared, and so does one that holds something else. Only our
    // own format must be gone.
    const QMimeData *now = QGuiApplication::clipboard()->mimeData();
    EXPECT_TRUE(!now || !now->hasFormat(QVPasteProtectFileOutAppModel::CustomWriteType));
    clock.reset();
}

TEST_F(MaintenanceTest, ChangePasswordOpensAChildWindowWhoseSuccessLocks)
{
    registerScreensScenes();
    view->changePassword(nullptr);
    QPointer<QVWindowController> window;
    // Takes only a window whose parent is the main view's window and whose content is the form, so
    // windows left by others do not match.
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *w = qobject_cast<QVWindowController *>(top);
            w && w->parentWidget() == view->window() && qobject_cast<QVChangePWViewController *>(w->contentViewController()))
            window = w;
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    auto *form = qobject_cast<QVChangePWViewController *>(window->contentViewController());
    ASSERT_TRUE(form->successBlock());
    // Called directly in place of a real change, so no password is entered. What is tested is that
    // this block starts the lock.
    form->successBlock()();
    EXPECT_EQ(view->protectTabVC()->mainVC(), nullptr) << "the lock began";
    // No manual clock is set in this test, so the wait has to last through the lock's delay as
    // well.
    EXPECT_TRUE(waitFor([&] { return !vault.manager.isLogin(); }));
    window->close();
    // The window deletes itself once it is closed, which the pointer shows by turning null.
    EXPECT_TRUE(waitFor([&] { return window.isNull(); }));
}

TEST_F(MaintenanceTest, BackupShowsItsDialogThenTheSuccessReminder)
{
    ASSERT_TRUE(vault.putFile("/a.txt", QByteArray(4096, 'x'))) << qPrintable(vault.failure());
    view->backUpData(nullptr);
    QVProgressAlertView *progress = presented<QVProgressAlertView>(view);
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->mainTitle(), text("String_60"));
    EXPECT_EQ(progress->subTitle(), text("String_61")) << "under 20 reports no estimate shows";

    QVReminderView *reminder = waitReminder();
    ASSERT_NE(reminder, nullptr);
    EXPECT_EQ(reminder->privateType(), QVReminderView::Success);
    EXPECT_FALSE(reminder->privateTitle().isEmpty());
    // The progress dialog has to be gone when the reminder shows, so the two never lie over the
    // view together.
    EXPECT_EQ(presented<QVProgressAlertView>(view), nullptr);
}

TEST_F(MaintenanceTest, BackupFailureShowsTheManagersMessage)
{
    // A manager with no vault attached, so the backup fails and the view has a failure to report.
    QVDiskFileManager detached;
    view->setDiskFileManager(&detached);
    view->backUpData(nullptr);
    QVReminderView *reminder = waitReminder();
    ASSERT_NE(reminder, nullptr);
    EXPECT_EQ(reminder->privateType(), QVReminderView::Failure);
    EXPECT_EQ(presented<QVProgressAlertView>(view), nullptr);
}

// The format's progress runs 25 to 49 even steps and never past 100 %, the
// vault goes, and the result's OK quits, after a failure as well.
TEST_F(MaintenanceTest, FormatTicksToFullThenFormatsAndQuitsOnConfirmation)
{
    // One round of the test: whether the manager has a vault, and the text and type of the
    // reminder that must follow.
    struct Case {
        bool attached;
        const char *message;
        qint64 type;
    };
    // The first round removes the fixture's vault. The second does not need it, because it fails
    // on a manager that never had one.
    for (const Case c : {Case{true, "String_165", QVReminderView::Success},
                         Case{false, "String_166", QVReminderView::Failure}}) {
        SCOPED_TRACE(c.message);
        QVDiskFileManager detached;
        view->setDiskFileManager(c.attached ? &vault.manager : &detached);
        int quits = 0;
        view->setTerminateBlock([&] { ++quits; });
        std::optional<QVManualClock> clock(std::in_place);

        view->formatVault(nullptr);
        auto *confirm = presented<QVTwoBtnReminderView>(view);
        ASSERT_NE(confirm, nullptr);
        EXPECT_EQ(confirm->titleString(), text("String_163"));
        confirm->sureAction();
        QPointer<QVProgressAlertView> progress = presented<QVProgressAlertView>(view);
        ASSERT_TRUE(progress);
        // The format cannot be stopped once it is confirmed, so its progress offers no cancel
        // button.
        EXPECT_TRUE(progress->hiddenCancelBtn());

        QList<double> steps;
        for (int tick = 0; tick < 60 && progress && !progress->isBeingDismissed(); ++tick) {
            clock->advance(0.01);
            // Checked again after the tick, because that tick may be the one that closes the
            // dialog. Only values of a dialog still in use are kept.
            if (progress && !progress->isBeingDismissed())
                steps.append(progress->progress());
        }
        ASSERT_GE(steps.size(), 25);
        ASSERT_LE(steps.size(), 49);
        // The number of steps varies from run to run, so the expected values come from the count.
        // With 40 steps the first is 1/40 = 0.025 and the last 40/40 = 1.
        for (int i = 0; i < steps.size(); ++i)
            EXPECT_DOUBLE_EQ(steps[i], double(i + 1) / double(steps.size()));
        clock.reset();

        QVReminderView *reminder = waitReminder();
        ASSERT_NE(reminder, nullptr);
        EXPECT_EQ(reminder->privateTitle(), text(c.message));
        EXPECT_EQ(reminder->privateType(), c.type);
        if (c.attached) {
            EXPECT_FALSE(QDir(vault.drive.filePath(QStringLiteral(".Quorvault"))).exists());
        }
        // The result alone must not quit. Only closing the reminder does, and exactly once, in the
        // failed round too.
        EXPECT_EQ(quits, 0);
        reminder->closeAction();
        EXPECT_EQ(quits, 1);
    }
}

TEST_F(MaintenanceTest, BackupSettingsTakeTheMenuItemUntilClosedAndStoreTheFour)
{
    QAction *location = item("location");
    ASSERT_TRUE(location && on(location));

    // The item is passed in so that the view can take it while the dialog is open and give it back
    // afterwards.
    view->showRsumeLocationSetting(location);
    EXPECT_FALSE(on(location));
    auto *dialog = presented<QVLocationSettingView>(view);
    ASSERT_NE(dialog, nullptr);
    dialog->cancelAction();
    EXPECT_TRUE(on(location));

    // Opened a second time, which also shows that a cancel leaves the item usable.
    view->showRsumeLocationSetting(location);
    dialog = presented<QVLocationSettingView>(view);
    // The dialog loads its values after it appears, so they are changed only once that has ended.
    ASSERT_TRUE(dialog && waitFor([&] { return dialog->isLoaded(); }));
    dialog->setSelectedLocationType(1);
    dialog->setIsAutoBackup(true);
    dialog->setMaxBackUpNumber(7);
    dialog->sureAction();
    EXPECT_TRUE(on(location)) << "given back before the values are stored";

    // The reminder follows the storing, so the manager's values can be read as soon as it is
    // there.
    QVReminderView *reminder = waitReminder();
    ASSERT_NE(reminder, nullptr);
    EXPECT_EQ(reminder->privateTitle(), text("String_86"));
    EXPECT_EQ(vault.manager.acquireCurrentLocationSetting(), 1);
    EXPECT_TRUE(vault.manager.isTurnOnAutoBackUp());
    EXPECT_EQ(vault.manager.maxBackupFileNumber(), 7);
}

TEST_F(MaintenanceTest, BackupSettingsReportAFailedStore)
{
    // The store detached under an open main view: nothing can be stored.
    vault.manager.logOutComplate([](const QVDiskResultObjct &) {});
    view->showRsumeLocationSetting(item("location"));
    auto *dialog = presented<QVLocationSettingView>(view);
    ASSERT_NE(dialog, nullptr);
    // Confirmed with nothing changed: the store is tried all the same, and its failure must reach
    // the person as a reminder.
    dialog->sureAction();
    QVReminderView *reminder = waitReminder();
    ASSERT_NE(reminder, nullptr);
    EXPECT_EQ(reminder->privateTitle(), text("String_87"));
    EXPECT_EQ(reminder->privateType(), QVReminderView::Failure);
}

TEST_F(MaintenanceTest, LockTimeoutGivesTheItemBackOnEitherButton)
{
    QAction *timeout = item("timeout");
    ASSERT_TRUE(timeout && on(timeout));
    // Both rounds use the same item, so the second also shows that it can be taken again after it
    // was given back.
    for (bool sure : {true, false}) {
        view->showTimeoutSetting(timeout);
        EXPECT_FALSE(on(timeout));
        auto *dialog = presented<QVTimeoutSettingView>(view);
        ASSERT_NE(dialog, nullptr);
        sure ? dialog->sureAction() : dialog->cancelAction();
        EXPECT_TRUE(on(timeout)) << sure;
    }
}

} // namespace
