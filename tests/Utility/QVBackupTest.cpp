// Backup, restore and the cache folders on temporary folders standing for
// the drive and for the user's home (HOME moves Documents and the data folder).
#include "QVDiskFileManager.h"
#include "QVDiskResultObjct.h"
#include "QVFileCopy.h"
#include "QVFileWrapper.h"
#include "QVProtectFileWrapper.h"
#include "QVTool.h"
#include "child_process_killer.h"
#include "folder_snapshot.h"
#include "fs.h"
#include "localized_text.h"
#include "small_tmpfs.h"
#include "temporary_home.h"
#include "trial_vault.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <string>

#include <sys/mount.h>

namespace {

// Holds the outcome of one backup, restore or copy call. The tests read it as soon as the manager
// call returns, so they rely on the result block having run by then.
struct Result
{
    // Tells a call that failed from one that never reported: in both cases success is false.
    bool called = false;
    bool success = false;
    QString failure;
    QString message;
    QVDiskFileManager::QVBackupResultBlock block()
    {
        // The block captures this and not a copy, so the Result must stay alive and in place until
        // the manager has called it. A Result used for a second call keeps called at true from the
        // first.
        return [this](bool s, const QString &f, const QString &m) {
            called = true;
            success = s;
            failure = f;
            message = m;
        };
    }
};

// declaredSize is passed separately from the bytes so that a test can store a file that promises
// more than it holds, such as 10 bytes declared as 1000. The ASSERTs end this helper but not the
// calling test, since a fatal gtest failure returns from the current function.
void writeVaultFile(const QString &path, const QByteArray &bytes, quint64 declaredSize)
{
    const fs_handle h = fs_open(path.toUtf8().constData(), FS_OPEN_WRITE, declaredSize);
    ASSERT_GE(h, 0);
    ASSERT_EQ(fs_write(h, bytes.constData(), int(bytes.size())), bytes.size());
    ASSERT_EQ(fs_close(h), 0);
}

// Random bytes: the store cannot compress them, so the vault grows by their size.
QByteArray randomBytes(qsizetype n)
{
    QByteArray bytes(n, Qt::Uninitialized);
    // The fixed seed makes each run use the same bytes, so a failure can be repeated. Two calls
    // with the same length return equal arrays.
    std::mt19937 gen(7);
    for (char &b : bytes)
        b = char(gen());
    return bytes;
}

// A whole vault file's bytes, or "<missing>".
QByteArray readVaultFile(const char *path)
{
    const fs_handle h = fs_open(path, FS_OPEN_READ, 0);
    if (h < 0)
        return "<missing>";
    QByteArray bytes;
    char chunk[4096];
    // Stops at the end of the file and at a read error alike. An error part-way therefore shows up
    // as bytes that are too short, which the callers' comparison with the full contents catches.
    // An empty file gives an empty array, which differs from "<missing>".
    for (int n; (n = fs_read(h, chunk, sizeof chunk)) > 0;)
        bytes.append(chunk, n);
    fs_close(h);
    return bytes;
}

// Gives each test a signed-in vault with two stored files and one foreign file. Members are built
// in the order declared: the temporary home must stand before the trial vault is made, and it goes
// away after it.
class BackupTest : public ::testing::Test
{
protected:
    QVDiskFileManager &manager = QVDiskFileManager::shareDiskFileManager();
    TemporaryHome home;
    TrialVault trial{TrialVault::SharedManager, {QStringLiteral("secret1"), QString()}};
    // A reference into trial, so it has to be declared after it.
    QTemporaryDir &drive = trial.drive;

    void SetUp() override
    {
        ASSERT_TRUE(trial.isReady()) << qPrintable(trial.failure());
        ASSERT_TRUE(manager.setBackupSetting(true));
        // Location 0 is the Documents root, the one documentsRoot() names. Tests that use
        // documentsRoot() or onlyBackup() depend on this setting.
        ASSERT_TRUE(manager.setCurrentBackupLocation(0));
        ASSERT_EQ(fs_mkdir("/docs"), 0);
        // OpeningAVaultFileDecodesItIntoTheCache expects exactly this length and fill byte, and
        // several tests read /b.bin back as "bee". Change them together.
        writeVaultFile(QStringLiteral("/docs/a.txt"), QByteArray(5 * 1024 * 1024, 'a'), 5 * 1024 * 1024);
        writeVaultFile(QStringLiteral("/b.bin"), QByteArray("bee"), 3);
        // Not the store's: a backup copies every file of the folder.
        QFile hidden(vault() + QStringLiteral("/.note"));
        // The file is closed, and its bytes flushed, when hidden goes out of scope at the end of
        // SetUp, before a test takes its first snapshot.
        ASSERT_TRUE(hidden.open(QIODevice::WriteOnly));
        hidden.write("hidden");
    }

