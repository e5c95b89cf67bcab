#include "QVDiskTool.h"

#include "QVVolumeMonitor.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

QVDiskTool &QVDiskTool::shareDiskTool()
{
    static QVDiskTool *tool = new QVDiskTool(
        new QVVolumeMonitor(QString::fromLatin1(QVVolumeMonitor::defaultMountInfoPath),
                            QString::fromLatin1(QVVolumeMonitor::defaultSysBlockRoot),
                            QVVolumeMonitor::trialVolumesFromEnvironment()));
    return *tool;
}

QVDiskTool::QVDiskTool(QVVolumeMonitor *monitor, QObject *parent) : QObject(parent), m_monitor(monitor)
{
    m_monitor->setParent(this);
    connect(m_monitor, &QVVolumeMonitor::diskAppeared, this, [this](const QVDiskDescription &d) { diskChange(0, d); });
    connect(m_monitor, &QVVolumeMonitor::diskDisappeared, this, [this](const QVDiskDescription &d) { diskChange(1, d); });
    connect(m_monitor, &QVVolumeMonitor::diskDescriptionChanged, this, [this](const QVDiskDescription &d) {
        if (QVDiskToolDelegate *delegate = diskToolDelegate())
            delegate->diskDidModify(this, d);
    });
    registerDiskNotice();
}

QVDiskTool::~QVDiskTool() = default;

void QVDiskTool::registerDiskNotice()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread() || parent()) {
        m_monitor->start();
        return;
    }
    // Made on a worker: the mount notifier and the trial timer need the main
    // event loop, so the tool moves there and starts watching from it.
    moveToThread(app->thread());
    QMetaObject::invokeMethod(this, [this] { m_monitor->start(); }, Qt::QueuedConnection);
}

QMap<QString, QVDiskDescription> QVDiskTool::loadedDisk() const
{
    // Hand out storage of its own: a shared copy lets the next change write in
    // place after Qt's unsynchronised check that the reader has let go of it.
    std::lock_guard<std::mutex> lock(m_diskMutex);
    QMap<QString, QVDiskDescription> copy = m_diskDict;
    copy.detach();
    return copy;
}

QString QVDiskTool::getAppRunPath()
{
    // A launcher on the drive runs the program from a copy or through the
    // dynamic loader (FAT drives are mounted without execute bits), so it
    // names the folder it lives in.
    const QString launcherFolder = qEnvironmentVariable(appFolderVariable);
    if (!launcherFolder.isEmpty())
        return launcherFolder;
    return QCoreApplication::applicationDirPath();
}

bool QVDiskTool::checkDiskType(const QVDiskDescription &disk)
{
    if (disk.value(QVDiskMediaBSDNameKey).toString().isEmpty())
        return false;
    const QString volumePath = disk.value(QVDiskVolumePathKey).toString();
    if (disk.value(QVDiskTrialVolumeKey).toBool())
        return !volumePath.isEmpty();
    if (disk.value(QVDiskDeviceProtocolKey).toString() != QLatin1String("USB"))
        return false;
    const double size = disk.value(QVDiskMediaSizeKey).toULongLong() / 1000.0 / 1000.0 / 1000.0;
    if (size < 4.0)
        return false;
    return volumePath.contains(QLatin1String("/media/"));
}

void QVDiskTool::diskChange(int kind, const QVDiskDescription &disk)
{
    if (!checkDiskType(disk))
        return;
    const QString bsdName = disk.value(QVDiskMediaBSDNameKey).toString();
    if (kind == 1) {
        {
            // A device mounted at two places keeps its entry while the one
            // the table shows is still there.
            std::lock_guard<std::mutex> lock(m_diskMutex);
            auto at = m_diskDict.find(bsdName);
            if (at != m_diskDict.end()
                && at->value(QVDiskVolumePathKey).toString() == disk.value(QVDiskVolumePathKey).toString())
                m_diskDict.erase(at);
        }
        if (QVDiskToolDelegate *delegate = diskToolDelegate())
            delegate->diskDidDismiss(this, disk);
        emit QVDiskDidMoveoutNotification(disk.value(QVDiskVolumePathKey).toString());
    } else if (kind == 0) {
        {
            std::lock_guard<std::mutex> lock(m_diskMutex);
            m_diskDict.insert(bsdName, disk);
        }
        if (QVDiskToolDelegate *delegate = diskToolDelegate())
            delegate->diskDidAppear(this, disk);
    }
}

QVDiskToolDelegate *QVDiskTool::diskToolDelegate() const
{
    if (m_delegateIsObject && m_delegateObject.isNull())
        return nullptr;
    return m_delegate;
}

void QVDiskTool::setDiskToolDelegate(QVDiskToolDelegate *delegate)
{
    m_delegate = delegate;
    m_delegateObject = dynamic_cast<QObject *>(delegate);
    m_delegateIsObject = !m_delegateObject.isNull();
}
