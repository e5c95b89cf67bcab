// The three transfers end to end: a real vault in a temporary folder
// standing for the drive, and a temporary folder standing for the computer.
#include "QVDiskFileManager.h"
#include "QVDiskResultObjct.h"
#include "QVFileWrapper.h"
#include "QVProtectFileWrapper.h"
#include "fs.h"
#include "fs/durable.h"
#include "fs/syscall_fault.h"
#include "node_names.h"
#include "small_tmpfs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <sys/mount.h>

#include <algorithm>
#include <map>

#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using ProtectPtr = std::shared_ptr<QVProtectFileWrapper>;
using ComputerPtr = std::shared_ptr<QVFileWrapper>;

// The same seed gives the same bytes on each run, so a failure can be repeated. The generator
// fills whole 32-bit words and the loop fills the last one to three bytes from their index: for
// 5,243,003 bytes it writes 1,310,750 words, then bytes 5,243,000 to 5,243,002.
QByteArray randomBytes(qint64 size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    for (qint64 i = size / 4 * 4; i < size; ++i)
        bytes[i] = char(i);
    return bytes;
}

// Makes the missing parent folders and replaces an existing file. The bytes are flushed when the
// QFile goes out of scope, so callers can use the file as soon as this returns. A failed ASSERT
// leaves only this helper; the test is marked failed but its body runs on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// A file that can't be opened gives a marker instead of an empty array, so a comparison tells a
// missing file from an empty one.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}

ComputerPtr computerNode(const QString &path)
{
    return QVFileWrapper::initWithURL(QUrl::fromLocalFile(path));
}

// Looks only at the direct children in the in-memory tree, with an exact, case-sensitive match,
// and gives null when there is none. It says nothing about the store: use vaultHas or vaultBytes
// for that.
ProtectPtr child(const ProtectPtr &folder, const QString &name)
{
    for (const ProtectPtr &c : folder->allSubFileArray())
        if (c->fileName() == name)
            return c;
    return nullptr;
}

// Sorted, so comparisons don't depend on the order in which children were added to the tree.
// Capitals come first, which is why the tests expect "Nested" before "big.bin".
QStringList childNames(const ProtectPtr &folder)
{
    return sortedNames(folder->allSubFileArray());
}

// What a run hands its completion callback: "ok" or "area code name".
struct Results
{
    // One entry for each call of the completion callback, oldest first. An empty list therefore
    // means that the run reported nothing, which is what the cancel tests check.
    std::vector<std::string> lines;
    // The callback holds a pointer to this object, so the object must outlive the run, including a
    // paused run that is answered later. Tests that continue a run keep their own Results instead
    // of using the encode, decode and operate helpers.
    QVDiskFileManager::QVTransferComplateBlock block()
    {
        return [this](const QVDiskResultObjct &r) {
            if (r.isSuccess()) {
                lines.push_back("ok");
                return;
            }
            // The area tells the direction in these tests: "7+1" for a decode, "8+1" for an
            // encode, "12+1" for a copy or move. A conflict on Report.PDF during an encode becomes
            // "8+1 6 exist=Report.PDF".
            std::string line = r.errorDic().value(DiskErrorEareKey).toString().toStdString() + " "
                               + std::to_string(r.errorDic().value(DiskErrorCodeKey).toInt());
            // The three optional parts are added only when set, so comparing the whole line also
            // checks that no unexpected name or reason came along.
            if (!r.existFileName().isEmpty())
                line += " exist=" + r.existFileName().toStdString();
            if (!r.errorFileName().isEmpty())
                line += " error=" + r.errorFileName().toStdString();
            if (!r.errorReason().isEmpty())
                line += " reason=" + r.errorReason().toStdString();
            lines.push_back(line);
        };
    }
};

// Gives each test a new vault, already signed in, and an empty computer folder. The manager is
// shared by the whole process, so runs, callbacks and the session would carry over from one test
// to the next if SetUp and TearDown did not clear them.
class QVTransferTest : public ::testing::Test
{
protected:
    QVDiskFileManager &manager = QVDiskFileManager::shareDiskFileManager();
    QTemporaryDir drive;
    QTemporaryDir computer;
    // Replaced by each reloadTree call. Nodes taken from the tree before a reload don't belong to
    // the new one, so look them up again when a check is about the new tree.
    ProtectPtr root;  // the vault root node

    // Logs out first, so that a session left by an earlier test can't affect this one. A fatal
    // failure here, also one inside attach, makes the test framework skip the test body.
    void SetUp() override
    {
        ASSERT_TRUE(drive.isValid() && computer.isValid());
        manager.logOutComplate([](const QVDiskResultObjct &) {});
        attach(drive.path(), true);
    }

    // Drops paused runs first, since their callbacks may point to locals of the finished test. The
    // copy and move progress block has to be cleared by hand because it outlasts its run. The
    // log-out comes before the members are destroyed, so the vault is detached before its folder
    // is deleted.
    void TearDown() override
    {
        manager.cancelDecodeFile();
        manager.cancelEncodeFile();
        manager.cancelOperateDiskFiles();
        manager.setOperateDiskProgressBlock({});
        manager.logOutComplate([](const QVDiskResultObjct &) {});
    }

    // The order is fixed: attach the folder, create the account if the folder has no vault yet,
    // then sign in. Pass false for create to open an existing vault again; the password is the
    // same in both cases. Each result is read right after its call, so this relies on the manager
    // calling back before it returns.
    void attach(const QString &path, bool create)
    {
        bool ok = false;
        manager.startManagerWithDiskPath(path, [&](const QVDiskResultObjct &r) { ok = r.isSuccess(); });
        ASSERT_TRUE(ok);
        if (create) {
            manager.createAccountWithPassword(QStringLiteral("secret1"), QStringLiteral("hint"),
                                              [&](const QVDiskResultObjct &r) { ok = r.isSuccess(); });
            ASSERT_TRUE(ok);
        }
        manager.loginWithPassword(QStringLiteral("secret1"), [&](const QVDiskResultObjct &r) { ok = r.isSuccess(); });
        ASSERT_TRUE(ok);
        reloadTree();
    }

    // The tree as the store has it now.
    void reloadTree()
    {
        ProtectPtr container;
        manager.acquireProtectFileWithComplate([&](const QVDiskResultObjct &r) { container = r.successValue(); });
        ASSERT_TRUE(container);
        // The manager hands out a container whose first child is the vault root. value(0) gives
        // null for an empty list, so the next check fails the test instead of the access going out
        // of bounds.
        root = container->allSubFileArray().value(0);
        ASSERT_TRUE(root);
    }

    QString mac(const QString &relative) const { return computer.filePath(relative); }

    // The run happens inside the start call, so the lines are complete up to its end or its first
    // stop. The results live only in this function: after a stop, cancel the run and don't
    // continue it, or its callback would write to an object that is gone.
    std::vector<std::string> encode(const QStringList &relativePaths, const ProtectPtr &into)
    {
        QList<ComputerPtr> items;
        for (const QString &p : relativePaths)
            items << computerNode(mac(p));
        Results results;
        manager.startEncoderSelectedFilePath(items, into, results.block());
        return results.lines;
    }

    // Works like encode, with the same rule for a run that stops: cancel it, don't answer it.
    std::vector<std::string> decode(const QList<ProtectPtr> &items, const ComputerPtr &into)
    {
        Results results;
        manager.startDecoderSelectedProtectFile(items, into, results.block());
        return results.lines;
    }

    // True for isCopy keeps the sources, false moves them. As with encode, a stopped run must be
    // cancelled because its callback points into this call.
    std::vector<std::string> operate(const QList<ProtectPtr> &items, const ProtectPtr &into, bool isCopy)
    {
        Results results;
        manager.operateDiskFile(items, into, isCopy, results.block());
        return results.lines;
    }