    // The manager is shared by the whole process and outlives the fixture, so the session is
    // closed here, before trial and its drive are destroyed.
    void TearDown() override { manager.logOutComplate({}); }

    // Attaches the drive, then logs in. If attaching fails, the login is not tried and the result
    // is false. A restore cut off part-way is also cleared up on this path, which
    // RestoreKilledDuringItsSwapLeavesOneWholeVault depends on.
    bool signIn(const QString &password)
    {
        bool ok = false;
        manager.startManagerWithDiskPath(drive.path(), [&](const QVDiskResultObjct &r) { ok = r.isSuccess(); });
        if (ok)
            manager.loginWithPassword(password, [&](const QVDiskResultObjct &r) { ok = r.isSuccess(); });
        return ok;
    }

    // Signs in again from scratch, as the program does after a restore.
    bool signInAgain(const QString &password)
    {
        manager.logOutComplate({});
        return signIn(password);
    }

    QString vault() const { return drive.filePath(QStringLiteral(".Quorvault")); }
    QString documentsRoot() const { return home.path(QStringLiteral("Documents/Quorvel/Backup")); }

    Result backUp(const QVDiskFileManager::QVBackupProgressBlock &progress = {})
    {
        Result result;
        manager.backUpDiskDataProgressBlock(progress, result.block());
        return result;
    }

    QStringList backupNames(const QString &root) const
    {
        // Sorted by name, which for dated names is also oldest first. Hidden folders are left out,
        // so a test that must rule out leftovers under a dot name lists the folder itself with
        // QDir::Hidden. A root that does not exist gives an empty list.
        return QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    }

    // The one backup made so far.
    QString onlyBackup()
    {
        const QStringList names = backupNames(documentsRoot());
        // EXPECT rather than ASSERT, because ASSERT needs a function that returns void. With no
        // backup the caller gets a null string, with several the first by name.
        EXPECT_EQ(names.size(), 1) << names.join(QLatin1Char(',')).toStdString();
        return names.isEmpty() ? QString() : documentsRoot() + QLatin1Char('/') + names.first();
    }

    Result restore(const QString &path, const QVDiskFileManager::QVBackupProgressBlock &progress = {})
    {
        Result result;
        manager.RestoreDiskDataWithSelectedPath(path, progress, result.block());
        return result;
    }

    // Nothing of a restore is left beside the vault folder.
    void expectDriveHoldsOnlyTheVault()
    {
        // QDir::Hidden is needed to see the vault folder at all, as its name starts with a dot. It
        // also brings out working folders such as .Quorvault.restoring or .Quorvault.old.
        EXPECT_EQ(QDir(drive.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral(".Quorvault")});
    }
};

TEST_F(BackupTest, BackupIsAByteExactCopyUnderTheChosenLocation)
{
    // Pairs each location number with the folder it selects, relative to the home. The two roots
    // are separate, so each pass expects exactly one backup in its own root.
    struct Row {
        int location;
        const char *root;
    } rows[] = {{0, "Documents/Quorvel/Backup"}, {1, ".local/share/Quorvel/Backup"}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.root);
        ASSERT_TRUE(manager.setCurrentBackupLocation(row.location));
        // Taken before the backup, so the comparison below would also show a copy that differs
        // because the backup run changed the vault first.
        const QMap<QString, QByteArray> before = folderSnapshot(vault());
        quint64 total = 0, lastDone = 0;
        int reports = 0;
        const Result r = backUp([&](quint64 t, quint64 d) {
            total = t;
            lastDone = d;
            ++reports;
        });
        EXPECT_TRUE(r.called && r.success);
        EXPECT_EQ(r.failure, QString());
        EXPECT_EQ(r.message, QString());

        const QStringList names = backupNames(home.path(QString::fromLatin1(row.root)));
        ASSERT_EQ(names.size(), 1);
        // The folder name is the date of the backup. It must parse back into a date, because a
        // folder with another kind of name is not treated as a backup, as the "old" folder in
        // AutomaticDeletionKeepsTheNewestDatedBackups shows.
        EXPECT_TRUE(QVTool::shareTool().stringToDate(names.first()).isValid()) << names.first().toStdString();
        const QString backup = home.path(QString::fromLatin1(row.root)) + QLatin1Char('/') + names.first();
        const QMap<QString, QByteArray> copied = folderSnapshot(backup);
        EXPECT_EQ(copied, before);
        EXPECT_TRUE(copied.contains(QStringLiteral(".note")));
        // Matches a file inside a folder named by two hex digits, such as "3f/". Without this
        // check, equal snapshots could mean that only the top-level files were compared.
        const QRegularExpression objectFolder(QStringLiteral("^[0-9a-f]{2}/"));
        EXPECT_TRUE(std::any_of(copied.keyBegin(), copied.keyEnd(),
                                [&](const QString &k) { return objectFolder.match(k).hasMatch(); }));

        // The expected total is the sum of the file contents alone. Folders add nothing here,
        // unlike in folderSize() below.
        quint64 bytes = 0;
        for (const QByteArray &b : before)
            bytes += quint64(b.size());
        EXPECT_EQ(total, bytes);
        EXPECT_EQ(lastDone, bytes);
        EXPECT_GE(reports, 3);  // the start, then at least one per chunk with data

        // The list reads the current location's root.
        const QList<std::shared_ptr<QVFileWrapper>> listed = manager.allBackUpFolders();
        ASSERT_EQ(listed.size(), 1);
        EXPECT_EQ(listed.first()->fileName(), names.first());
        // Folder entries count too, as the size of any folder.
        EXPECT_EQ(listed.first()->folderSize(), quint64(QVTool::folderSizeAtPath(backup)));
        EXPECT_GE(listed.first()->folderSize(), bytes);
    }
}

