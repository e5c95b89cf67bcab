/*
 * Feeds QVDiskTool with disk descriptions and checks its acceptance rule, its table of accepted
 * volumes, and what it tells its delegate and the moveout signal. Descriptions are built by hand
 * and passed to checkDiskType or diskChange, or they come through a QVVolumeMonitor that reads a
 * mountinfo file and a fixture block-device folder. Kind 0 adds a volume and kind 1 removes it,
 * while loadedDisk returns a copy that later events leave alone. The last tests cover trial
 * folders named by an environment variable and the lookup of the program's own folder.
 */
#include "QVDiskTool.h"
#include "QVVolumeMonitor.h"
#include "wait_for.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

const QString fixtures = QStringLiteral(QUORVAULT_FIXTURES "/volumes");
// Built from fixtures, so it must stay below it: namespace-scope objects in one source file are
// constructed in order of definition.
const QString sysBlock = fixtures + QStringLiteral("/sys/class/block");

// An empty name or path leaves its key out altogether, which is how the tests describe a nameless
// or unmounted disk. The protocol is inserted even when empty, so the internal disk carries an
// empty value under a present key.
QVDiskDescription disk(const char *name, const char *protocol, qulonglong bytes, const char *path)
{
    QVDiskDescription d;
    if (*name)
        d.insert(QVDiskMediaBSDNameKey, QString::fromLatin1(name));
    d.insert(QVDiskDeviceProtocolKey, QString::fromLatin1(protocol));
    d.insert(QVDiskMediaSizeKey, bytes);
    if (*path)
        d.insert(QVDiskVolumePathKey, QString::fromLatin1(path));
    return d;
}

// Logs the three callbacks into one list, as verb plus device name, so a test can check their
// order across kinds as well as their number.
struct RecordingDelegate : QObject, QVDiskToolDelegate
{
    QStringList calls;
    void diskDidAppear(QVDiskTool *, const QVDiskDescription &d) override
    {
        calls << QStringLiteral("appear ") + d.value(QVDiskMediaBSDNameKey).toString();
    }
    void diskDidDismiss(QVDiskTool *, const QVDiskDescription &d) override
    {
        calls << QStringLiteral("dismiss ") + d.value(QVDiskMediaBSDNameKey).toString();
    }
    void diskDidModify(QVDiskTool *, const QVDiskDescription &d) override
    {
        calls << QStringLiteral("modify ") + d.value(QVDiskMediaBSDNameKey).toString();
    }
};

// The caller owns the returned tool. The monitor is reached later through findChild, so it has to
// be a child of that tool.
QVDiskTool *toolOver(const QString &mountInfo, const QStringList &trial = {})
{
    return new QVDiskTool(new QVVolumeMonitor(mountInfo, sysBlock, trial));
}

// Replaces every occurrence of from in the file. A failed ASSERT leaves just this helper and the
// calling test runs on, so the contains check is what reports a fixture line that no longer
// matches. The second open needs the close before it, and the destructor of f flushes the new text
// before the caller rescans.
void rewrite(const QString &path, const QByteArray &from, const QByteArray &to)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray text = f.readAll();
    f.close();
    ASSERT_TRUE(text.contains(from));
    text.replace(from, to);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

} // namespace

