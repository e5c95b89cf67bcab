/*
 * Runs the volume monitor on recorded mount tables and a copied sysfs tree, and checks what it
 * lists and signals. The monitor gets a mountinfo path, a block device directory and a list of
 * trial folders. start() reports what is there already, and rescan() reports the differences from
 * the scan before. Tests therefore attach their spies first, then start, edit the files and
 * rescan; the trial folder test leaves the rescans to the monitor itself.
 */
#include "QVVolumeMonitor.h"
#include "wait_for.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The macro has to expand to a string literal, as it is joined with the suffix at compile time.
// sysBlock is built from this constant and so must stay below it.
const QString fixtures = QStringLiteral(QUORVAULT_FIXTURES "/volumes");
const QString sysBlock = fixtures + QStringLiteral("/sys/class/block");

// Gives an empty map when no volume has the name, so a missing device fails the value checks of
// its caller one by one.
QVariantMap byName(const QList<QVariantMap> &volumes, const QString &name)
{
    for (const QVariantMap &v : volumes)
        if (v.value(QVDiskMediaBSDNameKey).toString() == name)
            return v;
    return {};
}

// A writable copy of the fixture mountinfo, edited by the tests.
class MountInfoCopy
{
public:
    // QFile::copy carries the permissions over, so a read-only fixture would give a copy that
    // replace() cannot write. Hence the explicit owner rights.
    MountInfoCopy()
    {
        path = dir.filePath(QStringLiteral("mountinfo"));
        QFile::copy(fixtures + QStringLiteral("/mountinfo"), path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    }
    // Changes each occurrence of from, so the text passed has to be specific enough to hit just
    // the intended entry. When it is absent, the assertion leaves this helper with the file
    // untouched, but the calling test goes on.
    void replace(const QByteArray &from, const QByteArray &to)
    {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        QByteArray text = f.readAll();
        f.close();
        ASSERT_TRUE(text.contains(from));
        text.replace(from, to);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(text);
    }
    // Removes the directory and its contents when the test ends, including the sysfs copy one test
    // puts there.
    QTemporaryDir dir;
    QString path;
};

} // namespace

TEST(QVVolumeMonitor, DescribesMountedBlockDevicesFromSysfs)
{
    QVVolumeMonitor monitor(fixtures + QStringLiteral("/mountinfo"), sysBlock, {});
    monitor.start();
    const QList<QVariantMap> volumes = monitor.volumes();

    struct Row { const char *name; const char *protocol; qulonglong bytes; const char *path; };
    // Sysfs counts sizes in sectors of 512 bytes, so sdc1 with 7617187 sectors has 3899999744
    // bytes.
    const Row rows[] = {
        {"sdb1", "USB", 8000000000ULL, "/media/alice/MY STICK"},
        {"sdc1", "USB", 7617187ULL * 512, "/media/alice/SMALL"},
        {"sdd1", "USB", 4000000000ULL, "/run/media/bob/EXACT"},
        {"sde1", "USB", 16000000000ULL, "/mnt/stick"},
        {"sda1", "", 1000000000000ULL, "/home"},
        {"nvme0n1p2", "", 512000000000ULL, "/"},
        {"dm-0", "", 256000000000ULL, "/srv/data"}, // source /dev/mapper/..., found by device number
    };
    EXPECT_EQ(volumes.size(), std::size(rows)); // proc, devtmpfs, tmpfs are no disks
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        const QVariantMap d = byName(volumes, QString::fromLatin1(r.name));
        // A key that is absent also reads as an empty string, so the rows with "" accept a
        // description without a protocol.
        EXPECT_EQ(d.value(QVDiskDeviceProtocolKey).toString(), QString::fromLatin1(r.protocol));
        EXPECT_EQ(d.value(QVDiskMediaSizeKey).toULongLong(), r.bytes);
        EXPECT_EQ(d.value(QVDiskVolumePathKey).toString(), QString::fromUtf8(r.path));
        EXPECT_FALSE(d.contains(QVDiskTrialVolumeKey));
    }
    // In sysfs but not mounted: never reported.
    EXPECT_TRUE(byName(volumes, QStringLiteral("sdf1")).isEmpty());
}