// Backups are named to the second, so a second one within that second would land on the first
// one's folder. It has to be refused without touching that folder.
TEST_F(BackupTest, SecondBackupInTheSameSecondIsRefused)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        QDir(documentsRoot()).removeRecursively();
        // The date text is read before the first backup and again after the second. If both
        // readings agree, both backups ran within one second. If they read 10:00:00 and 10:00:01,
        // the attempt proves nothing and is repeated on an emptied root.
        const QString before = QVTool::shareTool().currentDate();
        const Result first = backUp();
        int reports = 0;
        const Result second = backUp([&](quint64, quint64) { ++reports; });
        if (QVTool::shareTool().currentDate() != before)
            continue;  // crossed a second boundary: try again
        EXPECT_TRUE(first.success);
        EXPECT_FALSE(second.success);
        EXPECT_EQ(second.failure, text("String_66"));
        EXPECT_EQ(second.message, QString());
        // The refusal comes before the first progress report, so no copying has begun.
        EXPECT_EQ(reports, 0);
        EXPECT_EQ(backupNames(documentsRoot()).size(), 1);
        EXPECT_EQ(folderSnapshot(onlyBackup()), folderSnapshot(vault()));
        return;
    }
    FAIL() << "every attempt crossed a second boundary";
}

TEST_F(BackupTest, AutomaticDeletionKeepsTheNewestDatedBackups)
{
    const QStringList old = {QStringLiteral("2020-01-01 10:00:00"), QStringLiteral("2020-01-02 10:00:00"),
                             QStringLiteral("2020-01-03 10:00:00"), QStringLiteral("2020-01-04 10:00:00"),
                             QStringLiteral("2020-01-05 10:00:00"), QStringLiteral("2020-01-06 10:00:00")};
    // With a maximum of 5, the six old dates and the new backup make seven, so the two oldest go.
    // With the setting off, all seven stay.
    struct Row {
        bool on;
        int removed;  // the oldest ones
    } rows[] = {{true, 2}, {false, 0}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.on);
        QDir(documentsRoot()).removeRecursively();
        // These folders are empty, so for pruning and for the list it is the dated name that
        // counts. "old" has no date and must be neither counted nor deleted.
        for (const QString &name : old + QStringList{QStringLiteral("old")})
            ASSERT_TRUE(QDir().mkpath(documentsRoot() + QLatin1Char('/') + name));
        ASSERT_TRUE(manager.setBackupSetting(row.on));
        ASSERT_TRUE(manager.setMaxBackupFileNum(QStringLiteral("5")));
        ASSERT_TRUE(backUp().success);

        const QStringList names = backupNames(documentsRoot());
        EXPECT_TRUE(names.contains(QStringLiteral("old")));
        // With removed at 2, indexes 0 and 1 must be gone and 2 to 5 still there.
        for (int i = 0; i < old.size(); ++i)
            EXPECT_EQ(names.contains(old.at(i)), i >= row.removed) << old.at(i).toStdString();
        // "old", six dates and the new backup, less those pruned: 1 + 6 + 1 - 2 = 6 with the
        // setting on, 8 with it off.
        EXPECT_EQ(names.size(), 1 + old.size() + 1 - row.removed);
        // "old" is no backup: the list leaves it out.
        EXPECT_EQ(manager.allBackUpFolders().size(), old.size() + 1 - row.removed);
    }
}