TEST(QVDiskTool, AcceptsUsbDrivesOfFourGigabytesUnderMedia)
{
    struct Row { QVDiskDescription d; bool accepted; const char *why; };
    // 1000 bytes under /tmp fails both the size and the location rule, so acceptance shows that
    // the trial key waives them. The unmounted twin below shows that a path is still required.
    QVDiskDescription trial = disk("trial1", "USB", 1000, "/tmp/drive");
    trial.insert(QVDiskTrialVolumeKey, true);
    QVDiskDescription trialUnmounted = disk("trial1", "USB", 1000, "");
    trialUnmounted.insert(QVDiskTrialVolumeKey, true);
    const Row rows[] = {
        {disk("sdb1", "USB", 8000000000ULL, "/media/alice/STICK"), true, "8 GB stick"},
        {disk("sdb1", "USB", 4000000000ULL, "/media/alice/STICK"), true, "exactly 4,000,000,000 bytes"},
        {disk("sdb1", "USB", 3999999999ULL, "/media/alice/STICK"), false, "one byte short"},
        {disk("sdb1", "USB", 3900000000ULL, "/media/alice/STICK"), false, "3.9 GB"},
        {disk("sdb1", "USB", 8000000000ULL, "/run/media/bob/STICK"), true, "under /run/media"},
        {disk("sdb1", "USB", 8000000000ULL, "/mnt/stick"), false, "mounted outside /media"},
        {disk("sdb1", "USB", 8000000000ULL, "/media"), false, "the bare /media folder"},
        {disk("sdb1", "USB", 8000000000ULL, ""), false, "not mounted"},
        {disk("sda1", "", 1000000000000ULL, "/media/alice/INTERNAL"), false, "internal disk"},
        {disk("sdb1", "FireWire", 8000000000ULL, "/media/alice/FW"), false, "other protocol"},
        {disk("", "USB", 8000000000ULL, "/media/alice/STICK"), false, "no device name"},
        {trial, true, "trial folder"},
        {trialUnmounted, false, "trial folder without a path"},
    };
    for (const Row &r : rows)
        EXPECT_EQ(QVDiskTool::checkDiskType(r.d), r.accepted) << r.why;
}

TEST(QVDiskTool, KeepsTheAcceptedVolumesOfTheFixtureMounts)
{
    std::unique_ptr<QVDiskTool> tool(toolOver(fixtures + QStringLiteral("/mountinfo")));
    const auto table = tool->loadedDisk();
    EXPECT_EQ(table.keys(), QStringList({"sdb1", "sdd1"}));
    // The mount table writes the space in this path as \040; the description must hold the decoded
    // form.
    EXPECT_EQ(table.value(QStringLiteral("sdb1")).value(QVDiskVolumePathKey).toString(),
              QStringLiteral("/media/alice/MY STICK"));
}

