/*
 * Keeps a table of the volumes present and turns each difference between two scans into a signal.
 * A scan builds a fresh table from the mountinfo lines, whose devices are looked up in the sysfs
 * folder, and from the trial folders; apply() then compares it with m_present and replaces it. The
 * notifier and the timer carry no data, they only call rescan(), so a missed or extra wake-up
 * costs nothing but a later or an empty comparison. The table key decides what counts as the same
 * volume, the description whether it changed.
 */
#include "QVVolumeMonitor.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTimer>

#include <sys/statvfs.h>

namespace {

QByteArray readSmallFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll().trimmed();
}

// A device lies under a USB bus when its resolved sysfs path passes a bus
// folder such as ".../usb2/2-1/...".
bool underUsbBus(const QString &resolvedPath)
{
    // Anchored at both ends so that only the bus folder itself counts: "usb2" matches, while "2-1"
    // and "usb2-port1" do not.
    static const QRegularExpression bus(QStringLiteral("^usb\\d+$"));
    const QStringList parts = resolvedPath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &p : parts)
        if (bus.match(p).hasMatch())
            return true;
    return false;
}

} // namespace

QVVolumeMonitor::QVVolumeMonitor(const QString &mountInfoPath, const QString &sysBlockRoot,
                                 const QStringList &trialVolumes, QObject *parent)
    : QObject(parent), m_mountInfoPath(mountInfoPath), m_sysBlockRoot(sysBlockRoot)
{
    for (const QString &t : trialVolumes) {
        if (t.isEmpty())
            continue;
        // Cleaned absolute paths make "/a/b/" and "/a/./b" one entry. The path is not resolved
        // here, since the folder may not exist yet.
        const QString clean = QDir::cleanPath(QFileInfo(t).absoluteFilePath());
        if (!m_trialVolumes.contains(clean))
            m_trialVolumes << clean;
    }
}

QVVolumeMonitor::~QVVolumeMonitor() = default;

QStringList QVVolumeMonitor::trialVolumesFromEnvironment()
{
    const QString value = qEnvironmentVariable(trialVolumesVariable);
    return value.split(QLatin1Char(':'), Qt::SkipEmptyParts);
}

void QVVolumeMonitor::start()
{
    // Scanned before the watchers exist, so the first signals are the volumes already present. A
    // second start() only rescans, as the guards below keep the watchers single; if the mountinfo
    // file could not be opened, it tries that again.
    rescan();
    if (!m_notifier) {
        m_mountInfoFile.setFileName(m_mountInfoPath);
        if (m_mountInfoFile.open(QIODevice::ReadOnly)) {
            // This open file serves only as the handle to watch; readMounts() opens the path anew
            // for each scan.
            m_notifier = new QSocketNotifier(m_mountInfoFile.handle(), QSocketNotifier::Exception, this);
            connect(m_notifier, &QSocketNotifier::activated, this, [this] { rescan(); });
        }
    }
    if (!m_trialTimer && !m_trialVolumes.isEmpty()) {
        m_trialTimer = new QTimer(this);
        m_trialTimer->setInterval(1000);
        connect(m_trialTimer, &QTimer::timeout, this, [this] { rescan(); });
        m_trialTimer->start();
    }
}

void QVVolumeMonitor::rescan()
{
    QHash<QString, QVariantMap> now = readMounts();
    // Trial keys start with "trial:" and mount keys with a device name, so the two sets can share
    // one table.
    now.insert(readTrialVolumes());
    apply(now);
}

QList<QVariantMap> QVVolumeMonitor::volumes() const
{
    return m_present.values();
}

void QVVolumeMonitor::apply(const QHash<QString, QVariantMap> &now)
{
    // Work on copies: a receiver may call back into rescan().
    const QHash<QString, QVariantMap> before = m_present;
    // Stored before any signal goes out, so a receiver that calls volumes() sees the new state and
    // a nested rescan() does not report the same changes again.
    m_present = now;
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (!now.contains(it.key()))
            emit diskDisappeared(it.value());
    // Departures have been sent by now, so a volume that moved to another mount point is reported
    // gone before it is reported at the new one.
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        const auto old = before.constFind(it.key());
        if (old == before.cend())
            emit diskAppeared(it.value());
        else if (old.value() != it.value())
            emit diskDescriptionChanged(it.value());
    }
}

QString QVVolumeMonitor::unescapeMountField(const QByteArray &field)
{
    // Collected as bytes and decoded as UTF-8 at the end, because one character may be spread over
    // several escapes.
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field[i];
        // Three characters must follow the backslash: in "\040" i is 0 and the size 4, so 3 < 4
        // holds and the byte 32, a space, is added. Anything that is not three octal digits is
        // copied as it stands.
        if (c == '\\' && i + 3 < field.size()) {
            const QByteArray oct = field.mid(i + 1, 3);
            bool ok = oct.size() == 3;
            for (char d : oct)
                ok = ok && d >= '0' && d <= '7';
            if (ok) {
                out.append(static_cast<char>(oct.toInt(nullptr, 8)));
                i += 3;
                continue;
            }
        }
        out.append(c);
    }
    return QString::fromUtf8(out);
}