    // Makes a vault folder by encoding an empty computer folder, so store and tree both get it.
    // The computer folder is removed again, to leave nothing behind in "made". It uses EXPECT
    // because ASSERT can't be used in a function that returns a value; the result is null if the
    // folder didn't arrive.
    ProtectPtr makeFolder(const ProtectPtr &parent, const QString &name)
    {
        QDir().mkpath(mac(QStringLiteral("made/") + name));
        const auto lines = encode({QStringLiteral("made/") + name}, parent);
        EXPECT_EQ(lines, std::vector<std::string>{"ok"});
        QDir(mac(QStringLiteral("made"))).removeRecursively();
        return child(parent, name);
    }

    // Reads through the store's own calls instead of the tree, so a match proves what the vault
    // really holds. The path is absolute inside the vault, such as "/copies/x/one.bin". A file
    // that can't be opened gives the same marker as readFile.
    QByteArray vaultBytes(const QString &path)
    {
        const fs_handle h = fs_open(path.toUtf8().constData(), FS_OPEN_READ, 0);
        if (h < 0)
            return QByteArray("<missing>");
        QByteArray all;
        QByteArray buffer(1 << 20, Qt::Uninitialized);
        int n;
        // A result of 0 ends the loop, and so does a negative one. A read that fails midway thus
        // gives fewer bytes than expected, and the caller's comparison shows it.
        while ((n = fs_read(h, buffer.data(), buffer.size())) > 0)
            all.append(buffer.constData(), n);
        fs_close(h);
        return all;
    }

    // Asks the store's listing, not the tree, and matches the name exactly. The result is also
    // false when the folder itself can't be listed.
    bool vaultHas(const QString &folder, const QString &name)
    {
        fs_dirlist *list = fs_opendir(folder.toUtf8().constData());
        if (!list)
            return false;
        bool found = false;
        while (fs_dirent *e = fs_readdir(list))
            found = found || QString::fromUtf8(e->name) == name;
        fs_closedir(list);
        return found;
    }
};

} // namespace

TEST_F(QVTransferTest, EncodeAndDecodeRoundTripFilesAndNestedFolders)
{
    const QByteArray small("a few bytes\n");
    // The odd size gives a last chunk that is neither full nor a multiple of four bytes. With the
    // 2 MiB chunks that the progress test below expects, the file goes in as 2 MiB, 2 MiB and then
    // 1 MiB + 123 bytes.
    const QByteArray big = randomBytes(5 * 1024 * 1024 + 123, 1);
    const QByteArray deep = randomBytes(70000, 2);
    writeFile(mac("in/small.txt"), small);
    writeFile(mac("in/big.bin"), big);
    writeFile(mac("in/Nested/inner/deep.dat"), deep);
    // One hidden file and one hidden folder with a file in it: the encode must leave out both, and
    // must not descend into the folder.
    writeFile(mac("in/Nested/.DS_Store"), "junk");
    writeFile(mac("in/Nested/.git/config"), "hidden folder");
    QDir().mkpath(mac("in/Nested/empty"));

    std::vector<quint64> totals;
    manager.setEncodeProgressBlock([&](quint64 total, quint64, const QString &) { totals.push_back(total); });
    EXPECT_EQ(encode({"in/small.txt", "in/big.bin", "in/Nested"}, root), std::vector<std::string>{"ok"});
    ASSERT_FALSE(totals.empty());
    // 12 + 5,243,003 + 70,000 = 5,313,015 bytes. The total has to be known at the very first
    // report, before anything is written.
    EXPECT_EQ(totals.front(), quint64(small.size() + big.size() + deep.size()));  // hidden items not counted

    // The tree grew as the store did, hidden items left out.
    const QStringList expectedTop = {"Nested", "big.bin", "small.txt"};
    EXPECT_EQ(childNames(root), expectedTop);
    EXPECT_EQ(childNames(child(root, "Nested")), (QStringList{"empty", "inner"}));
    const ProtectPtr inner = child(child(root, "Nested"), "inner");
    ASSERT_TRUE(inner && child(inner, "deep.dat"));
    EXPECT_EQ(child(inner, "deep.dat")->fileSize(), quint64(deep.size()));
    EXPECT_EQ(child(inner, "deep.dat")->parentFolderPath(), QStringLiteral("/Nested/inner"));
    EXPECT_EQ(child(inner, "deep.dat")->parentWrapper(), inner);
    // Up to here the checks used the tree that the run changed in memory. Reading it again from
    // the store and comparing the same lists shows that both agree.
    reloadTree();
    EXPECT_EQ(childNames(root), expectedTop);
    EXPECT_EQ(childNames(child(root, "Nested")), (QStringList{"empty", "inner"}));

    // And back out, byte for byte.
    QDir().mkpath(mac("out"));
    // Kept in a variable because the decode adds its new nodes to this very object, and the checks
    // below read its children.
    const ComputerPtr out = computerNode(mac("out"));
    EXPECT_EQ(decode(root->allSubFileArray(), out), std::vector<std::string>{"ok"});
    EXPECT_EQ(readFile(mac("out/small.txt")), small);
    EXPECT_EQ(readFile(mac("out/big.bin")), big);
    EXPECT_EQ(readFile(mac("out/Nested/inner/deep.dat")), deep);
    EXPECT_TRUE(QFileInfo(mac("out/Nested/empty")).isDir());
    EXPECT_FALSE(QFileInfo::exists(mac("out/Nested/.DS_Store")));
    QStringList madeNodes;
    for (const ComputerPtr &c : out->allSubFileArray())
        madeNodes << c->fileName();
    madeNodes.sort();
    EXPECT_EQ(madeNodes, expectedTop);

    // A decoded item with a hidden name joins the visible lists as well.
    writeFile(mac("in/.cfg"), "hidden file");
    // Hidden items are left out only while walking through a folder. One that was selected itself
    // is encoded like any other.
    ASSERT_EQ(encode({"in/.cfg"}, root), std::vector<std::string>{"ok"});
    QDir().mkpath(mac("out2"));
    const ComputerPtr out2 = computerNode(mac("out2"));
    // Empty before the decode, so the single entry found afterwards can only come from the run.
    ASSERT_EQ(out2->allWithoutHiddenFileSubFileArray().size(), 0);
    EXPECT_EQ(decode({child(root, ".cfg")}, out2), std::vector<std::string>{"ok"});
    ASSERT_EQ(out2->allWithoutHiddenFileSubFileArray().size(), 1);
    EXPECT_EQ(out2->allWithoutHiddenFileSubFileArray().front()->fileName(), QStringLiteral(".cfg"));
}

// A run writes into one store batch: what it has reported, at a stop or at
// its end, is on the drive, not only in the store's memory.
TEST_F(QVTransferTest, EveryRunDeleteAndFormatSaysTheDriveChanged)
{
    writeFile(mac("in/a.txt"), "a");
    // The signal is sent from calls made on this thread, so the spy has counted it by the time
    // each call returns and no event loop is needed.
    QSignalSpy changed(&manager, &QVDiskFileManager::driveChanged);
    ASSERT_EQ(encode({"in/a.txt"}, root), std::vector<std::string>{"ok"});
    EXPECT_EQ(changed.count(), 1);
    const ProtectPtr a = child(root, "a.txt");
    ASSERT_TRUE(a);
    // The item is decoded into the folder that already holds a.txt, so the run stops at the
    // conflict. It is deliberately left paused: the format check further down needs a run that is
    // still waiting.
    ASSERT_EQ(decode({a}, computerNode(mac("in"))).size(), 1u);  // a conflict stop counts too
    EXPECT_EQ(changed.count(), 2);
    // The item already lies in the root, so this copy is refused without writing anything. The
    // signal still comes, as it follows the end of a run and not a real change.
    ASSERT_EQ(operate({a}, root, true).size(), 1u);
    EXPECT_EQ(changed.count(), 3);
    manager.removeProtectedFiles({a}, {});
    EXPECT_EQ(changed.count(), 4);
    // A format waits for no paused run: it is refused while one is there.
    EXPECT_FALSE(manager.formatDisk());
    EXPECT_EQ(changed.count(), 4);
    // Drops the decode that has been waiting since its conflict. After that nothing is paused any
    // more and the same format call is accepted.
    manager.cancelDecodeFile();
    EXPECT_TRUE(manager.formatDisk());
    EXPECT_EQ(changed.count(), 5);
}