TEST(QVDiskTool, ReportsAppearAndGoToTheDelegateAndSignalsTheVolumePath)
{
    QTemporaryDir dir;
    const QString mountInfo = dir.filePath(QStringLiteral("mountinfo"));
    ASSERT_TRUE(QFile::copy(fixtures + QStringLiteral("/mountinfo"), mountInfo));
    // QFile::copy also copies permissions, so a read-only fixture would otherwise make the
    // rewrites below fail to open the copy.
    QFile::setPermissions(mountInfo, QFile::ReadOwner | QFile::WriteOwner);
    std::unique_ptr<QVDiskTool> tool(toolOver(mountInfo));
    RecordingDelegate delegate;
    // Set after the tool has loaded the fixture volumes, so those leave no appear entries and the
    // log starts empty.
    tool->setDiskToolDelegate(&delegate);
    QSignalSpy moveout(tool.get(), &QVDiskTool::QVDiskDidMoveoutNotification);

    // The accepted stick moves to a new mount point; an internal disk and a
    // stick outside /media go.
    rewrite(mountInfo, "40 25 8:17 / /media/alice/MY\\040STICK", "40 25 8:17 / /media/alice/GONE\\040NOW");
    rewrite(mountInfo, "43 22 8:65 / /mnt/stick rw,relatime shared:43 - vfat /dev/sde1 rw\n", "");
    rewrite(mountInfo, "30 22 8:1 / /home rw,relatime shared:30 - ext4 /dev/sda1 rw\n", "");
    QVVolumeMonitor *monitor = tool->findChild<QVVolumeMonitor *>();
    ASSERT_NE(monitor, nullptr);
    monitor->rescan();

    // Gone at the old point, then appeared at the new; the others are not told.
    EXPECT_EQ(delegate.calls, QStringList({"dismiss sdb1", "appear sdb1"}));
    ASSERT_EQ(moveout.size(), 1);
    // The signal carries the path that was left, not the new one.
    EXPECT_EQ(moveout[0][0].toString(), QStringLiteral("/media/alice/MY STICK"));
    EXPECT_EQ(tool->loadedDisk().value(QStringLiteral("sdb1")).value(QVDiskVolumePathKey).toString(),
              QStringLiteral("/media/alice/GONE NOW"));

    // Description changes reach the delegate for every disk, accepted or not.
    delegate.calls.clear();
    emit monitor->diskDescriptionChanged(disk("sda1", "", 1000000000000ULL, "/home"));
    EXPECT_EQ(delegate.calls, QStringList({"modify sda1"}));

    // Repeated reports of one volume keep one entry.
    delegate.calls.clear();
    const QVDiskDescription stick = disk("sdx1", "USB", 8000000000ULL, "/media/alice/X");
    // A repeated event is passed on each time although the table holds one entry: two appears,
    // then two dismissals, the second for an entry already gone. Both dismissals signal, which
    // takes moveout from 1 to 3. Kind 7 matches neither case and adds no call.
    tool->diskChange(0, stick);
    tool->diskChange(0, stick);
    EXPECT_EQ(tool->loadedDisk().count(QStringLiteral("sdx1")), 1);
    tool->diskChange(1, stick);
    tool->diskChange(1, stick);
    tool->diskChange(7, stick);
    EXPECT_FALSE(tool->loadedDisk().contains(QStringLiteral("sdx1")));
    EXPECT_EQ(delegate.calls, QStringList({"appear sdx1", "appear sdx1", "dismiss sdx1", "dismiss sdx1"}));
    EXPECT_EQ(moveout.size(), 3);

    // One device mounted at two places: the other mount going keeps the entry.
    tool->diskChange(0, stick);
    // Removal compares the path as well as the device name. BIND differs from the stored X, so
    // sdx1 stays until the event for X itself arrives.
    tool->diskChange(1, disk("sdx1", "USB", 8000000000ULL, "/media/alice/BIND"));
    EXPECT_EQ(tool->loadedDisk().value(QStringLiteral("sdx1")).value(QVDiskVolumePathKey).toString(),
              QStringLiteral("/media/alice/X"));
    tool->diskChange(1, stick);
    EXPECT_FALSE(tool->loadedDisk().contains(QStringLiteral("sdx1")));
    // The removals just above have signalled too, so the count restarts here to make the zero
    // below meaningful.
    moveout.clear();

    // A disk that is not accepted is ignored by both kinds.
    tool->diskChange(1, disk("sdy1", "USB", 3900000000ULL, "/media/alice/SMALL"));
    EXPECT_EQ(moveout.size(), 0);
}

TEST(QVDiskTool, ForgetsADelegateThatWasDestroyed)
{
    // A mount table that does not exist yields an empty tool, so the single entry counted at the
    // end comes from diskChange alone.
    std::unique_ptr<QVDiskTool> tool(toolOver(QStringLiteral("/nonexistent/mountinfo")));
    auto *delegate = new RecordingDelegate;
    tool->setDiskToolDelegate(delegate);
    EXPECT_EQ(tool->diskToolDelegate(), delegate);
    delete delegate;
    EXPECT_EQ(tool->diskToolDelegate(), nullptr);
    tool->diskChange(0, disk("sdx1", "USB", 8000000000ULL, "/media/alice/X")); // must not reach it
    EXPECT_EQ(tool->loadedDisk().size(), 1);
}

