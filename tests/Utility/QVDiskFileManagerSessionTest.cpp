/*
 * Drives the process-wide vault manager through attaching, account creation, sign-in, password
 * changes, settings, formatting and log-out, with a temporary folder in the role of the drive. The
 * fixture's wrappers turn each completion callback into a plain Outcome and expect it to have run
 * exactly once by the time the manager's call returns, so the tests read as straight-line code.
 * The manager outlives the single test, which is why the fixture logs out both before and after
 * each one. In the failures expected here, an area ending in +1 is a check made by the manager
 * itself and one ending in +0 is a refusal by the store.
 */
#include "QVDiskFileManager.h"
#include "QVDiskResultObjct.h"
#include "QVDiskTool.h"
#include "QVTool.h"
#include "QVVolumeMonitor.h"
#include "fs/syscall_fault.h"
#include "localized_text.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <optional>
#include <thread>

namespace {

// What one completion callback delivered; the callback must run exactly once.
struct Outcome
{
    bool success = false;
    // The codes expected in these tests run from -1 upwards, so -100 shows that an entry was
    // missing and cannot pass for the 0 of a success.
    int successCode = -100;
    QString area;
    int code = -100;
    QString tips;
    int calls = 0;
};

// The returned block keeps a reference to the Outcome, not a copy, so the Outcome must outlive
// every call of the block. The wrappers below meet this only because the manager answers before
// its call returns.
QVDiskFileManager::QVDiskComplateBlock recordInto(Outcome &out)
{
    return [&out](const QVDiskResultObjct &r) {
        ++out.calls;
        out.success = r.isSuccess();
        out.successCode = r.successDic().value(DiskSuccessCodeKey, -100).toInt();
        out.area = r.errorDic().value(DiskErrorEareKey).toString();
        out.code = r.errorDic().value(DiskErrorCodeKey, -100).toInt();
        out.tips = r.errorDic().value(DiskErrorTipsKey).toString();
    };
}

class SessionTest : public ::testing::Test
{
protected:
    // One instance serves all tests in the process: whatever a test leaves attached, signed in or
    // hooked up would be met by the next one.
    QVDiskFileManager &manager = QVDiskFileManager::shareDiskFileManager();
    QTemporaryDir drive;

    void SetUp() override
    {
        ASSERT_TRUE(drive.isValid());
        // Clears whatever the manager still had attached; with nothing attached this succeeds as
        // well.
        logOut();
    }
    void TearDown() override
    {
        logOut();
        // A test may install an action that captures its own locals by reference. The manager
        // lives longer than they do, so the action is replaced before a later removal event could
        // call it.
        manager.setQuitAction([] {});
    }

    // The count check catches both an answer that never came and one that came twice. Either is a
    // non-fatal failure, so the caller still receives the Outcome, with its defaults if nothing
    // was delivered.
    Outcome attach(const QString &path)
    {
        Outcome o;
        manager.startManagerWithDiskPath(path, recordInto(o));
        EXPECT_EQ(o.calls, 1);
        return o;
    }
    Outcome create(const QString &password, const QString &tip)
    {
        Outcome o;
        manager.createAccountWithPassword(password, tip, recordInto(o));
        EXPECT_EQ(o.calls, 1);
        return o;
    }
    Outcome login(const QString &password)
    {
        Outcome o;
        manager.loginWithPassword(password, recordInto(o));
        EXPECT_EQ(o.calls, 1);
        return o;
    }
    Outcome change(const QString &oldPassword, const QString &newPassword, const QString &hint)
    {
        Outcome o;
        manager.changePasswordWithOld(oldPassword, newPassword, hint, recordInto(o));
        EXPECT_EQ(o.calls, 1);
        return o;
    }
    Outcome logOut()
    {
        Outcome o;
        manager.logOutComplate(recordInto(o));
        EXPECT_EQ(o.calls, 1);
        return o;
    }
    // A drive holding a vault, signed out and detached.
    void makeVault(const QString &password, const QString &hint)
    {
        // Code 0 also shows that the drive held no vault beforehand. A fatal failure in this
        // helper ends only the helper; the calling test carries on.
        ASSERT_EQ(attach(drive.path()).successCode, 0);
        ASSERT_TRUE(create(password, hint).success);
        logOut();
    }
    // Lets a test look at or alter the vault's files, or lock its folder, without going through
    // the manager.
    QString vaultFolder() const { return drive.filePath(QStringLiteral(".Quorvault")); }
};

// Compares tips with the exact text, so callers must build the expected string under the language
// that was active when the call failed.
void expectFailure(const Outcome &o, const char *area, int code, const QString &tips)
{
    EXPECT_FALSE(o.success) << area;
    EXPECT_EQ(o.area, QString::fromLatin1(area));
    EXPECT_EQ(o.code, code) << area;
    EXPECT_EQ(o.tips, tips) << area;
}

} // namespace

