// Transfers against backup, restore and format on a real vault: whole-vault
// work asked for while an encode writes is refused and the vault then reads
// whole; a transfer or a delete asked for while a backup or a restore copies
// is refused.
#include "QVDiskFileManager.h"
#include "QVDiskResultObjct.h"
#include "QVFileWrapper.h"
#include "QVProtectFileWrapper.h"
#include "fs.h"
#include "localized_text.h"
#include "qstring_print.h"
#include "temporary_home.h"
#include "trial_vault.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <thread>

namespace {

using ProtectPtr = std::shared_ptr<QVProtectFileWrapper>;

constexpr qint64 kBigSize = 24 * 1024 * 1024;

QByteArray bigBytes()
{
    QByteArray bytes(kBigSize, Qt::Uninitialized);
    for (qint64 i = 0; i < kBigSize; ++i)
        bytes[i] = char((i * 131) ^ (i >> 11));
    return bytes;
}

QByteArray readVaultFile(const QString &path)
{
    const fs_handle h = fs_open(path.toUtf8().constData(), FS_OPEN_READ, 0);
    if (h < 0)
        return "<missing>";
    QByteArray bytes;
    std::vector<char> chunk(1 << 20);
    for (int n; (n = fs_read(h, chunk.data(), int(chunk.size()))) > 0;)
        bytes.append(chunk.data(), n);
    fs_close(h);
    return bytes;
}

// "ok", or the area, the code and the message of a failure.
QString line(const QVDiskResultObjct &r)
{
    if (r.isSuccess())
        return QStringLiteral("ok");
    return QStringLiteral("%1 %2 %3")
        .arg(r.errorDic().value(DiskErrorEareKey).toString())
        .arg(r.errorDic().value(DiskErrorCodeKey).toInt())
        .arg(r.errorDic().value(DiskErrorTipsKey).toString());
}

class SessionActivityTest : public ::testing::Test
{
public:
    TemporaryHome home;
    TrialVault trial{TrialVault::SharedManager};
    QVDiskFileManager &manager = trial.manager;
    QTemporaryDir computer;
    QByteArray big = bigBytes();
    // What the vault must hold afterwards, by vault path.
    std::map<QString, QByteArray> expected;

