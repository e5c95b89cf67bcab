#pragma once
// Watches the mounted block devices and reports volumes that appear, go away
// or change. Mounts come from a mountinfo file (the kernel flags it with
// POLLPRI on every mount and unmount), device facts from a sysfs block folder.
// Both are parameters so the monitor can run on fixture files.
//
// A volume is described by a map with these keys:
//   "DAMediaBSDName"   kernel device name, such as "sdb1"
//   "DADeviceProtocol" "USB" when the device sits under a USB bus, else ""
//   "DAMediaSize"      size in bytes (qulonglong)
//   "DAVolumePath"     mount point
// Trial volumes (folders standing for drives) also carry "QVTrialVolume" true.
#include <QFile>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class QSocketNotifier;
class QTimer;

inline constexpr char QVDiskMediaBSDNameKey[] = "DAMediaBSDName";
inline constexpr char QVDiskDeviceProtocolKey[] = "DADeviceProtocol";
inline constexpr char QVDiskMediaSizeKey[] = "DAMediaSize";
inline constexpr char QVDiskVolumePathKey[] = "DAVolumePath";
inline constexpr char QVDiskTrialVolumeKey[] = "QVTrialVolume";

class QVVolumeMonitor : public QObject
{
    Q_OBJECT

public:
    static constexpr const char *defaultMountInfoPath = "/proc/self/mountinfo";
    static constexpr const char *defaultSysBlockRoot = "/sys/class/block";
    static constexpr const char *trialVolumesVariable = "QUORVAULT_TRIAL_VOLUMES";

    // trialVolumes: folders reported as USB drives while they exist.
    QVVolumeMonitor(const QString &mountInfoPath, const QString &sysBlockRoot,
                    const QStringList &trialVolumes, QObject *parent = nullptr);
    ~QVVolumeMonitor() override;

    // The folders named by QUORVAULT_TRIAL_VOLUMES (':'-separated), empty entries dropped.
    static QStringList trialVolumesFromEnvironment();

    // Reports every volume present now as appeared, then starts watching:
    // the mountinfo file for mount changes, the trial folders every second.
    // Call it on a thread with an event loop.
    void start();
    // Reads the mounts and trial folders again and reports the differences.
    void rescan();

    // The volumes reported as present.
    QList<QVariantMap> volumes() const;

    // Description of a block device mounted at mountPoint, from sysfs.
    static QVariantMap describeBlockDevice(const QString &sysBlockRoot, const QString &bsdName,
                                           const QString &mountPoint);
    // Decodes the octal escapes (\040 and the like) of a mountinfo field.
    static QString unescapeMountField(const QByteArray &field);

signals:
    void diskAppeared(const QVariantMap &description);
    void diskDisappeared(const QVariantMap &description);
    void diskDescriptionChanged(const QVariantMap &description);

private:
    QHash<QString, QVariantMap> readMounts() const;
    QHash<QString, QVariantMap> readTrialVolumes() const;
    QString deviceNameFor(const QString &source, const QString &majorMinor) const;
    void apply(const QHash<QString, QVariantMap> &now);

    QString m_mountInfoPath;
    QString m_sysBlockRoot;
    QStringList m_trialVolumes;
    QHash<QString, QVariantMap> m_present;
    QFile m_mountInfoFile;
    QSocketNotifier *m_notifier = nullptr;
    QTimer *m_trialTimer = nullptr;
};
