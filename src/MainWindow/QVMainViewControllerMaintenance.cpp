// Lock, account and maintenance commands of the main view.
#include "QVMainViewController.h"

#include "AppDelegate.h"
#include "QVChangePWViewController.h"
#include "QVClock.h"
#include "QVComputerFileController.h"
#include "QVDialogLook.h"
#include "QVDiskFileManager.h"
#include "QVDispatch.h"
#include "QVGuarded.h"
#include "QVLocationSettingView.h"
#include "QVPresentAnimator.h"
#include "QVProgressAlertView.h"
#include "QVProtectTabViewController.h"
#include "QVReminderView.h"
#include "QVRsumeDataView.h"
#include "QVSceneRegistry.h"
#include "QVTimeoutSettingView.h"
#include "QVTool.h"
#include "QVTransferRunner.h"
#include "QVTwoBtnReminderView.h"
#include "QVWindowController.h"

#include <QAction>
#include <QApplication>
#include <QRandomGenerator>
#include <QtDebug>

#include <memory>

namespace {

QString text(const char *key)
{
    return QVTool::localized(key);
}

// A format's progress advances this many times: 25 to 49.
qint64 formatTickTarget()
{
    return 25 + qint64(QRandomGenerator::global()->generate() % 25);
}

} // namespace

void QVMainViewController::presentReminder(const QString &message, qint64 type)
{
    presentViewController(new QVReminderView(message, type), new QVPresentAnimator);
}

// ---- lock ----

void QVMainViewController::lockAction(QObject *)
{
    // The button and the menu within the wait would log out twice.
    if (m_isLocking)
        return;
    m_isLocking = true;
    refreshCommands();
    if (m_computerFileVC)
        m_computerFileVC->setMainVC(nullptr);
    if (m_protectTabVC)
        m_protectTabVC->setMainVC(nullptr);
    showActivityIndicatorOnView(this);

    const auto finish = guarded(this, [this] {
        stopActivityIndicator();
        AppDelegate::removeDecodedCopies();
        // The sign-in page takes its controls back before the main view goes;
        // that may delete this view.
        const QPointer<QVMainViewController> alive(this);
        if (const DismissBlock dismiss = m_dismissBlock)
            dismiss();
        if (alive && presentingViewController())
            presentingViewController()->dismissViewController(this);
    });
    QVDiskFileManager *manager = m_manager;
    dispatchAfter(0.25, QVQueue::Global, [finish, manager] {
        manager->logOutComplate([finish](const QVDiskResultObjct &) { dispatchMain(finish); });
    });
}

// ---- change password ----

void QVMainViewController::changePassword(QObject *)
{
    auto *windowController =
        QVSceneRegistry::instantiate<QVWindowController>(QStringLiteral("QVChangePWWindowController"));
    if (!windowController)
        return;
    if (auto *form = qobject_cast<QVChangePWViewController *>(windowController->contentViewController())) {
        form->setSuccessBlock(guarded(this, [this] { lockAction(nullptr); }));
    }
    // A child window of the main window, kept above it; it goes when closed.
    // While it is open the main window starts nothing.
    windowController->setParent(window(), Qt::Window);
    m_changePWWindow = windowController;
    connect(windowController, &QVWindowController::windowClosed, this, [this] {
        m_changePWWindow = nullptr;
        refreshCommands();
    });
    connect(windowController, &QVWindowController::windowClosed, windowController, &QObject::deleteLater);
    refreshCommands();
    windowController->makeKeyAndOrderFront();
}

// ---- backup ----

void QVMainViewController::showBackupProgress(QVProgressAlertView *progress, int &counter, quint64 total,
                                              quint64 done)
{
    QVTool &tool = QVTool::shareTool();
    if (counter == 0)
        tool.transmitStartTime(QVClock::now());
    ++counter;
    // With kEstimateEvery at 10, say, the time left is renewed at report 10, then at 19, 28 and so
    // on, because the counter restarts from 1. It does not return to 0, so the start time is taken
    // once per backup.
    if (counter == QVTransferRunner::kEstimateEvery) {
        tool.transmitEndTime(QVClock::now(), done);
        counter = 1;
        // Both sizes are unsigned, so done beyond total must give 0: 100 - 120 would wrap to a
        // huge number.
        progress->setSubTitle(
            QStringLiteral("%1 %2").arg(text("String_62"), tool.timeNeedFromSize(done > total ? 0 : total - done)));
    }
    // An empty backup counts as complete, which also avoids dividing by zero; 50 of 200 gives
    // 0.25, and 120 of 100 is capped at 1.
    progress->setProgress(total == 0 ? 1.0 : qMin(1.0, double(done) / double(total)));
}

void QVMainViewController::backUpData(QObject *)
{
    QPointer<QVProgressAlertView> progress(new QVProgressAlertView);
    progress->setMainTitle(text("String_60"));
    progress->setSubTitle(text("String_61"));
    QVDiskFileManager *manager = m_manager;
    manager->lowerBackupCancel();
    progress->setCancelBlock([manager] { manager->cancelBackup(); });
    presentViewController(progress, new QVPresentAnimator);

    // Read and written on the main thread only.
    auto counter = std::make_shared<int>(0);
    const auto step = guarded(this, [this, progress, counter](quint64 total, quint64 done) {
        if (progress && !progress->isBeingDismissed())
            showBackupProgress(progress, *counter, total, done);
    });
    const auto finish = guarded(this, [this, progress](bool success, const QString &failure,
                                                      const QString &successMessage) {
        if (progress && presentedViewControllers().contains(progress.data()))
            dismissViewController(progress);
        if (success)
            presentReminder(successMessage.isEmpty() ? text("String_63") : successMessage, QVReminderView::Success);
        else
            presentReminder(failure, QVReminderView::Failure);
    });
    dispatchGlobal([step, finish, manager] {
        manager->backUpDiskDataProgressBlock(
            [step](quint64 total, quint64 done) { dispatchMain([step, total, done] { step(total, done); }); },
            [finish](bool success, const QString &failure, const QString &successMessage) {
                dispatchMain([finish, success, failure, successMessage] { finish(success, failure, successMessage); });
            });
    });
}