    void SetUp() override
    {
        ASSERT_TRUE(trial.isReady()) << qPrintable(trial.failure());
        ASSERT_TRUE(manager.setCurrentBackupLocation(0));
        ASSERT_TRUE(trial.mkdir("/dir") && trial.putFile("/a.txt", "alpha")) << qPrintable(trial.failure());
        expected[QStringLiteral("/a.txt")] = "alpha";
        QFile file(computer.filePath(QStringLiteral("big.bin")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(big) == kBigSize);
    }
    void TearDown() override
    {
        manager.setEncodeProgressBlock({});
        manager.logOutComplate({});
    }

    ProtectPtr root()
    {
        ProtectPtr container;
        manager.acquireProtectFileWithComplate([&](const QVDiskResultObjct &r) { container = r.successValue(); });
        return container ? container->allSubFileArray().value(0) : nullptr;
    }
    ProtectPtr child(const ProtectPtr &folder, const char *name)
    {
        for (const ProtectPtr &c : folder->allSubFileArray())
            if (c->fileName() == QLatin1String(name))
                return c;
        return nullptr;
    }

    bool backUp(QString *failure = nullptr, const QVDiskFileManager::QVBackupProgressBlock &progress = {})
    {
        bool ok = false;
        manager.backUpDiskDataProgressBlock(progress, [&](bool s, const QString &f, const QString &) {
            ok = s;
            if (failure)
                *failure = f;
        });
        return ok;
    }
    QString onlyBackup() const
    {
        const QString root = home.path(QStringLiteral("Documents/Quorvel/Backup"));
        const QStringList names = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        return names.size() == 1 ? root + QLatin1Char('/') + names.first() : QString();
    }

    // Signs in again and reads every file the vault lists.
    void expectVaultReadsWhole()
    {
        manager.logOutComplate({});
        bool ok = false;
        manager.startManagerWithDiskPath(trial.drive.path(), [&](const QVDiskResultObjct &r) { ok = r.isSuccess(); });
        ASSERT_TRUE(ok);
        manager.loginWithPassword(TrialAccount().password, [&](const QVDiskResultObjct &r) { ok = r.isSuccess(); });
        ASSERT_TRUE(ok);
        const ProtectPtr top = root();
        ASSERT_TRUE(top);
        QList<ProtectPtr> folders, files;
        manager.seperateProtectFolderWrapper(top, folders, files);
        std::map<QString, QByteArray> found;
        for (const ProtectPtr &file : files)
            found[file->filePath()] = readVaultFile(file->filePath());
        EXPECT_EQ(found.size(), expected.size());
        for (const auto &[path, bytes] : expected) {
            ASSERT_TRUE(found.count(path)) << qPrintable(path);
            EXPECT_EQ(found[path].size(), bytes.size()) << qPrintable(path);
            EXPECT_TRUE(found[path] == bytes) << qPrintable(path);
        }
    }
};

TEST_F(SessionActivityTest, WholeVaultWorkAskedForWhileAnEncodeWritesIsRefusedAndTheVaultThenReadsWhole)
{
    struct Case {
        const char *name;
        // The work asked for; true when it was refused as it should be.
        std::function<bool(SessionActivityTest &, const QString &backup)> refused;
    };
    const Case cases[] = {
        {"restore",
         [](SessionActivityTest &t, const QString &backup) {
             bool ok = true;
             QString failure;
             t.manager.RestoreDiskDataWithSelectedPath(backup, {}, [&](bool s, const QString &f, const QString &) {
                 ok = s;
                 failure = f;
             });
             EXPECT_EQ(failure, text("String_191"));
             return !ok;
         }},
        {"backup",
         [](SessionActivityTest &t, const QString &) {
             QString failure;
             const bool ok = t.backUp(&failure);
             EXPECT_EQ(failure, text("String_191"));
             return !ok;
         }},
        {"format", [](SessionActivityTest &t, const QString &) { return !t.manager.formatDisk(); }},
    };
    ASSERT_TRUE(backUp());
    const QString backup = onlyBackup();
    ASSERT_FALSE(backup.isEmpty());
    // Added after the backup: a restore would lose it.
    ASSERT_TRUE(trial.putFile("/dir/b.txt", "bravo"));
    expected[QStringLiteral("/dir/b.txt")] = "bravo";

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QLatin1String(c.name) + QStringLiteral(".bin");
        ASSERT_TRUE(QFile::copy(computer.filePath(QStringLiteral("big.bin")), computer.filePath(name)));
        // The encode stops in its first report after bytes were written (its
        // batch is open) until the work asked for has answered.
        std::promise<void> writing, answered;
        std::shared_future<void> goOn = answered.get_future().share();
        bool signalled = false;
        manager.setEncodeProgressBlock([&](quint64, quint64 done, const QString &) {
            if (done == 0 || signalled)
                return;
            signalled = true;
            writing.set_value();
            goOn.wait();
        });
        const ProtectPtr top = root();
        ASSERT_TRUE(top);
        QString result;
        std::thread encode([&] {
            manager.startEncoderSelectedFilePath(
                {QVFileWrapper::initWithURL(QUrl::fromLocalFile(computer.filePath(name)))}, top, [&](const QVDiskResultObjct &r) { result = line(r); });
        });
        const bool wrote = writing.get_future().wait_for(std::chrono::seconds(30)) == std::future_status::ready;
        EXPECT_TRUE(wrote) << "the encode reported bytes written";
        if (wrote) {
            EXPECT_TRUE(c.refused(*this, backup));
        }
        answered.set_value();
        encode.join();
        manager.setEncodeProgressBlock({});
        EXPECT_EQ(result, QStringLiteral("ok"));
        expected[QLatin1Char('/') + name] = big;
        expectVaultReadsWhole();
    }
}

TEST_F(SessionActivityTest, ATransferOrADeleteAskedForWhileABackupOrARestoreCopiesIsRefused)
{
    // Several slices to copy, so the progress comes while it copies.
    ASSERT_TRUE(trial.putFile("/dir/big.bin", big));
    expected[QStringLiteral("/dir/big.bin")] = big;
    const QString refusal = QStringLiteral("%1 11 ") + text("String_191");
    const auto encode = [&](const ProtectPtr &top, const QString &name, QStringList &lines) {
        manager.startEncoderSelectedFilePath({QVFileWrapper::initWithURL(QUrl::fromLocalFile(computer.filePath(name)))},
                                             top, [&lines](const QVDiskResultObjct &r) { lines.append(line(r)); });
    };
    // Each direction once; the tree is read before the work starts (the
    // backup holds the store while it copies).
    const auto transfers = [&](const ProtectPtr &top) {
        QStringList lines;
        const auto record = [&lines](const QVDiskResultObjct &r) { lines.append(line(r)); };
        encode(top, QStringLiteral("big.bin"), lines);
        manager.startDecoderSelectedProtectFile({child(top, "a.txt")},
                                                QVFileWrapper::initWithURL(QUrl::fromLocalFile(computer.path())),
                                                record);
        manager.operateDiskFile({child(top, "a.txt")}, child(top, "dir"), true, record);
        // A delete's batch spans several store calls too.
        manager.removeProtectedFiles({child(top, "a.txt")}, record);
        return lines;
    };
    const QStringList refusals = {refusal.arg(QStringLiteral("8+1")), refusal.arg(QStringLiteral("7+1")),
                                  refusal.arg(QStringLiteral("12+1")), refusal.arg(QStringLiteral("9+1"))};

    int round = 0;
    for (const bool restoring : {false, true}) {
        SCOPED_TRACE(restoring ? "restore" : "backup");
        const ProtectPtr top = root();
        ASSERT_TRUE(top);
        QStringList seen;
        bool asked = false;
        // From the progress, on another thread, as a person's click would come.
        const auto progress = [&](quint64, quint64 done) {
            if (asked || done == 0)
                return;
            asked = true;
            auto attempt = std::async(std::launch::async, transfers, top);
            if (attempt.wait_for(std::chrono::seconds(10)) == std::future_status::ready)
                seen = attempt.get();
            else
                seen = {QStringLiteral("the transfer waited for the store")};
        };
        if (restoring) {
            bool ok = false;
            manager.RestoreDiskDataWithSelectedPath(onlyBackup(), progress,
                                                    [&](bool s, const QString &, const QString &) { ok = s; });
            ASSERT_TRUE(ok);
            // The backup was made before the earlier round's file came.
            expected.erase(QStringLiteral("/after0.bin"));
        } else {
            ASSERT_TRUE(backUp(nullptr, progress));
        }
        EXPECT_EQ(seen, refusals);
        expectVaultReadsWhole();

        // Once the work is done a transfer starts again.
        const QString name = QStringLiteral("after%1.bin").arg(round++);
        ASSERT_TRUE(QFile::copy(computer.filePath(QStringLiteral("big.bin")), computer.filePath(name)));
        QStringList lines;
        encode(root(), name, lines);
        EXPECT_EQ(lines, QStringList{QStringLiteral("ok")});
        expected[QLatin1Char('/') + name] = big;
        expectVaultReadsWhole();
    }
}

} // namespace