TEST(QVVolumeMonitor, ReportsMountsThatAppearGoAndChange)
{
    MountInfoCopy mounts;
    // A sysfs copy whose sizes can change.
    const std::filesystem::path sys = std::filesystem::path(mounts.dir.path().toStdString()) / "sys";
    // Symlinks are copied as links, so relative ones resolve inside the copy and the size edited
    // below is the one the monitor reads.
    std::filesystem::copy((fixtures + QStringLiteral("/sys")).toStdString(), sys,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks);
    QVVolumeMonitor monitor(mounts.path, QString::fromStdString((sys / "class/block").string()), {});
    // The spies have to exist before start(), which already signals the seven mounted volumes.
    QSignalSpy appeared(&monitor, &QVVolumeMonitor::diskAppeared);
    QSignalSpy gone(&monitor, &QVVolumeMonitor::diskDisappeared);
    QSignalSpy changed(&monitor, &QVVolumeMonitor::diskDescriptionChanged);
    monitor.start();
    EXPECT_EQ(appeared.size(), 7);
    appeared.clear();

    // The doubled backslash puts \040 into the searched text, which is how mountinfo writes a
    // space.
    mounts.replace("40 25 8:17 / /media/alice/MY\\040STICK rw,nosuid,nodev,relatime shared:40 - vfat /dev/sdb1 rw,uid=1000\n",
                   "44 25 8:81 / /media/alice/NEW rw shared:44 - vfat /dev/sdf1 rw\n");
    mounts.replace("/mnt/stick", "/mnt/other");
    QFile size(QString::fromStdString((sys / "class/block/sdd1/size").string()));
    ASSERT_TRUE(size.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // 15625000 sectors of 512 bytes are 8000000000 bytes, twice the size sdd1 had before.
    size.write("15625000\n");
    size.close();
    monitor.rescan();
    // sdb1 unmounted, sdf1 mounted, sde1 moved to another mount point, sdd1 grew.
    const auto names = [](const QSignalSpy &spy) {
        QStringList out;
        for (const QList<QVariant> &args : spy)
            out << args[0].toMap().value(QVDiskMediaBSDNameKey).toString() + QLatin1Char(' ')
                       + args[0].toMap().value(QVDiskVolumePathKey).toString();
        out.sort();
        return out;
    };
    // A move counts as the old mount going and a new one appearing, each with its own path. A
    // changed size keeps the mount and gives a single change signal.
    EXPECT_EQ(names(gone), QStringList({"sdb1 /media/alice/MY STICK", "sde1 /mnt/stick"}));
    EXPECT_EQ(names(appeared), QStringList({"sde1 /mnt/other", "sdf1 /media/alice/NEW"}));
    // Must be an assertion that stops the test, since the next line indexes the first signal.
    ASSERT_EQ(names(changed), QStringList({"sdd1 /run/media/bob/EXACT"}));
    EXPECT_EQ(changed[0][0].toMap().value(QVDiskMediaSizeKey).toULongLong(), 8000000000ULL);

    // A remount in place (new mount id, same device and point) and an unchanged
    // file report nothing.
    mounts.replace("41 25 8:33", "45 25 8:33");
    monitor.rescan();
    // The spies were not cleared, so the first rescan's two gone, two appeared and one changed
    // still count: 5 in all.
    EXPECT_EQ(gone.size() + appeared.size() + changed.size(), 5);

    // A mountinfo that cannot be read shows no mounts at all.
    QFile::remove(mounts.path);
    monitor.rescan();
    // Two from the first rescan plus the seven volumes that were still mounted.
    EXPECT_EQ(gone.size(), 9);
    EXPECT_TRUE(monitor.volumes().isEmpty());
}

TEST(QVVolumeMonitor, TrialFoldersComeAndGoWhileWatched)
{
    QTemporaryDir root;
    const QString a = root.filePath(QStringLiteral("driveA"));
    const QString b = root.filePath(QStringLiteral("driveB"));
    ASSERT_TRUE(QDir().mkpath(a));
    // The mountinfo path does not exist, so only trial folders can show up. The list also holds a
    // blank entry, a folder not made yet and the first folder again with a trailing slash.
    QVVolumeMonitor monitor(root.filePath(QStringLiteral("no-mountinfo")), sysBlock,
                            {a, QString(), b, a + QStringLiteral("/")});
    QSignalSpy appeared(&monitor, &QVVolumeMonitor::diskAppeared);
    QSignalSpy gone(&monitor, &QVVolumeMonitor::diskDisappeared);
    monitor.start();

    ASSERT_EQ(appeared.size(), 1); // a listed twice is one drive; b does not exist yet
    const QVariantMap d = appeared[0][0].toMap();
    EXPECT_EQ(d.value(QVDiskVolumePathKey).toString(), QFileInfo(a).canonicalFilePath());
    EXPECT_EQ(d.value(QVDiskDeviceProtocolKey).toString(), QStringLiteral("USB"));
    EXPECT_EQ(d.value(QVDiskMediaBSDNameKey).toString(), QStringLiteral("trial1"));
    EXPECT_TRUE(d.value(QVDiskTrialVolumeKey).toBool());
    // The size depends on the machine running the test, so only zero is ruled out.
    EXPECT_GT(d.value(QVDiskMediaSizeKey).toULongLong(), 0u);

    // Checked every second without a rescan from outside.
    ASSERT_TRUE(QDir().mkpath(b));
    ASSERT_TRUE(waitFor([&] { return appeared.size() == 2; }));
    // The blank entry takes no number: b is third in the list but becomes trial2.
    EXPECT_EQ(appeared[1][0].toMap().value(QVDiskMediaBSDNameKey).toString(), QStringLiteral("trial2"));
    ASSERT_TRUE(QDir(a).removeRecursively());
    ASSERT_TRUE(waitFor([&] { return gone.size() == 1; }));
    // Compared with the path saved earlier, because canonicalFilePath() gives an empty string once
    // the folder is deleted.
    EXPECT_EQ(gone[0][0].toMap().value(QVDiskVolumePathKey).toString(), d.value(QVDiskVolumePathKey).toString());
}

TEST(QVVolumeMonitor, TrialVariableIsColonSeparated)
{
    // The environment belongs to the whole process, so the old value is put back at the end. An
    // empty value and an unset variable look the same here, and both end as unset.
    const QByteArray saved = qgetenv(QVVolumeMonitor::trialVolumesVariable);
    // Splitting at the colons gives four pieces, two of them empty; the empty ones must be left
    // out.
    qputenv(QVVolumeMonitor::trialVolumesVariable, "/tmp/one::/tmp/two:");
    EXPECT_EQ(QVVolumeMonitor::trialVolumesFromEnvironment(), QStringList({"/tmp/one", "/tmp/two"}));
    qunsetenv(QVVolumeMonitor::trialVolumesVariable);
    EXPECT_TRUE(QVVolumeMonitor::trialVolumesFromEnvironment().isEmpty());
    if (!saved.isEmpty())
        qputenv(QVVolumeMonitor::trialVolumesVariable, saved);
}

TEST(QVVolumeMonitor, UnescapesMountFields)
{
    // An escape is a backslash and three octal digits: \040 is 32, a space, \011 a tab, \012 a
    // line break and \134 the backslash itself. Anything else, such as 999 with its non-octal
    // digits, passes through unchanged, as do UTF-8 bytes.
    const std::pair<const char *, const char *> cases[] = {
        {"/media/a/MY\\040STICK", "/media/a/MY STICK"},
        {"/media/a\\011tab\\012nl\\134bs", "/media/a\ttab\nnl\\bs"},
        {"/media/trailing\\04", "/media/trailing\\04"}, // cut escape stays as it is
        {"/media/not\\999octal", "/media/not\\999octal"},
        {"/media/\xc3\xa9t\xc3\xa9", "/media/\xc3\xa9t\xc3\xa9"},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(QVVolumeMonitor::unescapeMountField(in), QString::fromUtf8(out)) << in;
}