// Documents on a small disk that holds the old backup but not the new one:
// the failed backup leaves nothing, prunes nothing, and the list offers
// only what can be restored.
TEST_F(BackupTest, BackupThatRunsOutOfRoomLeavesTheOldBackups)
{
    // Mounted before the first backup, so that the backup root is created on the small disk and
    // not underneath it.
    SmallTmpfs documents(home.path(QStringLiteral("Documents")), "2m");
    if (!documents.mounted())
        GTEST_SKIP() << "cannot mount a small tmpfs over Documents (" << documents.error.toStdString()
                     << "; needs root): a backup that runs out of room is not tested here";
    ASSERT_TRUE(backUp().success);
    const QString old = documentsRoot() + QStringLiteral("/2020-01-01 10:00:00");
    // The early date frees the name of the current second, so the next backup fails for lack of
    // room and not because its name is taken. It also makes this backup the first candidate for
    // pruning.
    ASSERT_TRUE(QDir().rename(onlyBackup(), old));
    const QMap<QString, QByteArray> saved = folderSnapshot(old);
    // With a maximum of 1, a finished backup would push the old one out. That the old one survives
    // shows that pruning waits for success.
    ASSERT_TRUE(manager.setMaxBackupFileNum(QStringLiteral("1")));
    // 3 MiB of data that does not compress cannot fit on a 2 MiB disk, whatever the first backup
    // left free.
    writeVaultFile(QStringLiteral("/big.bin"), randomBytes(3 * 1024 * 1024), 3 * 1024 * 1024);

    quint64 done = 0;
    const Result failed = backUp([&](quint64, quint64 d) { done = d; });
    EXPECT_FALSE(failed.success);
    EXPECT_EQ(failed.failure, text("String_81"));
    EXPECT_GT(done, 0u);  // it failed half-way, not at the start
    EXPECT_EQ(QDir(documentsRoot()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("2020-01-01 10:00:00")});
    const QList<std::shared_ptr<QVFileWrapper>> listed = manager.allBackUpFolders();
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(folderSnapshot(listed.first()->filePath()), saved);

    // The newest backup offered restores a vault that signs in and reads.
    const Result restored = restore(listed.first()->filePath());
    EXPECT_TRUE(restored.success);
    ASSERT_TRUE(signInAgain(QStringLiteral("secret1")));
    EXPECT_EQ(readVaultFile("/big.bin"), "<missing>");
    EXPECT_EQ(readVaultFile("/b.bin"), "bee");
}

// A backup in progress is not listed; a folder that is no whole vault is
// not restored over the drive's vault.
TEST_F(BackupTest, IncompleteFoldersAreNeitherListedNorRestored)
{
    // -1 means that no report with copied bytes has arrived yet. The first such report stores the
    // length of the list, so the 0 expected below proves both that the list was read in mid-copy
    // and that it was empty.
    qsizetype listedWhileCopying = -1;
    ASSERT_TRUE(backUp([&](quint64, quint64 done) {
                    if (done > 0 && listedWhileCopying < 0)
                        listedWhileCopying = manager.allBackUpFolders().size();
                }).success);
    EXPECT_EQ(listedWhileCopying, 0);
    const QString backup = onlyBackup();
    const QMap<QString, QByteArray> current = folderSnapshot(vault());
    for (const char *missing : {"index", "config"}) {
        SCOPED_TRACE(missing);
        // Each pass damages a copy of its own and leaves the real backup whole for the next pass.
        const QString broken = home.path(QStringLiteral("broken-%1").arg(QLatin1String(missing)));
        Result copied;
        manager.copyComputerFolderFile(backup, broken, {}, copied.block());
        ASSERT_TRUE(copied.success);
        ASSERT_TRUE(QFile::remove(broken + QLatin1Char('/') + QLatin1String(missing)));
        const Result r = restore(broken);
        EXPECT_FALSE(r.success);
        EXPECT_EQ(r.failure, text("String_81"));
        EXPECT_EQ(folderSnapshot(vault()), current);
        expectDriveHoldsOnlyTheVault();
    }
}

// A stored maximum below 1 (a damaged or hand-edited value) prunes nothing.
TEST_F(BackupTest, MaximumBelowOneKeepsEveryBackup)
{
    const QStringList old = {QStringLiteral("2020-01-01 10:00:00"), QStringLiteral("2020-01-02 10:00:00")};
    // The setter accepts all three values, so it is the pruning step that has to cope with them.
    // Each pass must end with the two old backups and the new one.
    for (const char *maximum : {"none", "0", "-2"}) {
        SCOPED_TRACE(maximum);
        QDir(documentsRoot()).removeRecursively();
        for (const QString &name : old)
            ASSERT_TRUE(QDir().mkpath(documentsRoot() + QLatin1Char('/') + name));
        ASSERT_TRUE(manager.setMaxBackupFileNum(QString::fromLatin1(maximum)));
        ASSERT_TRUE(backUp().success);
        EXPECT_EQ(manager.allBackUpFolders().size(), old.size() + 1);
        for (const QString &name : old)
            EXPECT_TRUE(backupNames(documentsRoot()).contains(name)) << name.toStdString();
    }
}

