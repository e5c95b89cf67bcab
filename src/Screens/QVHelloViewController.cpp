/*
 * Finds the drive holding the program and opens the window that fits its state. viewDidLoad()
 * queues a delayed worker task that lists the volumes, picks one with findRunDrive() and starts
 * the file manager on it. Outcomes return to the main thread as a route number for
 * showNextWindowWithType() or as an error text for a reminder. A vault route opens the next window
 * before this one closes, and the resulting hide makes the delegate drop its pointer to this
 * window.
 */
#include "QVHelloViewController.h"

#include "AppDelegate.h"
#include "QVDiskFileManager.h"
#include "QVDiskResultObjct.h"
#include "QVDiskTool.h"
#include "QVDispatch.h"
#include "QVGuarded.h"
#include "QVReminderView.h"
#include "QVSceneRegistry.h"
#include "QVScreenLook.h"
#include "QVTool.h"
#include "QVVolumeMonitor.h"
#include "QVWindowController.h"
#include "ui_QVHelloWindowController.h"

#include <QDir>
#include <QHideEvent>
#include <QPointer>

using namespace QVScreenLook;

QVHelloViewController::QVHelloViewController(QWidget *parent) : QVViewController(parent) {}

QVHelloViewController::~QVHelloViewController() = default;

void QVHelloViewController::loadView()
{
    m_ui = std::make_unique<Ui::QVHelloWindowController>();
    m_ui->setupUi(this);
    m_ui->productLab->setText(QString::fromLatin1(QVWindowController::productName));
}

QString QVHelloViewController::findRunDrive(const QMap<QString, QVariantMap> &disks, const QString &runPath,
                                            bool logPaths)
{
    if (runPath.isEmpty())
        return {};
    // Both paths are cleaned, so a trailing slash or a doubled separator cannot spoil the
    // comparison.
    const QString run = QDir::cleanPath(runPath);
    QString found;
    for (auto it = disks.constBegin(); it != disks.constEnd(); ++it) {
        const QString volumePath = it.value().value(QVDiskVolumePathKey).toString();
        if (logPaths)
            qInfo().noquote() << QStringLiteral("volumePath__%1").arg(volumePath);
        if (volumePath.isEmpty())
            continue;
        const QString volume = QDir::cleanPath(volumePath);
        // The added slash keeps to whole components: /media/usb does not match /media/usb1/app.
        // The root is tested apart because adding a slash would make "//". Volumes that match are
        // prefixes of the one run path, so a longer one lies deeper: /media/usb beats /.
        const bool inside = run == volume || volume == QLatin1String("/")
            || run.startsWith(volume + QLatin1Char('/'));
        // Of nested mounts, the deepest holds the program.
        if (inside && volume.size() > found.size())
            found = volume;
    }
    return found;
}

void QVHelloViewController::viewDidLoad()
{
    setLayerColor(this, grey(25));
    setLayerColor(m_ui->lineView, grey(87));
    QVDiskTool &diskTool = QVDiskTool::shareDiskTool();
    const auto show = guarded(this, [this](qint64 type) { showNextWindowWithType(type); });
    const auto fail = guarded(this, [this](const QString &message) {
        presentReminder(this, message, QVReminderView::Failure);
    });
    dispatchAfter(1.0, QVQueue::Global, [show, fail, &diskTool] {
        const QMap<QString, QVariantMap> disks = diskTool.loadedDisk();
        auto route = [show](qint64 type) { dispatchMain([show, type] { show(type); }); };
        if (disks.isEmpty())
            return route(NoDisk);
        const QString drive = findRunDrive(disks, QVDiskTool::getAppRunPath(), true);
        if (drive.isEmpty())
            return route(NotOnDisk);
        QVDiskFileManager::shareDiskFileManager().startManagerWithDiskPath(
            drive, [show, fail](const QVDiskResultObjct &result) {
                // result is a reference handed to the callback, so the values are copied out
                // before the hop to the main thread. A success whose code is missing reads as 0,
                // the NewVault route; a code other than 0 or 1 opens nothing.
                const bool ok = result.isSuccess();
                const int code = result.successDic().value(DiskSuccessCodeKey).toInt();
                const QString message = result.errorDic().value(DiskErrorTipsKey).toString();
                dispatchMain([show, fail, ok, code, message] {
                    if (!ok)
                        fail(message);
                    else if (code == 0)
                        show(NewVault);
                    else if (code == 1)
                        show(VaultPresent);
                });
            });
    });
}

void QVHelloViewController::showNextWindowWithType(qint64 type)
{
    if (type == NoDisk || type == NotOnDisk) {
        QVReminderView *notice =
            presentReminder(this, QVTool::localized(type == NoDisk ? "String_4" : "String_34"), QVReminderView::Notice);
        notice->setSureBlock(guarded(this, [this] { window()->close(); }));
        return;
    }
    if (type != NewVault && type != VaultPresent)
        return;
    // This flag picks both the scene and the delegate's setter, so the two choices must stay in
    // step.
    const bool agreement = type == NewVault;
    auto *next = QVSceneRegistry::instantiate<QVWindowController>(
        agreement ? QStringLiteral("QVAgreeProtocalWindow") : QStringLiteral("QVMainWindowController"));
    if (AppDelegate *delegate = AppDelegate::sharedDelegate())
        agreement ? delegate->setAgreeProtocalWindow(next) : delegate->setMainVindow(next);
    if (next)
        next->makeKeyAndOrderFront();
    // The next window is open first, so this is not the last one closing.
    window()->close();
}

void QVHelloViewController::hideEvent(QHideEvent *event)
{
    QVViewController::hideEvent(event);
    // Spontaneous hides come from the window system, for example on minimising. The page is still
    // in use then, so the delegate keeps its pointer.
    if (!event->spontaneous())
        viewDidDisappear();
}

void QVHelloViewController::viewDidDisappear()
{
    // The pointer is cleared only if it still names this page's window, so a different one set
    // meanwhile survives.
    if (AppDelegate *delegate = AppDelegate::sharedDelegate(); delegate && delegate->hellowWindow() == window())
        delegate->setHellowWindow(nullptr);
}

QWidget *QVHelloViewController::lineView() const { return m_ui->lineView; }