TEST_F(QVTransferTest, ARunCommitsItsFilesBeforeEachReport)
{
    writeFile(mac("in/one.txt"), "1");
    writeFile(mac("in/two.txt"), "2");
    writeFile(mac("in/three.txt"), "3");
    ASSERT_EQ(encode({"in/three.txt"}, root), std::vector<std::string>{"ok"});
    const QString index = drive.filePath(QStringLiteral(".Quorvault/index"));
    // The index is compared as raw bytes. It needs no decoding: if it differs from the earlier
    // copy, the drive has received a change since then.
    QByteArray before = readFile(index), atReport;
    std::vector<int> codes;
    // Reads the index inside the callback, at the moment of the report. Reading it after the call
    // would not show whether the commit came before the report or after it.
    const auto block = [&](const QVDiskResultObjct &r) {
        atReport = readFile(index);
        codes.push_back(r.isSuccess() ? 0 : r.errorDic().value(DiskErrorCodeKey).toInt());
    };
    // The conflicting file sits in the middle on purpose. one.txt is written before the stop and
    // two.txt after it, so each of the two reports has a new file whose commit can be checked.
    manager.startEncoderSelectedFilePath({computerNode(mac("in/one.txt")), computerNode(mac("in/three.txt")),
                                          computerNode(mac("in/two.txt"))},
                                         root, block);
    ASSERT_EQ(codes, std::vector<int>{6});  // three.txt exists
    EXPECT_NE(atReport, before);            // one.txt is on the drive
    before = atReport;
    manager.continueEncodeFileWithIsExistType(2);  // skip it
    ASSERT_EQ(codes, (std::vector<int>{6, 0}));
    EXPECT_NE(atReport, before);  // two.txt too
}

TEST_F(QVTransferTest, CopyAndMoveInsideTheVault)
{
    // At 3 MiB the first file takes two chunks of at most 2 MiB, so its name appears twice in the
    // progress list below.
    const QByteArray one = randomBytes(3 * 1024 * 1024, 3), two("two\n"), three("three\n");
    writeFile(mac("in/x/one.bin"), one);
    writeFile(mac("in/x/sub/two.txt"), two);
    writeFile(mac("in/three.txt"), three);
    ASSERT_EQ(encode({"in/x", "in/three.txt"}, root), std::vector<std::string>{"ok"});
    const ProtectPtr copies = makeFolder(root, "copies");
    const ProtectPtr moved = makeFolder(root, "moved");
    ASSERT_TRUE(copies && moved);

    // Copy: the sources stay. Progress names the item at its start and the
    // source file of every chunk, as vault nodes.
    std::vector<std::string> seen;
    manager.setOperateDiskProgressBlock(
        [&](quint64, quint64, const ProtectPtr &node) { seen.push_back(node->fileName().toStdString()); });
    EXPECT_EQ(operate({child(root, "x"), child(root, "three.txt")}, copies, true), std::vector<std::string>{"ok"});
    // One report for the start of x, two for the chunks of one.bin, one for two.txt, one for the
    // start of three.txt and one for its only chunk: 1 + 2 + 1 + 1 + 1 = 6. This must be an
    // ASSERT, since the lines below index into the list.
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen.front(), "x");
    // Entries 1 to 3 are the files inside x. They are sorted because the test doesn't depend on
    // the order in which the folder's children are copied.
    std::vector<std::string> inside(seen.begin() + 1, seen.begin() + 4);
    std::sort(inside.begin(), inside.end());
    EXPECT_EQ(inside, (std::vector<std::string>{"one.bin", "one.bin", "two.txt"}));
    EXPECT_EQ(seen[4], "three.txt");
    EXPECT_EQ(seen[5], "three.txt");
    EXPECT_TRUE(manager.operateDiskProgressBlock());  // copy or move keeps it after the run
    EXPECT_EQ(vaultBytes("/copies/x/one.bin"), one);
    EXPECT_EQ(vaultBytes("/copies/x/sub/two.txt"), two);
    EXPECT_EQ(vaultBytes("/copies/three.txt"), three);
    EXPECT_EQ(vaultBytes("/x/one.bin"), one);
    EXPECT_EQ(childNames(copies), (QStringList{"three.txt", "x"}));

    // Move: the sources go from the store and the tree.
    const ProtectPtr x = child(root, "x");
    // Held in a variable so that the node can still be examined after the move has taken it out of
    // the tree.
    const ProtectPtr threeNode = child(root, "three.txt");
    EXPECT_EQ(operate({x, threeNode}, moved, false), std::vector<std::string>{"ok"});
    EXPECT_EQ(vaultBytes("/moved/x/sub/two.txt"), two);
    EXPECT_EQ(vaultBytes("/moved/three.txt"), three);
    EXPECT_FALSE(vaultHas("/", "x"));
    EXPECT_FALSE(vaultHas("/", "three.txt"));
    EXPECT_EQ(childNames(root), (QStringList{"copies", "moved"}));
    // A moved source node is detached, with no parent left. The destination gets its own entry,
    // whose size is checked next.
    EXPECT_EQ(threeNode->parentWrapper(), nullptr);
    EXPECT_EQ(child(moved, "three.txt")->fileSize(), quint64(three.size()));
    reloadTree();
    EXPECT_EQ(childNames(root), (QStringList{"copies", "moved"}));
    EXPECT_EQ(childNames(child(child(root, "moved"), "x")), (QStringList{"one.bin", "sub"}));
}

TEST_F(QVTransferTest, KeepBothNamesAndCaseInsensitiveConflicts)
{
    writeFile(mac("in/a.txt"), "new a");
    writeFile(mac("in/notes"), "n");
    writeFile(mac("in/.profile"), "p");
    writeFile(mac("in/Photos/p1.png"), "png");
    writeFile(mac("in/Report.PDF"), "report");
    writeFile(mac("old/a.txt"), "old a");
    writeFile(mac("old/a(0).txt"), "old a0");
    writeFile(mac("old/notes"), "old n");
    writeFile(mac("old/.profile"), "old p");
    writeFile(mac("old/Photos/old.png"), "old");
    writeFile(mac("old/report.pdf"), "old report");
    // These go in first, so that each of the five items encoded next meets a conflict.
    ASSERT_EQ(encode({"old/a.txt", "old/a(0).txt", "old/notes", "old/.profile", "old/Photos", "old/report.pdf"}, root),
              std::vector<std::string>{"ok"});

    Results results;
    QList<ComputerPtr> items;
    // Report.PDF comes first and differs from the stored report.pdf only in case. The stop below
    // thus shows that conflicts are found without regard to case, and that the new item's own
    // spelling is reported.
    for (const char *p : {"in/Report.PDF", "in/a.txt", "in/notes", "in/.profile", "in/Photos"})
        items << computerNode(mac(p));
    manager.startEncoderSelectedFilePath(items, root, results.block());
    EXPECT_EQ(results.lines, std::vector<std::string>{"8+1 6 exist=Report.PDF"});
    // Answer 3 keeps both items and applies to the rest of the run as well: five conflicts give
    // one stop and then a single "ok".
    manager.continueEncodeFileWithIsExistType(3);
    EXPECT_EQ(results.lines.back(), "ok");
    EXPECT_EQ(results.lines.size(), 2u);

    // The number goes before the extension and the lowest free one is used: a.txt becomes a(1).txt
    // because a(0).txt is taken. Names without an extension get it at the end, and a leading dot
    // doesn't start an extension, so .profile becomes .profile(0).
    EXPECT_EQ(vaultBytes("/Report(0).PDF"), QByteArray("report"));
    EXPECT_EQ(vaultBytes("/report.pdf"), QByteArray("old report"));
    EXPECT_EQ(vaultBytes("/a(1).txt"), QByteArray("new a"));
    EXPECT_EQ(vaultBytes("/a.txt"), QByteArray("old a"));
    EXPECT_EQ(vaultBytes("/notes(0)"), QByteArray("n"));
    EXPECT_EQ(vaultBytes("/.profile(0)"), QByteArray("p"));
    EXPECT_EQ(vaultBytes("/Photos(0)/p1.png"), QByteArray("png"));
    EXPECT_EQ(childNames(child(root, "Photos(0)")), QStringList{"p1.png"});
    // The children of a renamed folder must carry the new folder name in their path, or later work
    // on these nodes would address the old Photos folder.
    EXPECT_EQ(child(child(root, "Photos(0)"), "p1.png")->parentFolderPath(), QStringLiteral("/Photos(0)"));

    // Decode meets any item at the path on the computer.
    QDir().mkpath(mac("dec"));
    writeFile(mac("dec/a.txt"), "there");
    Results out;
    manager.startDecoderSelectedProtectFile({child(root, "a.txt")}, computerNode(mac("dec")), out.block());
    EXPECT_EQ(out.lines, std::vector<std::string>{"7+1 6 exist=a.txt"});
    // Answer 4 keeps both as well. The file already on the computer stays untouched and the
    // decoded one gets the free name.
    manager.continueDecodeFileWithIsExistType(4);
    EXPECT_EQ(out.lines.back(), "ok");
    EXPECT_EQ(readFile(mac("dec/a(0).txt")), QByteArray("old a"));
    EXPECT_EQ(readFile(mac("dec/a.txt")), QByteArray("there"));
}