TEST_F(SessionTest, AttachAnswersWhetherTheVaultExists)
{
    // An empty path is turned down before anything is attached, so the attach that follows starts
    // from a clean state.
    expectFailure(attach(QString()), "1+1", 1, text("String_103"));
    EXPECT_FALSE(manager.mountSucess());

    Outcome first = attach(drive.path());
    EXPECT_TRUE(first.success);
    EXPECT_EQ(first.successCode, 0); // no vault yet
    EXPECT_TRUE(manager.mountSucess());
    EXPECT_FALSE(manager.isLogin());
    EXPECT_EQ(manager.currentDiskPath(), drive.path());

    // Attached already: the store refuses, the drive stays.
    QTemporaryDir other;
    expectFailure(attach(other.path()), "1+0", -1, QStringLiteral("fs_mount---1"));
    EXPECT_EQ(manager.currentDiskPath(), drive.path());
    EXPECT_TRUE(manager.mountSucess());

    ASSERT_TRUE(create(QStringLiteral("abc123"), QString()).success);
    logOut();
    // Same folder, different answer: the first attach reported 0, and after creating the account
    // and logging out it reports 1. The success code is thus how a caller chooses between creating
    // an account and signing in.
    Outcome again = attach(drive.path());
    EXPECT_TRUE(again.success);
    EXPECT_EQ(again.successCode, 1); // the vault is there now
}