// A cancel is the user's choice, not an error: success is true, the failure text is empty and the
// message says what happened.
TEST_F(BackupTest, CancelledBackupRemovesItsFolderAndReportsSuccess)
{
    const Result r = backUp([&](quint64, quint64 done) {
        // Waits for copied bytes, so the cancel arrives when there is already a partial folder to
        // remove. The start report, with done at 0, is let through.
        if (done > 0)
            manager.cancelBackup();
    });
    EXPECT_TRUE(r.success);
    EXPECT_EQ(r.failure, QString());
    EXPECT_EQ(r.message, text("String_65"));
    EXPECT_EQ(backupNames(documentsRoot()), QStringList());
    EXPECT_TRUE(manager.allBackUpFolders().isEmpty());

    // The flag went down when that backup ended.
    EXPECT_TRUE(backUp().success);
    EXPECT_EQ(folderSnapshot(onlyBackup()), folderSnapshot(vault()));
}

// The command lowers the flag before it offers its cancel: a cancel pressed
// before the copy starts stops the backup all the same.
TEST_F(BackupTest, CancelPressedBeforeTheCopyStartsCounts)
{
    manager.lowerBackupCancel();
    manager.cancelBackup();
    // backUp must not lower the flag when it starts, or the cancel above would be lost. It lowers
    // it when it ends, which is why the next backup runs to completion without another
    // lowerBackupCancel.
    const Result r = backUp();
    EXPECT_TRUE(r.success);
    EXPECT_EQ(r.message, text("String_65"));
    EXPECT_TRUE(manager.allBackUpFolders().isEmpty());
    EXPECT_TRUE(backUp().success);
    EXPECT_EQ(manager.allBackUpFolders().size(), 1);
}

TEST_F(BackupTest, BackupWithoutAVaultFolderFails)
{
    ASSERT_TRUE(manager.formatDisk());
    const Result r = backUp();
    EXPECT_FALSE(r.success);
    EXPECT_EQ(r.failure, QStringLiteral("未发现保管库"));
    // The check for the vault comes before any folder is made, so a failed attempt leaves no empty
    // backup root behind.
    EXPECT_FALSE(QFileInfo::exists(documentsRoot()));
}

TEST_F(BackupTest, CopyRoutineRefusesAMissingSourceAndAnExistingTarget)
{
    const QString target = home.path(QStringLiteral("copy"));
    Result r;
    manager.copyComputerFolderFile(home.path(QStringLiteral("missing")), target, {}, r.block());
    EXPECT_TRUE(r.called);
    EXPECT_FALSE(r.success);
    // A missing source fails without a text of its own. An existing target gives the same text as
    // a second backup within one second.
    EXPECT_EQ(r.failure, QString());
    EXPECT_FALSE(QFileInfo::exists(target));

    // An empty folder is enough for a refusal: the routine does not merge into a target that
    // exists. Callers must therefore remove the target first.
    ASSERT_TRUE(QDir().mkpath(target));
    manager.copyComputerFolderFile(vault(), target, {}, r.block());
    EXPECT_FALSE(r.success);
    EXPECT_EQ(r.failure, text("String_66"));
    EXPECT_TRUE(QDir(target).isEmpty());
}