TEST_F(QVTransferTest, Refusals)
{
    writeFile(mac("in/f.txt"), "f");
    writeFile(mac("in/g.txt"), "g");
    ASSERT_EQ(encode({"in/f.txt"}, root), std::vector<std::string>{"ok"});
    const ProtectPtr f = child(root, "f.txt");
    const ProtectPtr d = makeFolder(root, "d");
    ASSERT_EQ(encode({"in/g.txt"}, d), std::vector<std::string>{"ok"});
    const ProtectPtr g = child(d, "g.txt");
    const ComputerPtr macFile = computerNode(mac("in/f.txt"));
    const ComputerPtr macFolder = computerNode(mac("in"));

    // The first refusal of each direction, for the same selection.
    auto refusals = [&](const QList<ProtectPtr> &vault, const QList<ComputerPtr> &computerItems, bool destinations) {
        std::vector<std::string> lines = decode(vault, destinations ? macFolder : nullptr);
        Results r;
        manager.startEncoderSelectedFilePath(computerItems, destinations ? d : nullptr, r.block());
        lines.insert(lines.end(), r.lines.begin(), r.lines.end());
        for (const auto &l : operate(vault, destinations ? d : nullptr, true))
            lines.push_back(l);
        return lines;
    };
    // Code 3 is an empty selection and code 4 a missing destination. Each call breaks just one of
    // the two conditions, so each expected line has a single cause.
    EXPECT_EQ(refusals({}, {}, true), (std::vector<std::string>{"7+1 3", "8+1 3", "12+1 3"}));
    EXPECT_EQ(refusals({f}, {macFile}, false), (std::vector<std::string>{"7+1 4", "8+1 4", "12+1 4"}));
    // 10: the first item already lies in the destination; a later one is not tested.
    EXPECT_EQ(operate({f}, root, true), std::vector<std::string>{"12+1 10"});
    // g.txt lies in d and can be copied into the root, so the test for code 10 passes on the first
    // item. f.txt, which is second, then meets itself as an ordinary name conflict.
    EXPECT_EQ(operate({g, f}, root, true), std::vector<std::string>{"12+1 6 exist=f.txt"});
    manager.cancelOperateDiskFiles();

    // 2: attached but not signed in; 1: not attached.
    manager.logOutComplate([](const QVDiskResultObjct &) {});
    bool attached = false;
    manager.startManagerWithDiskPath(drive.path(), [&](const QVDiskResultObjct &r) { attached = r.isSuccess(); });
    ASSERT_TRUE(attached);
    // Selection and destination are both valid here, so only the state of the session can be the
    // cause of these refusals.
    EXPECT_EQ(refusals({f}, {macFile}, true), (std::vector<std::string>{"7+1 2", "8+1 2", "12+1 2"}));
    manager.logOutComplate([](const QVDiskResultObjct &) {});
    EXPECT_EQ(refusals({f}, {macFile}, true), (std::vector<std::string>{"7+1 1", "8+1 1", "12+1 1"}));
}

TEST_F(QVTransferTest, IntoItself)
{
    QDir().mkpath(mac("in/x/a/b"));
    // The path "/x/ab" starts with the text "/x/a" but isn't inside it. A plain prefix comparison
    // would wrongly refuse the first copy below.
    QDir().mkpath(mac("in/x/ab"));
    writeFile(mac("in/x/a/file.txt"), "f");
    ASSERT_EQ(encode({"in/x"}, root), std::vector<std::string>{"ok"});
    const ProtectPtr x = child(root, "x");
    const ProtectPtr a = child(x, "a");
    const ProtectPtr ab = child(x, "ab");
    const ProtectPtr b = child(a, "b");

    // /x/a into /x/ab is not into itself.
    EXPECT_EQ(operate({a}, ab, true), std::vector<std::string>{"ok"});
    EXPECT_EQ(vaultBytes("/x/ab/a/file.txt"), QByteArray("f"));

    // /x/a into /x/a/b: stop 9 without a name; answer 1 skips it.
    Results r;
    // A move and not a copy, so the checks after the answer also show that a skipped item keeps
    // its source.
    manager.operateDiskFile({a}, b, false, r.block());
    EXPECT_EQ(r.lines, std::vector<std::string>{"12+1 9"});
    manager.continueOperateDiskFileWithIsToSelfType(1);
    EXPECT_EQ(r.lines, (std::vector<std::string>{"12+1 9", "ok"}));
    EXPECT_TRUE(vaultHas("/x", "a"));
    EXPECT_EQ(vaultBytes("/x/a/file.txt"), QByteArray("f"));

    // /x/a into /x/a itself, after another item that goes there fine.
    Results self;
    manager.operateDiskFile({ab, a}, a, true, self.block());
    EXPECT_EQ(self.lines, std::vector<std::string>{"12+1 9"});
    // The first item was copied before the stop. /x/ab already contains the copy of a made above,
    // hence the path /x/a/ab/a/file.txt.
    EXPECT_EQ(vaultBytes("/x/a/ab/a/file.txt"), QByteArray("f"));
    manager.continueOperateDiskFileWithIsToSelfType(2);  // cancels: nothing more
    EXPECT_EQ(self.lines.size(), 1u);
}