// ---- restore ----

void QVMainViewController::restoreData(QObject *)
{
    auto *wizard = new QVRsumeDataView;
    wizard->setPageFiveSureBlock(guarded(this, [this](bool restorySuccess) {
        if (restorySuccess)
            lockAction(nullptr);
        else if (QWidget *mainWindow = window())
            mainWindow->close();
    }));
    presentViewController(wizard, new QVPresentAnimator);
}

// ---- format ----

void QVMainViewController::formatVault(QObject *)
{
    auto *confirm = new QVTwoBtnReminderView;
    confirm->setSureTitle(text("String_174"));
    confirm->setCancelTitle(text("String_175"));
    confirm->setSureBlock(guarded(this, [this] {
        auto *progress = new QVProgressAlertView;
        progress->setHiddenCancelBtn(true);
        progress->setSubTitle(QString());
        progress->setMainTitle(text("String_164"));
        presentViewController(progress, new QVPresentAnimator);
        m_formatProgress = progress;

        const qint64 target = formatTickTarget();
        m_formatTick = 0;
        delete m_timer;
        auto *timer = new QVClockTimer(this);
        timer->setInterval(0.01);
        connect(timer, &QVClockTimer::timeout, this, [this, target] { tickFormat(target); });
        m_timer = timer;
        timer->start();
    }));
    presentViewController(confirm, new QVPresentAnimator);
    confirm->setTitleString(text("String_163"));
}

// Called on each timer tick. With a target of 30, ticks 1 to 30 set the bar from 1/30 to 30/30,
// and tick 31 calls finishFormat, so the full bar stays up for one interval.
void QVMainViewController::tickFormat(qint64 target)
{
    if (m_formatTick >= target) {
        finishFormat();
        return;
    }
    ++m_formatTick;
    if (m_formatProgress)
        m_formatProgress->setProgress(double(m_formatTick) / double(target));
}

void QVMainViewController::finishFormat()
{
    if (m_timer) {
        m_timer->stop();
        m_timer->deleteLater();
        m_timer = nullptr;
    }
    if (m_formatProgress) {
        m_formatProgress->setProgress(1);
        dismissViewController(m_formatProgress);
        m_formatProgress = nullptr;
    }
    const auto finish = guarded(this, [this](bool formatted) {
        auto *reminder = new QVReminderView(text(formatted ? "String_165" : "String_166"),
                                            formatted ? QVReminderView::Success : QVReminderView::Failure);
        // The vault is gone or in an unknown state either way: the program ends.
        const TerminateBlock terminate =
            m_terminateBlock ? m_terminateBlock : TerminateBlock([] { QApplication::quit(); });
        reminder->setSureBlock(terminate);
        presentViewController(reminder, new QVPresentAnimator);
    });
    QVDiskFileManager *manager = m_manager;
    dispatchGlobal([finish, manager] {
        const bool formatted = manager->formatDisk();
        dispatchMain([finish, formatted] { finish(formatted); });
    });
}

// ---- settings dialogs ----

void QVMainViewController::showRsumeLocationSetting(QObject *sender)
{
    QPointer<QObject> item(sender);
    setItemWanted(item, false);
    auto *dialog = new QVLocationSettingView;
    presentViewController(dialog, new QVPresentAnimator);

    dialog->setCancelBlock(guarded(this, [this, item] { setItemWanted(item, true); }));
    QVDiskFileManager *manager = m_manager;
    const auto saved = guarded(this, [this](bool allOk) {
        presentReminder(text(allOk ? "String_86" : "String_87"),
                        allOk ? QVReminderView::Success : QVReminderView::Failure);
    });
    dialog->setSureBlock(guarded(this, [this, item, manager, saved](qint64 location, bool autoBackup, qint64 maximum,
                                                                     qint64 fixLocation) {
        setItemWanted(item, true);
        dispatchGlobal([saved, manager, location, autoBackup, maximum, fixLocation] {
            const bool locationOk = manager->setCurrentBackupLocation(int(location));
            const bool autoOk = manager->setBackupSetting(autoBackup);
            const bool maximumOk = manager->setMaxBackupFileNum(QString::number(maximum));
            const bool fixOk = manager->setCurrentFixAppLocation(int(fixLocation));
            qInfo().noquote() << QStringLiteral("_%1_%2_%3_%4")
                                     .arg(int(locationOk))
                                     .arg(int(autoOk))
                                     .arg(int(maximumOk))
                                     .arg(int(fixOk));
            const bool allOk = locationOk && autoOk && maximumOk && fixOk;
            dispatchMain([saved, allOk] { saved(allOk); });
        });
    }));
}

void QVMainViewController::showTimeoutSetting(QObject *sender)
{
    QPointer<QObject> item(sender);
    setItemWanted(item, false);
    auto *dialog = new QVTimeoutSettingView;
    presentViewController(dialog, new QVPresentAnimator);
    const auto giveBack = guarded(this, [this, item] { setItemWanted(item, true); });
    dialog->setSureBlock(giveBack);
    dialog->setCancelBlock(giveBack);
}