TEST(QVDiskTool, HandsOutACopyWhileEventsChangeTheTable)
{
    std::unique_ptr<QVDiskTool> tool(toolOver(QStringLiteral("/nonexistent/mountinfo")));
    EXPECT_TRUE(tool->loadedDisk().isEmpty());
    const QVDiskDescription a = disk("sda9", "USB", 8000000000ULL, "/media/u/A");
    const QVDiskDescription b = disk("sdb9", "USB", 8000000000ULL, "/media/u/B");
    tool->diskChange(0, a);
    const auto before = tool->loadedDisk();

    // A worker reads while the main thread changes the table.
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::thread reader([&] {
        // sda9 is never removed while sdb9 comes and goes, so a sound copy holds one or two
        // entries, each with a path. Anything else is counted in bad and checked after the join.
        while (!stop) {
            const auto copy = tool->loadedDisk();
            if (!copy.contains(QStringLiteral("sda9")) || copy.size() > 2)
                ++bad;
            for (const QVDiskDescription &d : copy)
                if (d.value(QVDiskVolumePathKey).toString().isEmpty())
                    ++bad;
        }
    });
    // Even steps add sdb9 and odd steps remove it. The last step is 1999, so the table ends with
    // sda9 alone.
    for (int i = 0; i < 2000; ++i)
        tool->diskChange(i % 2, b);
    stop = true;
    reader.join();
    EXPECT_EQ(bad, 0);
    EXPECT_EQ(before.keys(), QStringList({"sda9"})); // the earlier copy did not move
}

TEST(QVDiskTool, TrialVariableGivesAcceptedVolumesThatCanGoAway)
{
    QTemporaryDir root;
    const QString drive = root.filePath(QStringLiteral("drive"));
    ASSERT_TRUE(QDir().mkpath(drive));
    const QByteArray saved = qgetenv(QVVolumeMonitor::trialVolumesVariable);
    // A colon separates the folders in the variable. The second one does not exist and must be
    // dropped, which leaves the one entry expected below.
    qputenv(QVVolumeMonitor::trialVolumesVariable, QFile::encodeName(drive + QStringLiteral(":") + root.filePath("absent")));
    std::unique_ptr<QVDiskTool> tool(toolOver(QStringLiteral("/nonexistent/mountinfo"),
                                              QVVolumeMonitor::trialVolumesFromEnvironment()));
    // The environment is put back before the first check that could end the test early, so later
    // tests do not inherit the trial folder.
    qunsetenv(QVVolumeMonitor::trialVolumesVariable);
    if (!saved.isEmpty())
        qputenv(QVVolumeMonitor::trialVolumesVariable, saved);

    const auto table = tool->loadedDisk();
    ASSERT_EQ(table.size(), 1);
    const QString path = table.first().value(QVDiskVolumePathKey).toString();
    // The temporary folder may be reached through a link, so the comparison uses the resolved
    // path. It has to be taken while the folder exists, as canonicalFilePath returns an empty
    // string afterwards.
    EXPECT_EQ(path, QFileInfo(drive).canonicalFilePath());

    QSignalSpy moveout(tool.get(), &QVDiskTool::QVDiskDidMoveoutNotification);
    ASSERT_TRUE(QDir(drive).removeRecursively());
    // No rescan is called here; the monitor has to notice the removal by itself, so the test waits
    // for the signal.
    ASSERT_TRUE(waitFor([&] { return moveout.size() == 1; }));
    EXPECT_EQ(moveout[0][0].toString(), path);
    EXPECT_TRUE(tool->loadedDisk().isEmpty());
}

TEST(QVDiskTool, AppRunPathIsTheExecutablesFolder)
{
    const QString path = QVDiskTool::getAppRunPath();
    ASSERT_FALSE(path.isEmpty());
    // Callers join a file name with their own slash, as the next check does.
    EXPECT_FALSE(path.endsWith(QLatin1Char('/')));
    EXPECT_TRUE(QFileInfo(path + QLatin1Char('/') + QFileInfo(QCoreApplication::applicationFilePath()).fileName()).isExecutable());
}

TEST(QVDiskTool, AppRunPathPrefersTheFolderTheDrivesLauncherNames)
{
    qputenv(QVDiskTool::appFolderVariable, "/media/stick");
    EXPECT_EQ(QVDiskTool::getAppRunPath(), QStringLiteral("/media/stick"));
    // The second call must give a different answer in the same process, so the variable has to be
    // read on each call and not remembered.
    qunsetenv(QVDiskTool::appFolderVariable);
    EXPECT_EQ(QVDiskTool::getAppRunPath(), QCoreApplication::applicationDirPath());
}