TEST_F(QVTransferTest, ProgressReportsAndOneResultPerAnswer)
{
    const qint64 mib = 1024 * 1024;
    writeFile(mac("in/one.bin"), randomBytes(5 * mib, 4));
    writeFile(mac("in/two.txt"), "two");
    writeFile(mac("in/three.txt"), "three");
    writeFile(mac("old/two.txt"), "old");
    // Gives the second of the three items a conflict, so the run stops between two files that go
    // through.
    ASSERT_EQ(encode({"old/two.txt"}, root), std::vector<std::string>{"ok"});

    std::vector<std::pair<std::string, quint64>> reports;
    manager.setEncodeProgressBlock([&](quint64 total, quint64 done, const QString &name) {
        // 3 bytes of two.txt and 5 bytes of three.txt make the 8. A file that is skipped later
        // still counts in the total, and the total doesn't change during the run.
        EXPECT_EQ(total, quint64(5 * mib + 8));
        reports.push_back({name.toStdString(), done});
    });
    Results results;
    manager.startEncoderSelectedFilePath(
        {computerNode(mac("in/one.bin")), computerNode(mac("in/two.txt")), computerNode(mac("in/three.txt"))},
        root, results.block());
    EXPECT_EQ(results.lines, std::vector<std::string>{"8+1 6 exist=two.txt"});
    manager.continueEncodeFileWithIsExistType(2);
    EXPECT_EQ(results.lines, (std::vector<std::string>{"8+1 6 exist=two.txt", "ok"}));

    const quint64 five = quint64(5 * mib);
    // Each item is reported at its start with the bytes done so far, and then after each chunk of
    // up to 2 MiB. The skipped two.txt adds nothing, so the last value is 5 MiB + 5, three bytes
    // short of the total.
    const std::vector<std::pair<std::string, quint64>> expected = {
        {"one.bin", 0}, {"one.bin", quint64(2 * mib)}, {"one.bin", quint64(4 * mib)}, {"one.bin", five},
        {"two.txt", five},  // its start, then again after the answer
        {"two.txt", five}, {"three.txt", five}, {"three.txt", five + 5}};
    EXPECT_EQ(reports, expected);
    EXPECT_FALSE(manager.encodeProgressBlock());  // dropped at the end of the run
}

TEST_F(QVTransferTest, CancelDuringAChunkRemovesThePartialFileAndReportsNothing)
{
    const QByteArray big = randomBytes(9 * 1024 * 1024, 5);
    writeFile(mac("in/big.bin"), big);
    writeFile(mac("in/after.txt"), "after");

    // Encode: the partial vault file goes.
    int chunks = 0;
    // A done value of 0 is the report at the start and is passed over. The counter goes up with
    // each chunk, so the cancel is sent once, and the count also shows whether chunks went on
    // after it.
    manager.setEncodeProgressBlock([&](quint64, quint64 done, const QString &) {
        if (done > 0 && ++chunks == 1) {
            // The run is blocked inside this callback until the other thread has finished. The
            // cancel must therefore only mark the run and return; if it waited for the run to end,
            // the two threads would wait for each other forever.
            std::thread other([&] { manager.cancelEncodeFile(); });
            other.join();
        }
    });
    std::vector<std::string> lines = encode({"in/big.bin", "in/after.txt"}, root);
    EXPECT_TRUE(lines.empty());
    // Nine MiB would make five chunks. A count of one shows that the run stopped at the first
    // check after the cancel.
    EXPECT_EQ(chunks, 1);
    EXPECT_FALSE(vaultHas("/", "big.bin"));
    EXPECT_FALSE(vaultHas("/", "after.txt"));
    EXPECT_TRUE(root->allSubFileArray().isEmpty());
    manager.continueEncodeFile();  // a dropped run stays dropped
    EXPECT_TRUE(root->allSubFileArray().isEmpty());

    // Decode: the partial computer file goes.
    ASSERT_EQ(encode({"in/big.bin"}, root), std::vector<std::string>{"ok"});
    QDir().mkpath(mac("out"));
    chunks = 0;
    manager.setDecodeProgressBlock([&](quint64, quint64 done, const QString &) {
        if (done > 0 && ++chunks == 1) {
            std::thread other([&] { manager.cancelDecodeFile(); });
            other.join();
        }
    });
    EXPECT_TRUE(decode({child(root, "big.bin")}, computerNode(mac("out"))).empty());
    EXPECT_FALSE(QFileInfo::exists(mac("out/big.bin")));

    // Copy: the partial vault copy goes.
    const ProtectPtr d = makeFolder(root, "d");
    chunks = 0;
    manager.setOperateDiskProgressBlock([&](quint64, quint64 done, const ProtectPtr &) {
        if (done > 0 && ++chunks == 1) {
            std::thread other([&] { manager.cancelOperateDiskFiles(); });
            other.join();
        }
    });
    // The last argument is false, so this is a move. The source must survive the cancel, in the
    // store as well as in the tree, and the two checks at the end make sure of it.
    EXPECT_TRUE(operate({child(root, "big.bin")}, d, false).empty());
    EXPECT_FALSE(vaultHas("/d", "big.bin"));
    EXPECT_EQ(vaultBytes("/big.bin"), big);
    EXPECT_TRUE(child(root, "big.bin"));
}