// A second copy of the program on the drive (another process holds the
// vault's claim) is refused in words, in either language; the dictionary
// keeps the store's code.
TEST_F(SessionTest, SecondCopyOfTheProgramIsRefusedInWords)
{
    makeVault(QStringLiteral("abc123"), QString());
    // A flock belongs to the open file description, not to the process. This separate open
    // therefore conflicts with the manager's own claim just as one from another process would.
    const int other = ::open(QFile::encodeName(vaultFolder()).constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(other, 0);
    // LOCK_NB makes the test fail at once, instead of hanging, if the log-out in makeVault had
    // left the folder locked.
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    // The language is shared by the whole process. The checks in the loop are non-fatal, so the
    // line that restores it is reached even when one of them fails.
    const QString language = QVTool::shareTool().languageName();
    for (const char *lang : {"en", "zh-Hans"}) {
        QVTool::shareTool().setLanguageName(QString::fromLatin1(lang));
        const Outcome refused = attach(drive.path());
        // The expected text is looked up after the switch, so each round compares in its own
        // language.
        expectFailure(refused, "1+0", -1, text("String_195"));
        EXPECT_FALSE(refused.tips.isEmpty()) << lang;
        EXPECT_FALSE(refused.tips.contains(QLatin1String("fs_mount"))) << lang;
        EXPECT_FALSE(manager.mountSucess());
    }
    QVTool::shareTool().setLanguageName(language);
    ::close(other);
    // Closing the descriptor drops the lock. The attach now works, which also shows that the two
    // refused attempts left no claim of their own behind.
    EXPECT_EQ(attach(drive.path()).successCode, 1);
}

TEST_F(SessionTest, AccountOperationsCheckInOrderBeforeTheStore)
{
    // Detached: every account operation fails its first check.
    expectFailure(create(QStringLiteral("abc123"), QString()), "2+1", 1, text("String_104"));
    // The digit before the plus names the operation: 2 for creating, 3 for signing in, 4 for
    // changing the password. Code 1 after +1 means that no drive is attached, and it is reported
    // ahead of any complaint about the arguments.
    expectFailure(login(QStringLiteral("abc123")), "3+1", 1, text("String_104"));
    expectFailure(change(QStringLiteral("a"), QStringLiteral("b"), QString()), "4+1", 1, text("String_104"));

    ASSERT_TRUE(attach(drive.path()).success);
    expectFailure(create(QString(), QStringLiteral("hint")), "2+1", 2, text("String_105"));
    // The empty password was caught before the store wrote anything, so the drive still counts as
    // having no vault.
    EXPECT_FALSE(QFile::exists(vaultFolder() + QStringLiteral("/index")));

    Outcome made = create(QStringLiteral("abc123"), QStringLiteral("the usual"));
    EXPECT_TRUE(made.success);
    EXPECT_EQ(made.successCode, 0);
    EXPECT_FALSE(manager.isLogin()); // creating does not sign in
    // This password is acceptable to the manager, so the call gets as far as the store, which will
    // not create a second vault over the first.
    expectFailure(create(QStringLiteral("other1"), QString()), "2+0", -1, QStringLiteral("fs_mkfs---1"));

    // An empty and a wrong password show the user the same words. Only the area and code tell them
    // apart: 3+1 with 2 from the manager's check, 3+0 with -1 from the store.
    expectFailure(login(QString()), "3+1", 2, text("String_142"));
    expectFailure(login(QStringLiteral("wrong1")), "3+0", -1, text("String_142"));
    EXPECT_FALSE(manager.isLogin());
    Outcome in = login(QStringLiteral("abc123"));
    EXPECT_TRUE(in.success);
    EXPECT_EQ(in.successCode, 0);
    EXPECT_TRUE(manager.isLogin());
    EXPECT_EQ(manager.acquirePasswordTip(), QStringLiteral("the usual"));
}

TEST_F(SessionTest, ChangePasswordKeepsTheVaultUnderTheNewOne)
{
    makeVault(QStringLiteral("abc123"), QStringLiteral("old hint"));
    ASSERT_TRUE(attach(drive.path()).success);

    // Code 2 stands for an empty old password and code 3 for an empty new one, though both carry
    // the same tip.
    expectFailure(change(QString(), QStringLiteral("new456"), QString()), "4+1", 2, text("String_105"));
    expectFailure(change(QStringLiteral("abc123"), QString(), QString()), "4+1", 3, text("String_105"));
    // The store's refusal carries the localised text as its code text and message.
    const Outcome wrong = change(QStringLiteral("nope99"), QStringLiteral("new456"), QStringLiteral("x"));
    // The code is left out of the comparison, because recordInto reads it with toInt(), which
    // gives 0 for text that is not a number.
    EXPECT_FALSE(wrong.success);
    EXPECT_EQ(wrong.area, QStringLiteral("4+0"));
    EXPECT_EQ(wrong.tips, text("String_156"));
    // A refused change must leave the hint alone too; otherwise it would describe a password that
    // was never set.
    EXPECT_EQ(manager.acquirePasswordTip(), QStringLiteral("old hint"));

    // No sign-in comes before this: the old password passed in is all the proof the change needs.
    EXPECT_TRUE(change(QStringLiteral("abc123"), QStringLiteral("new456"), QStringLiteral("new hint")).success);
    EXPECT_FALSE(manager.isLogin()); // neither tested nor changed
    EXPECT_EQ(manager.acquirePasswordTip(), QStringLiteral("new hint"));

    logOut();
    // Attaching afresh makes the next two sign-ins depend on what reached the drive rather than on
    // anything kept in memory.
    ASSERT_EQ(attach(drive.path()).successCode, 1);
    expectFailure(login(QStringLiteral("abc123")), "3+0", -1, text("String_142"));
    EXPECT_TRUE(login(QStringLiteral("new456")).success);
}

TEST_F(SessionTest, LogOutTwiceSucceedsAndKeepsTheDrivePath)
{
    makeVault(QStringLiteral("abc123"), QString());
    ASSERT_TRUE(attach(drive.path()).success);
    ASSERT_TRUE(login(QStringLiteral("abc123")).success);

    // The second round logs out with nothing attached and must give the same answers as the first.
    for (int i = 0; i < 2; ++i) {
        const Outcome out = logOut();
        EXPECT_TRUE(out.success);
        EXPECT_EQ(out.successCode, 0);
        EXPECT_FALSE(manager.isLogin());
        EXPECT_FALSE(manager.mountSucess());
        EXPECT_EQ(manager.currentDiskPath(), drive.path());
    }
    // Detached for real: the drive attaches again.
    EXPECT_EQ(attach(drive.path()).successCode, 1);
    // A caller may want no answer.
    manager.loginWithPassword(QStringLiteral("abc123"), nullptr);
    // Without a callback there is no Outcome to look at, so the manager's state is the only sign
    // that the call did its work.
    EXPECT_TRUE(manager.isLogin());
    manager.logOutComplate(nullptr);
    EXPECT_FALSE(manager.mountSucess());
}

TEST_F(SessionTest, LogOutWaitsForStoreCallsOfOtherThreads)
{
    makeVault(QStringLiteral("abc123"), QStringLiteral("hint"));
    std::atomic<bool> stop{false};
    std::atomic<int> odd{0};
    // The worker only counts odd answers while the main thread keeps attaching and logging out. A
    // log-out that took the store away in the middle of a read would show up as a wrong value or a
    // crash.
    std::thread worker([&] {
        while (!stop) {
            const QString tip = manager.acquirePasswordTip();
            // Two answers are legitimate, depending on when the read falls: a null string while
            // detached and the stored hint while attached.
            if (!tip.isNull() && tip != QStringLiteral("hint"))
                ++odd;
            // This test never sets the number, so 5 is right in both states.
            if (manager.maxBackupFileNumber() != 5)
                ++odd;
        }
    });
    for (int i = 0; i < 200; ++i) {
        attach(drive.path());
        logOut();
    }
    // Must come before join(), since the worker leaves its loop only on this flag.
    stop = true;
    worker.join();
    EXPECT_EQ(odd, 0);
}

TEST_F(SessionTest, HintIsNullWithoutAConfigurationFile)
{
    makeVault(QStringLiteral("abc123"), QStringLiteral("tip"));
    // Done while detached. The sign-in below still succeeds, so the password check does not depend
    // on this file; only the hint and the settings do.
    ASSERT_TRUE(QFile::remove(vaultFolder() + QStringLiteral("/config")));
    ASSERT_TRUE(attach(drive.path()).success);
    ASSERT_TRUE(login(QStringLiteral("abc123")).success);

    // isNull() is stricter than isEmpty(): an absent hint is reported differently from one stored
    // as empty text.
    EXPECT_TRUE(manager.acquirePasswordTip().isNull());
    EXPECT_EQ(manager.acquireCurrentLocationSetting(), 0);
    EXPECT_TRUE(manager.isTurnOnAutoBackUp());
    EXPECT_EQ(manager.maxBackupFileNumber(), 5);
}

TEST_F(SessionTest, SettingsAnswerWhatReadsBack)
{
    makeVault(QStringLiteral("abc123"), QString());
    // Detached: defaults, and nothing can be stored.
    EXPECT_EQ(manager.acquireCurrentLocationSetting(), 0);
    EXPECT_TRUE(manager.isTurnOnAutoBackUp());
    EXPECT_EQ(manager.maxBackupFileNumber(), 5);
    // A setter answers false when there is no store to write to, and the getters go on returning
    // their defaults.
    EXPECT_FALSE(manager.setMaxBackupFileNum(QStringLiteral("3")));
    EXPECT_FALSE(manager.setBackupSetting(false));

    ASSERT_TRUE(attach(drive.path()).success);
    ASSERT_TRUE(login(QStringLiteral("abc123")).success);

    EXPECT_TRUE(manager.setMaxBackupFileNum(QStringLiteral("07")));
    EXPECT_EQ(manager.maxBackupFileNumber(), 7);
    // Empty text is refused and the earlier 7 stays in force.
    EXPECT_FALSE(manager.setMaxBackupFileNum(QString()));
    EXPECT_EQ(manager.maxBackupFileNumber(), 7);
    // The text is stored as given and turned into a number only on reading. Leading digits count,
    // so 12abc gives 12, while abc gives 0; storing either still counts as a success.
    const std::pair<const char *, int> numbers[] = {{"12abc", 12}, {"abc", 0}, {"0", 0}, {"30", 30}};
    for (const auto &[stored, read] : numbers) {
        EXPECT_TRUE(manager.setMaxBackupFileNum(QString::fromLatin1(stored))) << stored;
        EXPECT_EQ(manager.maxBackupFileNumber(), read) << stored;
    }

    EXPECT_TRUE(manager.setCurrentBackupLocation(1));
    EXPECT_EQ(manager.acquireCurrentLocationSetting(), 1);
    EXPECT_TRUE(manager.setCurrentBackupLocation(0));
    EXPECT_EQ(manager.acquireCurrentLocationSetting(), 0);
    manager.setCurrentBackupLocation(9); // stores "": reads as the default
    EXPECT_EQ(manager.acquireCurrentLocationSetting(), 0);

    EXPECT_TRUE(manager.setBackupSetting(false));
    EXPECT_FALSE(manager.isTurnOnAutoBackUp());
    EXPECT_TRUE(manager.setBackupSetting(true));
    EXPECT_TRUE(manager.isTurnOnAutoBackUp());

    EXPECT_TRUE(manager.setCurrentFixAppLocation(1));

    // A pulled stick: the new file is in place but its folder's sync fails,
    // so the drive may keep the old value; the setter must not say it stored.
    {
        syscall_fault pulled("fsync-folder", 1, EIO);
        EXPECT_FALSE(manager.setMaxBackupFileNum(QStringLiteral("9")));
        // Shows that the false above came from the injected failure, which was hit exactly once,
        // and not from some earlier refusal. The enclosing block limits how long the fault object
        // lives.
        EXPECT_EQ(pulled.refused().size(), 1u);
    }

    // The values are plain text in the drive's configuration file.
    QFile config(vaultFolder() + QStringLiteral("/config"));
    // Read straight from the folder with the drive still attached, so the settings must be in the
    // file already and not be waiting for log-out.
    ASSERT_TRUE(config.open(QIODevice::ReadOnly));
    const QByteArray content = config.readAll();
    EXPECT_TRUE(content.contains("appArea")) << content.constData();
    EXPECT_TRUE(content.contains("yes")) << content.constData();
}

TEST_F(SessionTest, FormatDiskRemovesTheVaultFolder)
{
    makeVault(QStringLiteral("abc123"), QString());
    ASSERT_TRUE(attach(drive.path()).success);
    ASSERT_TRUE(QDir(vaultFolder()).exists());

    // Needs only an attached drive; nobody has signed in at this point.
    EXPECT_TRUE(manager.formatDisk());
    EXPECT_FALSE(QFileInfo::exists(vaultFolder()));
    EXPECT_TRUE(manager.mountSucess()); // the store stays attached
    EXPECT_FALSE(manager.formatDisk()); // nothing left to remove
}

TEST_F(SessionTest, DriveUsageText)
{
    // The detached text is compared with a fixed literal that has whole zeros, whereas the
    // attached form below has two decimals.
    EXPECT_EQ(manager.diskUsedStateString(), QStringLiteral("已使用:0%     剩余容量:0GB/0GB"));
    ASSERT_TRUE(attach(drive.path()).success);
    const QString usage = manager.diskUsedStateString();
    // The figures depend on the machine's disk, so only their form is checked. The labels are
    // escaped in case they hold pattern characters, and the anchoring makes the whole string
    // count.
    const QRegularExpression form(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(text("String_149")) + QStringLiteral(":\\d+\\.\\d\\d%     ")
        + QRegularExpression::escape(text("String_150")) + QStringLiteral(":\\d+\\.\\d\\dGB/\\d+\\.\\d\\dGB")));
    EXPECT_TRUE(form.match(usage).hasMatch()) << usage.toStdString();

    // The free figure is what the user can write: 44.5 GiB of 200, not the
    // 100 GiB of free blocks; used is 100 GiB in 144.5 used or free, as df says.
    const QString used = text("String_149"), free = text("String_150");
    // With blocks of 1 MiB, 204800 blocks are 200 GiB and the 45568 writable ones 44.5 GiB. Used
    // is 204800 - 102400 = 102400 blocks, and 102400 / (102400 + 45568) gives 69.20%.
    EXPECT_EQ(QVDiskFileManager::usedStateText(1 << 20, 204800, 102400, 45568),
              QStringLiteral("%1:69.20%     %2:44.50GB/200.00GB").arg(used, free));
    // A size of zero must yield zeros and not a division by zero.
    EXPECT_EQ(QVDiskFileManager::usedStateText(4096, 0, 0, 0),
              QStringLiteral("%1:0.00%     %2:0.00GB/0.00GB").arg(used, free));
    // More free blocks than the drive has are cut down to its size: 99 of 10 shows as 10.00GB free
    // and 0% used, never as a negative share.
    EXPECT_EQ(QVDiskFileManager::usedStateText(1 << 30, 10, 99, 99),
              QStringLiteral("%1:0.00%     %2:10.00GB/10.00GB").arg(used, free));
}