QString QVVolumeMonitor::deviceNameFor(const QString &source, const QString &majorMinor) const
{
    // The short way: "/dev/sdb1" gives "sdb1", accepted only if sysfs has an entry of that name.
    if (source.startsWith(QLatin1String("/dev/"))) {
        const QString name = source.section(QLatin1Char('/'), -1);
        if (!name.isEmpty() && QFileInfo::exists(m_sysBlockRoot + QLatin1Char('/') + name))
            return name;
    }
    // Sources such as /dev/mapper/x or /dev/root: find the device by number.
    const QStringList names = QDir(m_sysBlockRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    for (const QString &name : names)
        if (readSmallFile(m_sysBlockRoot + QLatin1Char('/') + name + QLatin1String("/dev")) == majorMinor.toLatin1())
            return name;
    return {};
}

QVariantMap QVVolumeMonitor::describeBlockDevice(const QString &sysBlockRoot, const QString &bsdName,
                                                 const QString &mountPoint)
{
    const QString dir = sysBlockRoot + QLatin1Char('/') + bsdName;
    bool ok = false;
    // A missing or unreadable size file reads as empty, which fails the conversion and leaves the
    // size at 0.
    const qulonglong sectors = readSmallFile(dir + QLatin1String("/size")).toULongLong(&ok);
    QVariantMap d;
    d.insert(QVDiskMediaBSDNameKey, bsdName);
    // The entry may be a link, and the bus folder shows only in the path it resolves to.
    d.insert(QVDiskDeviceProtocolKey, underUsbBus(QFileInfo(dir).canonicalFilePath()) ? QStringLiteral("USB") : QString());
    // sysfs counts in units of 512 bytes whatever the device's own block size: 2048 units are
    // 1048576 bytes.
    d.insert(QVDiskMediaSizeKey, ok ? sectors * 512ULL : 0ULL);
    if (!mountPoint.isEmpty())
        d.insert(QVDiskVolumePathKey, mountPoint);
    return d;
}

QHash<QString, QVariantMap> QVVolumeMonitor::readMounts() const
{
    QHash<QString, QVariantMap> out;
    QFile f(m_mountInfoPath);
    // An unreadable file counts as no mounts at all, so apply() then reports the earlier ones as
    // gone.
    if (!f.open(QIODevice::ReadOnly))
        return out;
    // Read in full first: the kernel's view changes between reads of a proc file.
    const QByteArray all = f.readAll();
    for (const QByteArray &line : all.split('\n')) {
        // id parent major:minor root mountpoint options [optional...] - fstype source superoptions
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype dash = fields.indexOf(QByteArray("-"));
        // Six fixed fields, 0 to 5, come before the optional ones, so the dash stands at 6 or
        // later; a missing dash gives -1 and fails the same test. The source is two places after
        // it.
        if (fields.size() < 5 || dash < 6 || dash + 2 >= fields.size())
            continue;
        const QString source = unescapeMountField(fields[dash + 2]);
        if (!source.startsWith(QLatin1String("/dev/")))
            continue;
        const QString name = deviceNameFor(source, QString::fromLatin1(fields[2]));
        if (name.isEmpty())
            continue;
        // One volume per device and mount point: a move to another point is a
        // volume going and another appearing, a remount in place is no event.
        const QString mountPoint = unescapeMountField(fields[4]);
        out.insert(name + QLatin1Char('\n') + mountPoint, describeBlockDevice(m_sysBlockRoot, name, mountPoint));
    }
    return out;
}

QHash<QString, QVariantMap> QVVolumeMonitor::readTrialVolumes() const
{
    QHash<QString, QVariantMap> out;
    for (qsizetype i = 0; i < m_trialVolumes.size(); ++i) {
        const QString &path = m_trialVolumes[i];
        const QFileInfo info(path);
        // Leaving a missing folder out is what makes apply() report it as gone.
        if (!info.isDir())
            continue;
        // The resolved path, so it matches the executable's resolved folder.
        const QString resolved = info.canonicalFilePath();
        struct statvfs st {};
        qulonglong size = 0;
        // Blocks are counted in f_frsize units: 1000 blocks of 4096 give 4096000 bytes. On failure
        // the size stays 0.
        if (::statvfs(QFile::encodeName(resolved).constData(), &st) == 0)
            size = static_cast<qulonglong>(st.f_blocks) * st.f_frsize;
        QVariantMap d;
        // Numbered by place in the configured list, so the second folder stays "trial2" while the
        // first is absent.
        d.insert(QVDiskMediaBSDNameKey, QStringLiteral("trial%1").arg(i + 1));
        d.insert(QVDiskDeviceProtocolKey, QStringLiteral("USB"));
        d.insert(QVDiskMediaSizeKey, size);
        d.insert(QVDiskVolumePathKey, resolved);
        d.insert(QVDiskTrialVolumeKey, true);
        // Keyed by the configured path, not the resolved one: a link pointed at another folder is
        // a changed description, not a new volume.
        out.insert(QStringLiteral("trial:") + path, d);
    }
    return out;
}