// Locking while a file is being written: the log-out must let the run's
// cancel remove the partial file before it detaches, so after signing in
// again the file is absent, never listed at its full size and cut short.
TEST_F(QVTransferTest, LockDuringATransferLeavesNoCutOffFile)
{
    // 16 MiB makes eight chunks of 2 MiB, which leaves plenty to write when the lock arrives at
    // the third.
    const QByteArray big = randomBytes(16 * 1024 * 1024, 9);
    writeFile(mac("in/big.bin"), big);
    ASSERT_EQ(encode({"in/big.bin"}, root), std::vector<std::string>{"ok"});
    const ProtectPtr d = makeFolder(root, "d");

    // After a few chunks another thread locks; the worker goes on only once
    // the lock is done or has had ample time to be (it waits for the worker).
    std::thread lock;
    int chunks = 0;
    auto lockAfterThreeChunks = [&](quint64 done) {
        if (done == 0 || ++chunks != 3)
            return;
        // The log-out waits for the running transfer, so it can't be called from this callback:
        // the transfer would be waiting for itself. It gets its own thread, which the test joins
        // later.
        lock = std::thread([&] { manager.logOutComplate({}); });
        QElapsedTimer waited;
        waited.start();
        // Normally this runs into the limit, since the log-out can't finish while the transfer is
        // held here. Without the limit both threads would wait forever. If the log-out did not
        // wait for the transfer, the loop would end early and the following writes would meet a
        // detached vault.
        while (manager.mountSucess() && waited.elapsed() < 500)
            std::this_thread::yield();
    };
    // Each row names the folder where the partial file would appear and the transfer that writes
    // it. The functions capture by reference, so they use the root that is current when they run;
    // the second row gets the one loaded after the first lock.
    struct Row {
        const char *name;
        QString folder;
        std::function<void()> run;
    } rows[] = {
        {"encode", QStringLiteral("/"),
         [&] {
             manager.setEncodeProgressBlock([&](quint64, quint64 done, const QString &) { lockAfterThreeChunks(done); });
             writeFile(mac("in2/new.bin"), big);
             encode({"in2/new.bin"}, root);
         }},
        {"copy", QStringLiteral("/d"),
         [&] {
             manager.setOperateDiskProgressBlock(
                 [&](quint64, quint64 done, const ProtectPtr &) { lockAfterThreeChunks(done); });
             operate({child(root, "big.bin")}, d, true);
         }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        chunks = 0;
        std::thread worker(row.run);
        // The lock thread is started from the worker. Joining the worker first makes sure that the
        // variable is set before it is read here.
        worker.join();
        // If the third chunk never came, there is no thread to join, and calling join would throw
        // an exception.
        ASSERT_TRUE(lock.joinable());
        lock.join();
        EXPECT_FALSE(manager.mountSucess());
        manager.setOperateDiskProgressBlock({});

        // Opens the same vault again without creating an account, so the checks see what reached
        // the drive and not what was in memory.
        attach(drive.path(), false);
        const QString name = row.folder == QLatin1String("/") ? QStringLiteral("new.bin") : QStringLiteral("big.bin");
        EXPECT_FALSE(vaultHas(row.folder, name));
        // Not being listed isn't enough: the file must not open by its path either. The untouched
        // big.bin is read as well, to show that the lock harmed nothing that was complete.
        EXPECT_EQ(vaultBytes(QVProtectFileWrapper::joinVaultPath(row.folder, name)), "<missing>");
        EXPECT_EQ(vaultBytes(QStringLiteral("/big.bin")), big);
    }
}

TEST_F(QVTransferTest, CancelWhilePausedAndANewStartDropTheRun)
{
    writeFile(mac("in/a.txt"), "new");
    writeFile(mac("in/b.txt"), "b");
    writeFile(mac("old/a.txt"), "old");
    ASSERT_EQ(encode({"old/a.txt"}, root), std::vector<std::string>{"ok"});

    Results paused;
    manager.startEncoderSelectedFilePath({computerNode(mac("in/a.txt"))}, root, paused.block());
    ASSERT_EQ(paused.lines.size(), 1u);
    // Cancelling a paused run reports nothing, and the late answer that follows finds no run to
    // act on. The item must not appear under its keep-both name.
    manager.cancelEncodeFile();
    manager.continueEncodeFileWithIsExistType(4);
    EXPECT_EQ(paused.lines.size(), 1u);
    EXPECT_FALSE(vaultHas("/", "a(0).txt"));

    Results first, second;
    manager.startEncoderSelectedFilePath({computerNode(mac("in/a.txt"))}, root, first.block());
    ASSERT_EQ(first.lines.size(), 1u);
    // Starting a new run silently replaces the paused one. The first callback gets no further
    // line, not even an error.
    manager.startEncoderSelectedFilePath({computerNode(mac("in/b.txt"))}, root, second.block());
    manager.continueEncodeFileWithIsExistType(4);  // meets the new, finished run
    EXPECT_EQ(first.lines.size(), 1u);
    EXPECT_EQ(second.lines, std::vector<std::string>{"ok"});
    EXPECT_FALSE(vaultHas("/", "a(0).txt"));
}

// A decode writes under a temporary name: a file whose read comes up short
// (or that the store finds damaged at its end) leaves nothing behind.
TEST_F(QVTransferTest, AShortVaultFileFailsDecodeAndLeavesNothing)
{
    // The file is declared with 1,000 bytes but receives only 500, and closing it still succeeds.
    // The store now lists a file whose content ends too early.
    const fs_handle h = fs_open("/short.bin", FS_OPEN_WRITE, 1000);
    ASSERT_GE(h, 0);
    const QByteArray half = randomBytes(500, 6);
    ASSERT_EQ(fs_write(h, half.constData(), 500), 500);
    ASSERT_EQ(fs_close(h), 0);
    // The file was written through the store's calls, so the manager's tree doesn't know it until
    // it is read again.
    reloadTree();
    QDir().mkpath(mac("out"));
    Results results;
    manager.startDecoderSelectedProtectFile({child(root, "short.bin")}, computerNode(mac("out")), results.block());
    EXPECT_EQ(results.lines, std::vector<std::string>{"7+1 8 error=short.bin"});
    // Hidden entries are included, so a temporary file left behind would show up even if its name
    // started with a dot.
    EXPECT_EQ(QDir(mac("out")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    manager.continueDecodeFileWithIsErrorType(2);  // skip it
    EXPECT_EQ(results.lines, (std::vector<std::string>{"7+1 8 error=short.bin", "ok"}));
    EXPECT_EQ(QDir(mac("out")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());

    // The same inside a folder: its other files arrive, the short one does not.
    ASSERT_EQ(fs_mkdir("/f"), 0);
    // a.txt gets exactly the 500 bytes it declared, while short.bin gets half of its 1,000. The
    // pair shows that one bad file doesn't stop the others in its folder.
    for (const auto &[path, declared] : {std::pair{"/f/a.txt", 500}, std::pair{"/f/short.bin", 1000}}) {
        const fs_handle f = fs_open(path, FS_OPEN_WRITE, quint64(declared));
        ASSERT_GE(f, 0);
        ASSERT_EQ(fs_write(f, half.constData(), 500), 500);
        ASSERT_EQ(fs_close(f), 0);
    }
    reloadTree();
    Results folder;
    manager.startDecoderSelectedProtectFile({child(root, "f")}, computerNode(mac("out")), folder.block());
    // A failure inside a folder is reported as code 7 for the folder, where a file that was
    // selected itself gives code 8.
    EXPECT_EQ(folder.lines, std::vector<std::string>{"7+1 7 error=f"});
    EXPECT_EQ(QDir(mac("out/f")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("a.txt")});
}

// A full disk: nothing under the real name, and the reason says so.
TEST_F(QVTransferTest, ADecodeIntoAFullDiskLeavesNothingAndSaysTheDiskIsFull)
{
    SmallTmpfs small(mac("small"), "1m");
    if (!small.mounted())
        GTEST_SKIP() << "no tmpfs (needs root): " << small.error.toStdString();
    // At 3 MiB this can't fit on the 1 MiB disk. The one inside the folder has a name that sorts
    // last, so small.txt is handled before the disk fills up.
    writeFile(mac("in/big.bin"), randomBytes(3 * 1024 * 1024, 9));
    writeFile(mac("in/f/small.txt"), "small");
    writeFile(mac("in/f/zbig.bin"), randomBytes(3 * 1024 * 1024, 10));
    ASSERT_EQ(encode({"in/big.bin", "in/f"}, root), std::vector<std::string>{"ok"});
    reloadTree();

    Results results;
    manager.startDecoderSelectedProtectFile({child(root, "big.bin"), child(root, "f")}, computerNode(mac("small")),
                                            results.block());
    EXPECT_EQ(results.lines, std::vector<std::string>{"7+1 8 error=big.bin reason=String_180"});
    const auto entries = [&](const char *folder) {
        return QDir(mac(QLatin1String(folder))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    };
    EXPECT_EQ(entries("small"), QStringList());
    manager.continueDecodeFileWithIsErrorType(2);  // skip: the folder next
    // When the reason is known, the line for the folder names the file that failed, not the
    // folder. It also shows that the failed big.bin gave its space back, since small.txt could be
    // written.
    EXPECT_EQ(results.lines, (std::vector<std::string>{"7+1 8 error=big.bin reason=String_180",
                                                       "7+1 7 error=zbig.bin reason=String_180"}));
    EXPECT_EQ(entries("small/f"), QStringList{QStringLiteral("small.txt")});
}

// Computer names the store cannot hold: the item fails with its name and
// the reason, and a skip goes on with the rest of the run. Inside a folder
// they are left out and the rest of the folder goes in.
TEST_F(QVTransferTest, NamesTheStoreRefusesFailOneItemEachAndTheRunGoesOn)
{
    writeFile(mac("in/p/a.txt"), "a");
    writeFile(mac("in/p/what?.txt"), "refused");
    writeFile(mac("in/p/z1.txt"), "z1");
    writeFile(mac("in/p/z2.txt"), "z2");
    // The doubled backslash is a single one in the name, which is a legal character in a Linux
    // file name.
    writeFile(mac("in/back\\slash.txt"), "refused too");
    writeFile(mac("in/later.txt"), "later");

    Results results;
    manager.startEncoderSelectedFilePath(
        {computerNode(mac("in/p")), computerNode(mac("in/back\\slash.txt")), computerNode(mac("in/later.txt"))},
        root, results.block());
    // The folder stops once, after all its files were tried: z1.txt and z2.txt sort after the
    // refused name and still arrive. A refused file that was selected itself comes next, with code
    // 8.
    EXPECT_EQ(results.lines, std::vector<std::string>{"8+1 7 error=what?.txt reason=String_179"});
    manager.continueEncodeFileWithIsErrorType(2);
    EXPECT_EQ(results.lines.back(), "8+1 8 error=back\\slash.txt reason=String_179");
    manager.continueEncodeFileWithIsErrorType(2);
    EXPECT_EQ(results.lines.back(), "ok");
    reloadTree();
    EXPECT_EQ(childNames(root), (QStringList{QStringLiteral("later.txt"), QStringLiteral("p")}));
    EXPECT_EQ(childNames(child(root, "p")),
              (QStringList{QStringLiteral("a.txt"), QStringLiteral("z1.txt"), QStringLiteral("z2.txt")}));
    // Nothing may have been stored under the part of the name before the question mark either.
    EXPECT_LT(fs_open("/p/what", FS_OPEN_READ, 0), 0);
}

// How often each folder index was renamed into place while it lives (the
// moves record left out).
class IndexWrites
{
public:
    IndexWrites()
    {
        counts().clear();
        // The hook is a plain function pointer, so the lambda can't capture anything and has to
        // count in a static map. Returning 0 lets the real call go on; an error number would make
        // it fail.
        fs_syscall_hook = [](const char *op, const char *path) {
            if (std::strcmp(op, "rename") == 0 && !QByteArray(path).endsWith("/moves"))
                ++counts()[path];
            return 0;
        };
    }
    // Only one hook exists for the whole process, so two of these objects must not overlap. The
    // counts stay readable after the object is gone, until the next one clears them.
    ~IndexWrites() { fs_syscall_hook = nullptr; }
    static std::map<std::string, int> &counts()
    {
        static std::map<std::string, int> seen;
        return seen;
    }
};

// A paste of several items, copy or move, is one change of the store: each
// folder index it touches is written once.
TEST_F(QVTransferTest, PasteOfSeveralItemsWritesEachIndexOnce)
{
    writeFile(mac("in/a.txt"), "a");
    writeFile(mac("in/b.txt"), "b");
    writeFile(mac("in/f/c.txt"), "c");
    writeFile(mac("in/f/g/d.txt"), "d");
    ASSERT_EQ(encode({"in/a.txt", "in/b.txt", "in/f"}, root), std::vector<std::string>{"ok"});
    const ProtectPtr copies = makeFolder(root, "copies");
    const ProtectPtr moved = makeFolder(root, "moved");
    ASSERT_TRUE(copies && moved);
    // The folder first: what a move does after it is in the same commit.
    const QList<ProtectPtr> items{child(root, "f"), child(root, "a.txt"), child(root, "b.txt")};

    struct Case {
        ProtectPtr into;
        bool isCopy;
        size_t indexes;  // copy: the destination, f and g; move: the root's too
    };
    // The copy has to run first, since the move takes the sources out of the root. For the copy
    // the indexes are those of /copies, /copies/f and /copies/f/g; the move also takes the three
    // items out of the root's index, which makes four.
    for (const Case &c : {Case{copies, true, 3}, Case{moved, false, 4}}) {
        std::map<std::string, int> writes;
        {
            // The inner block limits the counting to the paste itself. The counts are copied out
            // before it ends, and the reads below run without the hook.
            IndexWrites count;
            EXPECT_EQ(operate(items, c.into, c.isCopy), std::vector<std::string>{"ok"});
            writes = IndexWrites::counts();
        }
        EXPECT_EQ(writes.size(), c.indexes) << (c.isCopy ? "copy" : "move");
        for (const auto &[path, times] : writes)
            EXPECT_EQ(times, 1) << path;
        EXPECT_EQ(childNames(c.into), (QStringList{"a.txt", "b.txt", "f"}));
        EXPECT_EQ(vaultBytes(c.into->filePath() + "/f/g/d.txt"), QByteArray("d"));
    }
    EXPECT_EQ(childNames(root), (QStringList{"copies", "moved"}));
}

// The drive refusing the commit of a paste: the paste fails on its last
// item, the vault is as before it (every listed file reads), and so is the
// tree: no copy that the store lacks, every source it kept.
TEST_F(QVTransferTest, PasteWhoseCommitFailsLeavesVaultAndTreeAsBefore)
{
    writeFile(mac("in/a.txt"), "a");
    writeFile(mac("in/b.txt"), "b");
    writeFile(mac("in/c.txt"), "c");
    ASSERT_EQ(encode({"in/a.txt", "in/b.txt", "in/c.txt"}, root), std::vector<std::string>{"ok"});
    const ProtectPtr into = makeFolder(root, "into");
    ASSERT_TRUE(into);
    const QList<ProtectPtr> items{child(root, "a.txt"), child(root, "b.txt"), child(root, "c.txt")};
    const QStringList before{"a.txt", "b.txt", "c.txt", "into"};

    // The same nodes are used in both rounds. The move can only work on them if the failed copy
    // left the tree as it was.
    for (const bool isCopy : {true, false}) {
        std::vector<std::string> lines;
        {
            syscall_fault fault("rename", 1, EIO, true);
            lines = operate(items, into, isCopy);
            // Makes sure that the fault was really hit. Without this the test could not tell a
            // failed commit from some other failure.
            EXPECT_FALSE(fault.refused().empty());
        }
        // All three items were prepared without trouble and are committed together at the end, so
        // the failure falls on the last one.
        EXPECT_EQ(lines, std::vector<std::string>{"12+1 8 error=c.txt"}) << (isCopy ? "copy" : "move");
        // The failed run is still waiting for an answer. It has to be dropped before the next
        // round, as its callback belongs to the helper call that has returned.
        manager.cancelOperateDiskFiles();
        EXPECT_EQ(childNames(root), before);
        EXPECT_TRUE(childNames(into).isEmpty());
        // Each file's content is its own name, so one loop can check that every source still reads
        // correctly and that no copy is listed.
        for (const char *name : {"a", "b", "c"}) {
            EXPECT_EQ(vaultBytes(QStringLiteral("/%1.txt").arg(name)), QByteArray(name));
            EXPECT_FALSE(vaultHas("/into", QStringLiteral("%1.txt").arg(name)));
        }
    }
    // The tree still says what the store does: the same paste goes through now.
    EXPECT_EQ(operate({child(root, "a.txt")}, into, false), std::vector<std::string>{"ok"});
    EXPECT_EQ(vaultBytes("/into/a.txt"), QByteArray("a"));
    EXPECT_EQ(childNames(into), QStringList{"a.txt"});
}

TEST_F(QVTransferTest, MovingAFolderWhoseThirdFileFailsKeepsWhatWasNotMoved)
{
    writeFile(mac("in/m/f1"), "1");
    writeFile(mac("in/m/f2"), "2");
    writeFile(mac("in/m/f4"), "4");
    ASSERT_EQ(encode({"in/m"}, root), std::vector<std::string>{"ok"});
    // Declares 10 bytes and writes one, so reading f3 comes up short and its move fails. It is
    // written directly to the store, which is why the tree has to be read again before m is looked
    // up.
    const fs_handle h = fs_open("/m/f3", FS_OPEN_WRITE, 10);
    ASSERT_GE(h, 0);
    ASSERT_EQ(fs_write(h, "3", 1), 1);
    ASSERT_EQ(fs_close(h), 0);
    ASSERT_TRUE(makeFolder(root, "dest"));
    reloadTree();
    const ProtectPtr m = child(root, "m");
    ASSERT_EQ(childNames(m), (QStringList{"f1", "f2", "f3", "f4"}));
    QStringList order;
    // Takes the unsorted order of the tree on purpose. The test only makes sense if f1 and f2 are
    // moved before f3 fails and f4 comes after it.
    for (const ProtectPtr &c : m->allSubFileArray())
        order << c->fileName();
    ASSERT_EQ(order.indexOf("f3"), 2) << "the store lists by name";

    // Unlike encode and decode, a move stops at the first file of a folder that fails. Files
    // already moved stay at the destination, and f3 and f4 stay in the source, so no file is lost
    // or left in both places.
    EXPECT_EQ(operate({m}, child(root, "dest"), false), std::vector<std::string>{"12+1 7 error=m"});
    EXPECT_EQ(vaultBytes("/dest/m/f1"), QByteArray("1"));
    EXPECT_EQ(vaultBytes("/dest/m/f2"), QByteArray("2"));
    EXPECT_FALSE(vaultHas("/m", "f1"));
    EXPECT_FALSE(vaultHas("/m", "f2"));
    EXPECT_TRUE(vaultHas("/m", "f3"));
    EXPECT_EQ(vaultBytes("/m/f4"), QByteArray("4"));
    EXPECT_EQ(childNames(m), (QStringList{"f3", "f4"}));
    manager.cancelOperateDiskFiles();
}

// A drive that fills up during an encode: the file stops with 8 and the
// vault stays readable with everything written before.
TEST_F(QVTransferTest, EncodeIntoAFullDriveStopsAndLeavesTheVaultReadable)
{
    QTemporaryDir small;
    ASSERT_TRUE(small.isValid());
    if (::mount("tmpfs", small.path().toUtf8().constData(), "tmpfs", 0, "size=2m") != 0)
        GTEST_SKIP() << "mounting a 2 MiB tmpfs failed (" << strerror(errno) << "); it needs root";
    // Declared after the temporary folder and so destroyed before it: the unmount comes first and
    // the folder can then be deleted. The detach flag lets the unmount succeed even if something
    // still holds a file open there.
    struct Unmount
    {
        QString path;
        ~Unmount() { ::umount2(path.toUtf8().constData(), MNT_DETACH); }
    } unmount{small.path()};

    // Leaves the vault that SetUp attached, since the manager works with one drive at a time in
    // these tests.
    manager.logOutComplate([](const QVDiskResultObjct &) {});
    attach(small.path(), true);
    writeFile(mac("in/kept.txt"), "kept");
    writeFile(mac("in/big.bin"), randomBytes(4 * 1024 * 1024, 7));
    ASSERT_EQ(encode({"in/kept.txt"}, root), std::vector<std::string>{"ok"});
    // The store's ENOSPC reaches the prompt as the drive being full.
    EXPECT_EQ(encode({"in/big.bin"}, root), std::vector<std::string>{"8+1 8 error=big.bin reason=String_181"});
    EXPECT_EQ(childNames(root), QStringList{"kept.txt"});
    manager.cancelEncodeFile();

    // Opens the vault again from the drive, so that the reads below don't depend on anything the
    // manager kept in memory.
    manager.logOutComplate([](const QVDiskResultObjct &) {});
    attach(small.path(), false);
    EXPECT_EQ(vaultBytes("/kept.txt"), QByteArray("kept"));
    EXPECT_TRUE(child(root, "kept.txt"));
    // The small drive goes away when this function returns, before TearDown runs, so the vault has
    // to be detached here.
    manager.logOutComplate([](const QVDiskResultObjct &) {});
}

// The drive failing the sync that puts a run's files on it (a stick pulled
// then): the run ends as a failed file, not as a success.
TEST_F(QVTransferTest, EncodeWhoseCommitFailsEndsAsAFailedFile)
{
    writeFile(mac("in/a.txt"), "a");
    writeFile(mac("in/b.txt"), "b");
    // The folder's sync right after its index was renamed into place fails.
    static bool renamed;
    renamed = false;
    // Each rename sets the flag anew, so only syncs that follow a rename of the index itself fail.
    // Syncs of other steps go through, which places the failure exactly at the commit.
    fs_syscall_hook = [](const char *op, const char *path) {
        if (strcmp(op, "rename") == 0)
            renamed = QByteArray(path).endsWith("/.Quorvault/index");
        else if (renamed && strcmp(op, "fsync") == 0)
            return EIO;
        return 0;
    };
    const std::vector<std::string> lines = encode({"in/a.txt", "in/b.txt"}, root);
    // Removed before the cancel and the log-out, so their own writes are not refused too.
    fs_syscall_hook = nullptr;
    EXPECT_EQ(lines, std::vector<std::string>{"8+1 8 error=b.txt"});
    manager.cancelEncodeFile();
}

// 20,000 selected items on a thread with a 512 KiB stack: every one meets a
// conflict and the answer "skip all" runs through the rest in one call.
TEST_F(QVTransferTest, TwentyThousandItemsDoNotExhaustTheStack)
{
    // The folder exists only in memory. Each item meets the node same.txt in it and is skipped, so
    // nothing is read or written and the run consists of nothing but its item loop.
    const ProtectPtr folder = QVProtectFileWrapper::create();
    folder->setIsDirectory(true);
    folder->setParentFolderPath(QStringLiteral("/"));
    folder->setFileName(QStringLiteral("many"));
    const ProtectPtr there = QVProtectFileWrapper::create();
    there->setFileName(QStringLiteral("same.txt"));
    folder->appendSubFile(there);
    QList<ComputerPtr> items;
    for (int i = 0; i < 20000; ++i) {
        const ComputerPtr item = QVFileWrapper::create();
        item->setParentFolderPath(computer.path());
        item->setFileName(QStringLiteral("same.txt"));
        items << item;
    }

    Results results;
    int starts = 0;
    manager.setEncodeProgressBlock([&](quint64, quint64, const QString &) { ++starts; });
    QElapsedTimer timer;
    // QThread is used because its stack size can be chosen, and this has to happen before it
    // starts. 512 KiB shared by 20,000 items is about 26 bytes for each, so any recursion per item
    // would overflow it.
    QThread *worker = QThread::create([&] {
        timer.start();
        manager.startEncoderSelectedFilePath(items, folder, results.block());
        manager.continueEncodeFileWithIsExistType(1);
    });
    worker->setStackSize(512 * 1024);
    worker->start();
    worker->wait();  // the test program's time limit catches a hang
    delete worker;
    EXPECT_EQ(results.lines, (std::vector<std::string>{"8+1 6 exist=same.txt", "ok"}));
    // One start for each item, plus a second one for the first item, which is started again after
    // the answer.
    EXPECT_EQ(starts, 20001);
    RecordProperty("milliseconds", int(timer.elapsed()));
    std::printf("20,000 items ran in %lld ms\n", static_cast<long long>(timer.elapsed()));
}

// Names that would address another place than the one chosen fail their
// item: a vault name that is not one plain component on the computer, a
// computer name the store would read as a path or as a file part.
TEST_F(QVTransferTest, NamesThatWouldAddressAnotherPlaceFailTheirItem)
{
    writeFile(mac("in/f/ok.txt"), "ok");
    writeFile(mac("in/what?.txt"), "q");
    writeFile(mac("in/back\\slash.txt"), "b");
    ASSERT_EQ(encode({"in/f"}, root), std::vector<std::string>{"ok"});
    EXPECT_EQ(encode({"in/what?.txt"}, root), std::vector<std::string>{"8+1 8 error=what?.txt reason=String_179"});
    manager.cancelEncodeFile();
    EXPECT_EQ(encode({"in/back\\slash.txt"}, root),
              std::vector<std::string>{"8+1 8 error=back\\slash.txt reason=String_179"});
    manager.cancelEncodeFile();
    EXPECT_FALSE(vaultHas("/", "what?.txt"));
    // If the backslash were read as a separator, a folder named "back" would appear in the vault.
    EXPECT_FALSE(vaultHas("/", "back"));

    // A damaged vault could list "..": decoding it must not climb out.
    const ProtectPtr f = child(root, "f");
    // The node is built by hand and added to the tree only; the store has no such entry. The
    // decode has to reject it by its name, before it makes a path from it.
    const ProtectPtr up = QVProtectFileWrapper::create();
    up->setParentFolderPath(QStringLiteral("/f"));
    up->setFileName(QStringLiteral(".."));
    up->setParentWrapper(f);
    f->appendSubFile(up);
    // The target lies one level down, so that going up from it would land in "out", where the last
    // check would find whatever was written.
    QDir().mkpath(mac("out/deeper"));
    EXPECT_EQ(decode({f}, computerNode(mac("out/deeper"))), std::vector<std::string>{"7+1 7 error=f"});
    manager.cancelDecodeFile();
    // Selected directly, the bad name is reported itself with code 8; inside the folder it made
    // the folder fail with code 7.
    EXPECT_EQ(decode({up}, computerNode(mac("out/deeper"))), std::vector<std::string>{"7+1 8 error=.."});
    manager.cancelDecodeFile();
    EXPECT_EQ(QDir(mac("out")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"deeper"});
}