TEST_F(BackupTest, CopyFallsBackToTheBufferWhereTheKernelCopyIsRefused)
{
    // A file of three slices, an empty one and a small one in a sub-folder.
    const QString source = home.path(QStringLiteral("source"));
    ASSERT_TRUE(QDir().mkpath(source + QStringLiteral("/sub")));
    // The extra 5 bytes keep the length off a whole number of mebibytes, so the last slice is a
    // partial one. The empty file must be created in the target although there is nothing to copy.
    for (const auto &[name, bytes] : {std::pair{"big.bin", randomBytes(7 * 1024 * 1024 + 5)},
                                      std::pair{"empty", QByteArray()}, std::pair{"sub/small", QByteArray("small")}}) {
        QFile file(source + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    const QMap<QString, QByteArray> expected = folderSnapshot(source);

    // The kernel moves the first slice of each file, then the file system
    // refuses (or fails): the rest must follow from the same offsets.
    struct Row {
        // The first four errors mean that this kind of copy is not available for these files, so
        // reading and writing can take over. EIO is a real read or write failure, and falling back
        // would hide it.
        int error;
        bool copies;
    } rows[] = {{EXDEV, true}, {EINVAL, true}, {ENOSYS, true}, {EOPNOTSUPP, true}, {EIO, false}};
    for (const Row &row : rows) {
        SCOPED_TRACE(std::strerror(row.error));
        QMap<int, int> calls;  // per source descriptor
        QVFileCopy::setKernelCopyForTesting([&](int in, int out, size_t length) -> ssize_t {
            if (calls[in]++ == 0)
                return ::copy_file_range(in, nullptr, out, nullptr, length, 0);
            errno = row.error;
            return -1;
        });
        // The error number keeps the targets apart, for example copy-18 for EXDEV on Linux. A
        // shared name would be refused from the second row on, because the target exists.
        const QString target = home.path(QStringLiteral("copy-%1").arg(row.error));
        quint64 total = 0, done = 0;
        Result r;
        manager.copyComputerFolderFile(source, target, [&](quint64 t, quint64 d) { total = t, done = d; }, r.block());
        // Removed before anything is checked: the hook holds a reference to calls, which ends with
        // this pass, and later copies must use the real call again.
        QVFileCopy::setKernelCopyForTesting({});
        EXPECT_EQ(r.success, row.copies);
        if (row.copies) {
            EXPECT_EQ(folderSnapshot(target), expected);
            // Bytes moved by the kernel and bytes moved through the buffer must each be counted
            // once, or the progress would end off the total.
            EXPECT_EQ(done, total);
        } else {
            EXPECT_EQ(r.failure, text("String_81"));
        }
    }
}

TEST_F(BackupTest, FinishedRestoreMakesTheBackupTheDrivesVault)
{
    ASSERT_TRUE(backUp().success);
    const QString backup = onlyBackup();
    const QMap<QString, QByteArray> saved = folderSnapshot(backup);
    bool changed = false;
    // Changing the password after the backup makes the two vaults tell themselves apart at login:
    // secret1 opens the restored one, secret2 the one it replaced.
    manager.changePasswordWithOld(QStringLiteral("secret1"), QStringLiteral("secret2"), QString(),
                                  [&](const QVDiskResultObjct &r) { changed = r.isSuccess(); });
    ASSERT_TRUE(changed);
    writeVaultFile(QStringLiteral("/later.txt"), QByteArray("later"), 5);

    quint64 total = 0, done = 0;
    const Result r = restore(backup, [&](quint64 t, quint64 d) {
        total = t;
        done = d;
    });
    EXPECT_TRUE(r.success);
    EXPECT_EQ(r.failure, QString());
    EXPECT_EQ(r.message, QString());
    EXPECT_GT(total, 0u);
    EXPECT_EQ(done, total);
    // Compared before signing in again, so that the files are seen just as the restore left them.
    EXPECT_EQ(folderSnapshot(vault()), saved);
    EXPECT_EQ(folderSnapshot(backup), saved);  // the backup stays
    expectDriveHoldsOnlyTheVault();

    // The password that must fail is tried first. The login that succeeds comes last and leaves
    // the session that the two reads below need.
    EXPECT_FALSE(signInAgain(QStringLiteral("secret2")));
    EXPECT_TRUE(signInAgain(QStringLiteral("secret1")));
    EXPECT_EQ(readVaultFile("/later.txt"), "<missing>");
    EXPECT_EQ(readVaultFile("/b.bin"), "bee");
}

TEST_F(BackupTest, RestoreThatDoesNotFinishLeavesTheOldVault)
{
    ASSERT_TRUE(backUp().success);
    const QString backup = onlyBackup();
    // The vault moves on after its backup, so the old vault differs from it.
    writeVaultFile(QStringLiteral("/later.txt"), QByteArray("later"), 5);
    const QMap<QString, QByteArray> current = folderSnapshot(vault());
    // If the vault and the backup were equal, an untouched vault could not be told from a finished
    // restore, and the rows below would prove nothing.
    ASSERT_NE(current, folderSnapshot(backup));

    // Half-way through: cancel, or a read error in every file still to come
    // (the file being copied stays open on its old contents).
    const auto cancel = [&](quint64, quint64 done) {
        if (done > 0)
            manager.cancelBackup();
    };
    bool broken = false;
    const auto breakBackup = [&](quint64, quint64 done) {
        if (done == 0 || broken)
            return;
        // Set before the files are replaced, so that later reports do not repeat it. The check at
        // the end of the test uses the same flag to show that the damage was really done.
        broken = true;
        QDirIterator it(backup, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile::remove(path);
            QFile::link(QStringLiteral("/proc/self/mem"), path);  // opens, then fails to read
        }
    };
    // The order matters: "read error" ruins the backup itself, so it has to be the last row. An
    // empty progress function marks the row whose backup path does not exist.
    struct Row {
        const char *name;
        std::function<void(quint64, quint64)> progress;
        bool success;
        QString failure, message;
    } rows[] = {
        {"missing backup", {}, false, QString(), QString()},
        {"cancelled", cancel, true, QString(), text("String_65")},
        {"read error", breakBackup, false, text("String_81"), QString()},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QString from = row.progress ? backup : backup + QStringLiteral("-gone");
        const Result r = restore(from, row.progress);
        EXPECT_TRUE(r.called);
        EXPECT_EQ(r.success, row.success);
        EXPECT_EQ(r.failure, row.failure);
        EXPECT_EQ(r.message, row.message);
        // One snapshot serves all the rows, and each row signs in again before the next.
        // Attaching, signing in and opening a file must therefore leave the vault's files
        // unchanged byte for byte.
        EXPECT_EQ(folderSnapshot(vault()), current);
        expectDriveHoldsOnlyTheVault();
        EXPECT_TRUE(signInAgain(QStringLiteral("secret1")));
        // This file was stored after the backup, so finding it shows that the session is on the
        // old vault.
        const fs_handle h = fs_open("/later.txt", FS_OPEN_READ, 0);
        EXPECT_GE(h, 0);
        fs_close(h);
    }
    EXPECT_TRUE(broken);
}

// A restore killed at each step of its swap (a crash, a pulled plug), in a
// process of its own: attaching the drive again leaves exactly one whole
// vault, the old one before the swap began, the restored one after.
TEST_F(BackupTest, RestoreKilledDuringItsSwapLeavesOneWholeVault)
{
    ASSERT_TRUE(backUp().success);
    const QString backup = onlyBackup();
    writeVaultFile(QStringLiteral("/later.txt"), QByteArray("later"), 5);
    // Each row changes the drive's vault, so a copy under the home serves as the starting point
    // for all of them.
    const QString kept = home.path(QStringLiteral("vault-as-it-was"));
    Result copied;
    manager.copyComputerFolderFile(vault(), kept, {}, copied.block());
    ASSERT_TRUE(copied.success);
    const QMap<QString, QByteArray> before = folderSnapshot(kept), restored = folderSnapshot(backup);

    // Builds a test on the end of a path. The end matters: "/.Quorvault" must not also match
    // "/.Quorvault.restore". The lambda keeps only the pointer, which is fine for string literals.
    const auto endsWith = [](const char *end) { return [end](const QByteArray &p) { return p.endsWith(end); }; };
    // The rows follow the swap: .Quorvault.restoring is renamed to .Quorvault.restore, the vault
    // goes aside to .Quorvault.old, .Quorvault.restore takes its place, and the old folder is
    // removed. Until the vault has gone aside, attaching keeps the old vault and drops the copy.
    // After that, the restored one wins.
    struct Row {
        const char *name;
        KillAtCall call;
        std::function<bool(const QByteArray &)> at;
        bool takesBackup;
    } rows[] = {
        {"before the copy is marked complete", KillAtCall::Rename, endsWith("/.Quorvault.restoring"), false},
        {"before the vault goes aside", KillAtCall::Rename, endsWith("/.Quorvault"), false},
        {"between the two renames", KillAtCall::Rename, endsWith("/.Quorvault.restore"), true},
        {"while the old vault is removed", KillAtCall::Remove,
         [](const QByteArray &p) { return p.contains("/.Quorvault.old/"); }, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // This process must let go of the vault before its folder is deleted. The folder has to be
        // gone before the copy, which refuses an existing target.
        manager.logOutComplate({});
        ASSERT_TRUE(QDir(vault()).removeRecursively());
        manager.copyComputerFolderFile(kept, vault(), {}, copied.block());
        ASSERT_TRUE(copied.success);

        const ChildRun run = ChildProcessKiller::run(QStringLiteral(QUORVAULT_RESTORE_CHILD),
                                                     {drive.path(), backup}, row.call, row.at);
        if (run.outcome == ChildRun::Untraceable)
            GTEST_SKIP() << "cannot trace a child process here (exit " << run.exitCode
                         << "): a restore killed part-way is not tested";
        // Had the chosen call never been reached, the child would have ended by itself. Killed
        // therefore proves that the restore was stopped at the step the row names.
        EXPECT_EQ(run.outcome, ChildRun::Killed) << "exit " << run.exitCode;

        // Attaching here does the repair, so the folder is inspected only afterwards.
        ASSERT_TRUE(signIn(QStringLiteral("secret1")));
        expectDriveHoldsOnlyTheVault();
        const QMap<QString, QByteArray> expected = row.takesBackup ? restored : before;
        const QMap<QString, QByteArray> now = folderSnapshot(vault());
        // These are the two files without which a folder is refused as a vault. The reads below
        // then show that the stored files belong to the same vault.
        for (const char *file : {"index", "config"})
            EXPECT_EQ(now.value(QLatin1String(file)), expected.value(QLatin1String(file))) << file;
        EXPECT_EQ(readVaultFile("/later.txt"), row.takesBackup ? QByteArray("<missing>") : QByteArray("later"));
        EXPECT_EQ(readVaultFile("/b.bin"), "bee");
    }
}

TEST_F(BackupTest, OpeningAVaultFileDecodesItIntoTheCache)
{
    // Ten bytes stored under a declared size of 1000: decoding runs out of data before the
    // promised length, which has to count as a failure and not as a short file.
    writeVaultFile(QStringLiteral("/docs/short.txt"), QByteArray("only ten b"), 1000);
    struct Row {
        const char *name;
        quint64 size;
        bool opens;
    } rows[] = {{"a.txt", 5 * 1024 * 1024, true}, {"short.txt", 1000, false}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        auto node = QVProtectFileWrapper::create();
        node->setParentFolderPath(QStringLiteral("/docs"));
        node->setFileName(QString::fromLatin1(row.name));
        node->setFileSize(row.size);
        const QString openedAt = QVTool::shareTool().currentDate();
        const QString path = manager.cacheFileToComputer(node);
        if (!row.opens) {
            EXPECT_TRUE(path.isNull());
            // Nothing a program could take for the file, not even a part of it.
            for (QDirIterator it(QVDiskFileManager::cacheFolderPath(), QDir::Files | QDir::Hidden,
                                 QDirIterator::Subdirectories);
                 it.hasNext();)
                if (const QString left = it.next(); !left.endsWith(QLatin1String("/a.txt")))
                    ADD_FAILURE() << "left in the cache: " << left.toStdString();
            continue;
        }
        // The path must be the cache folder, one folder named by 32 hex digits, then the file's
        // own name. The fixed parts are escaped because a dot in them would otherwise match any
        // character.
        const QRegularExpression where(QRegularExpression::anchoredPattern(
            QRegularExpression::escape(home.path(QStringLiteral(".local/share/Quorvel/cacheFolder/")))
            + QStringLiteral("[0-9a-f]{32}/") + QRegularExpression::escape(QString::fromLatin1(row.name))));
        EXPECT_TRUE(where.match(path).hasMatch()) << path.toStdString();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray(5 * 1024 * 1024, 'a'));
        // Opened again within the same second: the copy is replaced. (A loaded
        // machine can reach the next second first; the copy then has a folder
        // of its own, which is right too.)
        const QString again = manager.cacheFileToComputer(node);
        // openedAt was read before the first opening, so an unchanged date means that both
        // openings fell in the same second and must share a folder.
        if (QVTool::shareTool().currentDate() == openedAt)
            EXPECT_EQ(again, path);
        else
            EXPECT_TRUE(where.match(again).hasMatch()) << again.toStdString();
    }

    // A missing file and a name that would leave the cache folder give nothing.
    auto missing = QVProtectFileWrapper::create();
    missing->setParentFolderPath(QStringLiteral("/docs"));
    missing->setFileName(QStringLiteral("none.txt"));
    EXPECT_TRUE(manager.cacheFileToComputer(missing).isNull());
    // Joined to a folder path, this name would mean the folder above.
    missing->setFileName(QStringLiteral(".."));
    EXPECT_TRUE(manager.cacheFileToComputer(missing).isNull());
}

TEST_F(BackupTest, CleaningTheCacheRemovesItInTheBackground)
{
    const QString cache = QVDiskFileManager::cacheFolderPath();
    EXPECT_EQ(cache, home.path(QStringLiteral(".local/share/Quorvel/cacheFolder")));
    ASSERT_TRUE(QDir().mkpath(cache + QStringLiteral("/abc")));
    QFile file(cache + QStringLiteral("/abc/x"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The removal may still be running when this call returns, so the loop below looks every 5 ms
    // for up to 10 seconds. The check after it decides the result, whether the folder went or time
    // ran out.
    manager.cleanCacheFiles();
    QElapsedTimer timer;
    timer.start();
    while (QFileInfo::exists(cache) && timer.elapsed() < 10000)
        QThread::msleep(5);
    EXPECT_FALSE(QFileInfo::exists(cache));
    // The data folder above the cache also holds the backups of location 1, so the cleaning must
    // not reach that far.
    EXPECT_TRUE(QFileInfo::exists(home.path(QStringLiteral(".local/share/Quorvel"))));
}

} // namespace
