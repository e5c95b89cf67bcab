#pragma once
// Finds the USB drives among the mounted volumes: keeps the accepted ones by
// kernel device name, tells its delegate about volumes coming and going, and
// signals when an accepted volume goes away (the session quits when it was
// its drive).
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <mutex>

class QVDiskTool;
class QVVolumeMonitor;

// A disk is its description map (keys in QVVolumeMonitor.h).
using QVDiskDescription = QVariantMap;

// Told about volumes on the main thread. The tool holds its delegate weakly
// when the delegate is a QObject.
class QVDiskToolDelegate
{
public:
    virtual ~QVDiskToolDelegate() = default;
    // An accepted volume appeared.
    virtual void diskDidAppear(QVDiskTool *tool, const QVDiskDescription &disk) = 0;
    // An accepted volume went away.
    virtual void diskDidDismiss(QVDiskTool *tool, const QVDiskDescription &disk) = 0;
    // The description of any volume changed, accepted or not.
    virtual void diskDidModify(QVDiskTool *tool, const QVDiskDescription &disk) = 0;
};

class QVDiskTool : public QObject
{
    Q_OBJECT

public:
    // The one tool of the program, watching the system's mounts and the trial
    // folders of QUORVAULT_TRIAL_VOLUMES. Its events run on the main thread,
    // whichever thread makes it first.
    static QVDiskTool &shareDiskTool();

    // A tool over the given monitor (it takes ownership), started at once.
    explicit QVDiskTool(QVVolumeMonitor *monitor, QObject *parent = nullptr);
    ~QVDiskTool() override;

    // A copy of the accepted volumes by kernel device name; empty when none.
    QMap<QString, QVDiskDescription> loadedDisk() const;

    // The folder of the running executable, or the folder named by
    // QUORVAULT_APP_FOLDER when the drive's launcher set it.
    static QString getAppRunPath();
    static constexpr const char *appFolderVariable = "QUORVAULT_APP_FOLDER";

    // kind 0: the disk appeared, 1: it went away; other kinds and disks that
    // are not accepted are ignored.
    void diskChange(int kind, const QVDiskDescription &disk);

    // A USB device of at least 4 GB (powers of 1000) mounted under "/media/";
    // trial volumes are accepted as they are.
    static bool checkDiskType(const QVDiskDescription &disk);

    QVDiskToolDelegate *diskToolDelegate() const;
    void setDiskToolDelegate(QVDiskToolDelegate *delegate);

signals:
    // An accepted volume went away; carries its volume path.
    void QVDiskDidMoveoutNotification(const QString &volumePath);

private:
    void registerDiskNotice();

    QVVolumeMonitor *m_monitor;
    mutable std::mutex m_diskMutex;
    QMap<QString, QVDiskDescription> m_diskDict;
    QVDiskToolDelegate *m_delegate = nullptr;
    // Set when the delegate is a QObject, so a destroyed delegate reads as none.
    QPointer<QObject> m_delegateObject;
    bool m_delegateIsObject = false;
};