TEST_F(SessionTest, RemovingTheAttachedDriveQuits)
{
    int quits = 0;
    manager.setQuitAction([&quits] { ++quits; });
    QVDiskTool &tool = QVDiskTool::shareDiskTool();
    QTemporaryDir other;

    // The count is read right after the emit, so the quit action has to run inside it and not from
    // a later event loop pass.
    emit tool.QVDiskDidMoveoutNotification(drive.path());
    EXPECT_EQ(quits, 0) << "nothing attached from this drive yet";

    ASSERT_TRUE(attach(drive.path()).success);
    emit tool.QVDiskDidMoveoutNotification(other.path());
    EXPECT_EQ(quits, 0);
    emit tool.QVDiskDidMoveoutNotification(drive.path());
    EXPECT_EQ(quits, 1);

    // Also after log-out, and through the tool's own gone event.
    logOut();
    // Nothing is attached any more, yet the event still matches, since log-out keeps the drive
    // path. The count goes from 1 to 2.
    QVDiskDescription gone;
    gone.insert(QVDiskMediaBSDNameKey, QStringLiteral("trial1"));
    gone.insert(QVDiskDeviceProtocolKey, QStringLiteral("USB"));
    gone.insert(QVDiskVolumePathKey, drive.path());
    gone.insert(QVDiskTrialVolumeKey, true);
    tool.diskChange(1, gone);
    EXPECT_EQ(quits, 2);
}
