// The vault tree operations against a real store in a temporary folder
// standing for the drive.
#include "QVDiskFileManager.h"
#include "QVDiskResultObjct.h"
#include "QVProtectFileWrapper.h"
#include "QVTool.h"
#include "fs.h"
#include "fs/syscall_fault.h"
#include "node_names.h"
#include "trial_vault.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QLoggingCategory>
#include <QStringList>
#include <QTimeZone>

#include <cstring>
#include <map>
#include <time.h>
#include <optional>

namespace {

// The lambda runs during static initialisation, before any test. The variable exists only to give
// that call a place; warnings of the category still get through.
const bool quietNodes = [] {
    QLoggingCategory::setFilterRules(QStringLiteral("quorvault.tree.info=false"));
    return true;
}();

using NodePtr = std::shared_ptr<QVProtectFileWrapper>;
using NodeList = QList<NodePtr>;

struct Outcome {
    bool success = false;
    QString area;
    // Kept as text, so expectations are written as strings such as "-1", and a missing code reads
    // as empty.
    QString code;
    NodePtr value;
};

Outcome outcomeOf(const QVDiskResultObjct &result)
{
    Outcome out;
    out.success = result.isSuccess();
    out.area = result.errorDic().value(DiskErrorEareKey).toString();
    out.code = result.errorDic().value(DiskErrorCodeKey).toString();
    out.value = result.successValue();
    return out;
}

// Returns null if no child has the name, but dereferences the parent unchecked. A nested call such
// as child(child(a, "B"), "x") therefore relies on the inner lookup having succeeded.
NodePtr child(const NodePtr &parent, const QString &name)
{
    for (const auto &node : parent->allSubFileArray())
        if (node->fileName() == name)
            return node;
    return nullptr;
}

// What the store lists in one folder: name -> (is folder, size, mtime).
struct Listed {
    bool folder;
    quint64 size;
    quint64 mtime;
};
// Asks the store itself, so a test can compare the manager's tree with what is really there. A
// folder that cannot be opened gives the same empty map as an empty folder, and the map orders by
// name, not by the store's order.
std::map<QString, Listed> storeListing(const QString &path)
{
    std::map<QString, Listed> out;
    fs_dirlist *list = fs_opendir(path.toUtf8().constData());
    if (!list)
        return out;
    // Zero-byte files are included here, unlike in the manager's tree.
    while (fs_dirent *entry = fs_readdir(list))
        out[QString::fromUtf8(entry->name)] = {entry->type == FS_DT_DIR, entry->size, entry->mtime};
    fs_closedir(list);
    return out;
}

class VaultTreeTest : public ::testing::Test
{
protected:
    QVDiskFileManager &manager = QVDiskFileManager::shareDiskFileManager();
    TrialVault trial{TrialVault::SharedManager};
    // loadRoot() returns only the node below this one, so this member is what owns the container
    // for the rest of the test.
    NodePtr container; // the last loaded tree, held as the vault area holds it

    // A fatal failure here makes the framework skip the test body, so no test runs on a half-built
    // vault.
    void SetUp() override { ASSERT_TRUE(trial.isReady()) << qPrintable(trial.failure()); }

    void TearDown() override { logOut(); }

    void attach()
    {
        bool attached = false;
        manager.startManagerWithDiskPath(trial.drive.path(), [&](const QVDiskResultObjct &r) { attached = r.isSuccess(); });
        ASSERT_TRUE(attached);
    }
    // Has to use the password the trial vault was created with. Tests that log out to provoke
    // refusals call attach() and then this to get back in.
    void signIn()
    {
        bool in = false;
        manager.loginWithPassword(QStringLiteral("secret12"), [&](const QVDiskResultObjct &r) { in = r.isSuccess(); });
        ASSERT_TRUE(in);
    }
    void logOut()
    {
        manager.logOutComplate([](const QVDiskResultObjct &) {});
    }

    // Folders and files are prepared through the store's own calls, so the manager's tree knows
    // nothing of them until the next load. The fatal checks need a function returning void.
    static void mkdir(const char *path) { ASSERT_EQ(fs_mkdir(path), 0) << path; }
    static void putFile(const char *path, const QByteArray &bytes)
    {
        const fs_handle handle = fs_open(path, FS_OPEN_WRITE, static_cast<uint64_t>(bytes.size()));
        ASSERT_GE(handle, 0) << path;
        // With no bytes the write is skipped, and opening and closing alone leave the zero-byte
        // file that several tests rely on.
        if (!bytes.isEmpty()) {
            ASSERT_EQ(fs_write(handle, bytes.constData(), int(bytes.size())), int(bytes.size()));
        }
        ASSERT_EQ(fs_close(handle), 0);
    }

    // The callback fills a local, so the manager has to answer before its call returns. Had it not
    // answered, the default Outcome would read as a failure without an area.
    Outcome load()
    {
        Outcome out;
        manager.acquireProtectFileWithComplate([&](const QVDiskResultObjct &r) { out = outcomeOf(r); });
        return out;
    }
    // A loaded tree has a fixed top: a container whose single child is the vault root, which holds
    // the real items. Null means the load failed or the shape was wrong, so callers assert on it
    // before use.
    NodePtr loadRoot()
    {
        Outcome out = load();
        EXPECT_TRUE(out.success);
        // Replaces the container of any earlier load; nodes from that load lose the owner this
        // member gave them.
        container = out.value;
        if (!out.value || out.value->allSubFileArray().size() != 1)
            return nullptr;
        return out.value->allSubFileArray().first();
    }
    Outcome newFolder(const QString &folderPath, const QString &name)
    {
        Outcome out;
        manager.createDirInFolderPath(folderPath, name, [&](const QVDiskResultObjct &r) { out = outcomeOf(r); });
        return out;
    }
    Outcome remove(const NodeList &nodes)
    {
        Outcome out;
        manager.removeProtectedFiles(nodes, [&](const QVDiskResultObjct &r) { out = outcomeOf(r); });
        return out;
    }
};

} // namespace

TEST_F(VaultTreeTest, LoadsTheWholeTreeLeavingOutEmptyFiles)
{
    mkdir("/A");
    putFile("/A/x.txt", "hello");
    putFile("/A/empty.bin", "");
    mkdir("/A/B");
    putFile("/A/B/deep.mp3", QByteArray(300, 'm'));
    putFile("/top.png", "png!");
    putFile("/zero", "");
    mkdir("/C");
    // A name that is not UTF-8 cannot be shown or addressed: left out.
    mkdir("/C/\xff\xfe");
    // Byte 0xC3 opens a two-byte UTF-8 sequence that the bracket cannot continue, so this name is
    // invalid as well. With both odd entries left out, /C loads as an empty folder.
    putFile("/C/\xc3(", "bad");

    // Store times show as UTC calendar fields, here on a machine eight hours
    // east of UTC.
    const QByteArray oldZone = qgetenv("TZ");
    // An unset variable and an empty one are different settings, so its presence is remembered
    // separately from its value.
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    // POSIX counts this offset westwards, so -8 means eight hours east of UTC.
    qputenv("TZ", "CST-8");
    tzset();
    const Outcome out = load();
    if (hadZone)
        qputenv("TZ", oldZone);
    else
        qunsetenv("TZ");
    // The old zone is back before the first fatal check; a failure further down would otherwise
    // leave the changed zone to every later test.
    tzset();
    ASSERT_TRUE(out.success);
    const NodePtr container = out.value;
    ASSERT_TRUE(container);
    // Container and root both have an empty name and an empty parent path, so only these flags
    // tell the two apart.
    EXPECT_TRUE(container->isRootContainerWrapper());
    EXPECT_TRUE(container->isDirectory());
    EXPECT_FALSE(container->isRootWrapper());
    EXPECT_EQ(container->fileName(), "");
    EXPECT_EQ(container->parentFolderPath(), "");
    EXPECT_EQ(container->parentWrapper(), nullptr);
    ASSERT_EQ(container->allSubFileArray().size(), 1);

    const NodePtr root = container->allSubFileArray().first();
    EXPECT_TRUE(root->isRootWrapper());
    EXPECT_TRUE(root->isDirectory());
    EXPECT_EQ(root->fileName(), "");
    EXPECT_EQ(root->parentFolderPath(), "");
    EXPECT_EQ(root->parentWrapper(), container);
    EXPECT_EQ(root->iconName(), "main44");
    EXPECT_EQ(root->createDateString(), "--");
    // The path is a bare slash although name and parent path are both empty.
    EXPECT_EQ(root->filePath(), "/");

    // Listing order is the store's; 0-byte files never appear.
    EXPECT_EQ(sortedNames(root->allSubFileArray()), QStringList({"A", "C", "top.png"}));
    const NodePtr a = child(root, "A");
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->isDirectory());
    EXPECT_EQ(a->fileType(), 0);
    EXPECT_EQ(a->iconName(), "NSFolder");
    // Direct children of the root have "/" as parent path, deeper ones a path without a trailing
    // slash, such as "/A". Joining the two must give /A and /A/x.txt, never //A.
    EXPECT_EQ(a->parentFolderPath(), "/");
    EXPECT_EQ(a->filePath(), "/A");
    EXPECT_EQ(a->parentWrapper(), root);
    EXPECT_EQ(sortedNames(a->allSubFileArray()), QStringList({"B", "x.txt"}));

    const NodePtr x = child(a, "x.txt");
    ASSERT_TRUE(x);
    EXPECT_FALSE(x->isDirectory());
    EXPECT_EQ(x->fileType(), QVTool::shareTool().changeFileTypeWithName("x.txt"));
    EXPECT_EQ(x->fileSize(), 5u);
    EXPECT_EQ(x->parentFolderPath(), "/A");
    EXPECT_EQ(x->filePath(), "/A/x.txt");

    const NodePtr deep = child(child(a, "B"), "deep.mp3");
    ASSERT_TRUE(deep);
    EXPECT_EQ(deep->parentFolderPath(), "/A/B");
    EXPECT_EQ(deep->filePath(), "/A/B/deep.mp3");
    EXPECT_EQ(deep->fileSize(), 300u);
    EXPECT_EQ(deep->iconName(), "main45");
    EXPECT_TRUE(child(root, "C")->allSubFileArray().isEmpty());

    // The expected text is built from the store's own time, formatted in UTC. Had the load used
    // the local zone set above, the two would differ by eight hours.
    const auto listed = storeListing("/A");
    const QString utc = QDateTime::fromSecsSinceEpoch(qint64(listed.at("x.txt").mtime), QTimeZone::utc())
                            .toString("yyyy-MM-dd HH:mm:ss");
    EXPECT_EQ(x->createDateString(), utc);
}

TEST_F(VaultTreeTest, EmptyVaultAndRefusedLoads)
{
    // A vault without items still has its root node; only the list below it is empty.
    const NodePtr root = loadRoot();
    ASSERT_TRUE(root);
    EXPECT_TRUE(root->allSubFileArray().isEmpty());

    logOut();
    Outcome out = load();
    EXPECT_FALSE(out.success);
    EXPECT_EQ(out.area, "5+1");
    // Code 1 is reported with no drive attached; code 2, further down, with a drive attached but
    // nobody signed in.
    EXPECT_EQ(out.code, "1");

    attach();
    out = load();
    EXPECT_FALSE(out.success);
    EXPECT_EQ(out.area, "5+1");
    EXPECT_EQ(out.code, "2");
    signIn();
}

TEST_F(VaultTreeTest, NewFolder)
{
    mkdir("/A");
    struct Case {
        const char *folder;
        const char *name;
        const char *area;
        const char *code;
    };
    // The first three names are stopped by the manager: code 3 for an empty name, code 4 for one
    // holding a slash or a colon. The last two names are valid and fail only in the store, because
    // A exists and /missing does not.
    const Case refused[] = {
        {"", "", "6+1", "3"},
        {"", "a/b", "6+1", "4"},
        {"", "bad:name", "6+1", "4"},
        {"", "A", "6+0", "-1"},      // exists: "fs_mkdir---1"
        {"/missing", "n", "6+0", "-1"},
    };
    for (const Case &c : refused) {
        const Outcome out = newFolder(c.folder, c.name);
        EXPECT_FALSE(out.success) << c.name;
        EXPECT_EQ(out.area, c.area) << c.name;
        EXPECT_EQ(out.code, c.code) << c.name;
    }

    // An empty folder path means the vault root.
    Outcome out = newFolder("", "New");
    ASSERT_TRUE(out.success);
    const NodePtr made = out.value;
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->isDirectory());
    EXPECT_EQ(made->fileName(), "New");
    // The parent path is the text that was passed in, so it is empty here, while a loaded child of
    // the root has "/". The full path comes out as /New all the same.
    EXPECT_EQ(made->parentFolderPath(), "");
    EXPECT_EQ(made->filePath(), "/New");
    // The new node is not linked to any tree; the caller has to insert it where it belongs.
    EXPECT_EQ(made->parentWrapper(), nullptr);
    EXPECT_EQ(made->iconName(), "NSFolder");
    EXPECT_EQ(made->fileSize(), 0u);
    EXPECT_TRUE(made->allSubFileArray().isEmpty());
    const QDateTime stamped = QDateTime::fromString(made->createDateString(), "yyyy-MM-dd HH:mm:ss");
    // The stamp is parsed and compared as local time, unlike the UTC text of loaded nodes. Five
    // seconds leave room for a slow run.
    EXPECT_LE(qAbs(stamped.secsTo(QDateTime::currentDateTime())), 5) << made->createDateString().toStdString();
    EXPECT_TRUE(storeListing("/").at("New").folder);

    out = newFolder("/A", "inner");
    ASSERT_TRUE(out.success);
    EXPECT_EQ(out.value->filePath(), "/A/inner");
    EXPECT_EQ(storeListing("/A").count("inner"), 1u);

    logOut();
    out = newFolder("", "X");
    EXPECT_EQ(out.area, "6+1");
    // The same two refusals as for loading: 1 while detached, 2 while attached but not signed in.
    EXPECT_EQ(out.code, "1");
    attach();
    out = newFolder("", "X");
    EXPECT_EQ(out.area, "6+1");
    EXPECT_EQ(out.code, "2");
    signIn();
}

TEST_F(VaultTreeTest, SizesAndWalk)
{
    mkdir("/D");
    putFile("/D/a.txt", QByteArray(10, 'a'));
    mkdir("/D/E");
    putFile("/D/E/b.txt", QByteArray(20, 'b'));
    mkdir("/D/E/F");
    putFile("/D/c.txt", QByteArray(30, 'c'));
    putFile("/D/E/F/d.txt", QByteArray(40, 'd'));
    putFile("/solo.bin", QByteArray(7, 's'));
    const NodePtr root = loadRoot();
    ASSERT_TRUE(root);
    const NodePtr d = child(root, "D");
    const NodePtr solo = child(root, "solo.bin");
    ASSERT_TRUE(d && solo);

    // 10 + 20 + 30 + 40: the files of every level count, and the folders add nothing.
    EXPECT_EQ(manager.protectWrapperSize(d), 100u);
    EXPECT_EQ(manager.protectWrapperSize(solo), 7u);
    EXPECT_EQ(manager.allSelectedProtectFileSize({d, solo}), 107u);
    const auto totals = manager.protectWrapperSizeAndFileNum(d);
    EXPECT_EQ(totals.size, 100u);
    // Only files are counted; the folders D, E and F are not.
    EXPECT_EQ(totals.number, 4u);
    const auto one = manager.protectWrapperSizeAndFileNum(solo);
    EXPECT_EQ(one.size, 7u);
    EXPECT_EQ(one.number, 1u);

    // Pre-order: the folder first, a subfolder's subtree before the next child.
    d->sortFilesWithType(QVSortNameAscending);
    const NodePtr e = child(d, "E");
    // The walk follows the order of the children, so D and E are sorted to make it predictable. F
    // holds a single file and needs no sorting.
    e->sortFilesWithType(QVSortNameAscending);
    NodeList folders;
    NodeList files;
    manager.seperateProtectFolderWrapper(d, folders, files);
    EXPECT_EQ(names(folders), QStringList({"D", "E", "F"}));
    // Traced: D leads with E, E leads with F, so d.txt comes first; then b.txt from E, and after
    // that D's own a.txt and c.txt.
    EXPECT_EQ(names(files), QStringList({"d.txt", "b.txt", "a.txt", "c.txt"}));
    // Depth counts from the parent's number (the vault root's is still 0).
    EXPECT_EQ(d->folderLever(), 1);
    // D is 1, E is 2 and F is 3.
    EXPECT_EQ(child(e, "F")->folderLever(), 3);

    NodeList none;
    // A file as the starting point adds nothing to either list, not even itself, so one list can
    // serve for both.
    manager.seperateProtectFolderWrapper(solo, none, none);
    EXPECT_TRUE(none.isEmpty());
}

TEST_F(VaultTreeTest, RenameKeepsOrReplacesExtensionAndRewritesSubtreePaths)
{
    putFile("/a.txt", "1");
    putFile("/b.txt", "1");
    putFile("/noext", "1");
    mkdir("/A");
    mkdir("/A/sub");
    putFile("/A/f.txt", "1");
    putFile("/A/sub/g.txt", "1");
    const NodePtr root = loadRoot();
    ASSERT_TRUE(root);
    QVTool &tool = QVTool::shareTool();

    struct Case {
        const char *from;
        const char *typed;
        const char *result;
    };
    // The rows build on one another: the second renames the c.txt that the first produced, so
    // their order matters.
    const Case cases[] = {
        {"a.txt", "c", "c.txt"},      // extension kept
        {"c.txt", "d.doc", "d.doc"},  // extension replaced
        {"noext", "plain", "plain"},  // neither has one
    };
    for (const Case &c : cases) {
        const NodePtr node = child(root, c.from);
        ASSERT_TRUE(node) << c.from;
        const qint64 type = node->fileType();
        // A null string means success; a refusal comes back as the message to show.
        EXPECT_TRUE(manager.renameProtectWrapper(node, c.typed).isNull()) << c.typed;
        EXPECT_EQ(node->fileName(), c.result);
        // The type must stay what it was before the rename, even in the row where .txt becomes
        // .doc.
        EXPECT_EQ(node->fileType(), type);
        EXPECT_EQ(storeListing("/").count(c.result), 1u) << c.result;
        EXPECT_EQ(storeListing("/").count(c.from), 0u) << c.from;
    }

    // Refused names and store refusals leave the node as it was.
    const NodePtr b = child(root, "b.txt");
    // The slash is refused as a bad name. The next line fails for another reason: d.doc has
    // existed since the second row above, so the name is taken.
    EXPECT_EQ(manager.renameProtectWrapper(b, "x/y"), tool.acquireLocallizedStringFromKey("String_98"));
    EXPECT_EQ(manager.renameProtectWrapper(b, "d.doc"), tool.acquireLocallizedStringFromKey("String_97"));
    EXPECT_EQ(b->fileName(), "b.txt");

    const NodePtr a = child(root, "A");
    EXPECT_TRUE(manager.renameProtectWrapper(a, "C").isNull());
    EXPECT_EQ(a->fileName(), "C");
    const NodePtr sub = child(a, "sub");
    // Each node stores its parent path as text, so renaming a folder has to rewrite the whole
    // subtree: f.txt one level down and g.txt two levels down.
    EXPECT_EQ(child(a, "f.txt")->parentFolderPath(), "/C");
    EXPECT_EQ(sub->parentFolderPath(), "/C");
    EXPECT_EQ(child(sub, "g.txt")->parentFolderPath(), "/C/sub");
    EXPECT_EQ(child(sub, "g.txt")->filePath(), "/C/sub/g.txt");
    EXPECT_EQ(storeListing("/C/sub").count("g.txt"), 1u);
}

TEST_F(VaultTreeTest, DeleteStopsBeforeFoldersWhenAFileIsRefused)
{
    mkdir("/A");
    putFile("/A/one.txt", "1");
    putFile("/A/gone.txt", "2");
    mkdir("/A/B");
    putFile("/A/B/two.txt", "3");
    const NodePtr root = loadRoot();
    ASSERT_TRUE(root);
    const NodePtr a = child(root, "A");
    // The store loses one file behind the tree's back: its removal fails.
    ASSERT_EQ(fs_unlink("/A/gone.txt"), 0);

    // Only the folder is selected; the files to delete come from the tree below it. Files go
    // first, and folders are touched only if every file could be removed.
    const Outcome out = remove({a});
    EXPECT_FALSE(out.success);
    EXPECT_EQ(out.area, "9+1");
    EXPECT_EQ(out.code, "1");
    // The other files are gone from store and tree; no folder was touched.
    EXPECT_TRUE(storeListing("/A").count("B"));
    // One refused file does not stop the rest: one.txt and two.txt are deleted although gone.txt
    // failed.
    EXPECT_EQ(storeListing("/A").count("one.txt"), 0u);
    EXPECT_TRUE(storeListing("/A/B").empty());
    // The node of the failed file stays in the tree even though the store no longer has it; a node
    // goes only when its own removal succeeded.
    EXPECT_EQ(sortedNames(a->allSubFileArray()), QStringList({"B", "gone.txt"}));
    EXPECT_TRUE(child(a, "B")->allSubFileArray().isEmpty());
    EXPECT_EQ(a->parentWrapper(), root);
    EXPECT_TRUE(root->containsSubFile(a));
}

TEST_F(VaultTreeTest, DeleteRemovesFilesThenFoldersDeepestFirst)
{
    mkdir("/A");
    putFile("/A/shown.txt", "1");
    // This file never reaches the tree, so the delete cannot list it among its files, yet /A has
    // to go with it inside.
    putFile("/A/hidden0", "");
    mkdir("/A/B");
    mkdir("/A/B/C");
    putFile("/A/B/C/c.txt", "1");
    putFile("/loose.txt", "1");
    mkdir("/K");
    putFile("/K/k.txt", "1");
    const NodePtr root = loadRoot();
    ASSERT_TRUE(root);
    const NodePtr a = child(root, "A");
    const NodePtr loose = child(root, "loose.txt");
    const NodePtr k = child(root, "K");
    // Reached twice by the delete, once through K and once as a selected item. A second removal of
    // the same path would fail, so it has to be dropped from the work.
    const NodePtr kFile = child(k, "k.txt");

    // A folder still listing a 0-byte file goes; a folder and a file inside
    // it selected together (search results) are removed once each.
    const Outcome out = remove({a, loose, k, kFile});
    EXPECT_TRUE(out.success) << out.area.toStdString() << " " << out.code.toStdString();
    EXPECT_TRUE(storeListing("/").empty());
    EXPECT_TRUE(root->allSubFileArray().isEmpty());
    // A removed node has its parent link cleared, which tells a holder that it no longer belongs
    // to a tree.
    EXPECT_EQ(a->parentWrapper(), nullptr);
    EXPECT_EQ(loose->parentWrapper(), nullptr);
    // Removed nodes stay usable for whoever still holds them.
    EXPECT_EQ(a->fileName(), "A");

    // Nothing selected counts as success, not as an error.
    EXPECT_TRUE(remove({}).success);
}

// How often each store file was renamed into place (folder indexes, the
// moves record) while it lives.
class RenameCount
{
public:
    // The hook is one global function pointer, so the lambda cannot capture anything; the counts
    // live in a static map instead. That map outlasts each object and is therefore emptied first.
    RenameCount()
    {
        counts().clear();
        fs_syscall_hook = [](const char *op, const char *path) {
            if (std::strcmp(op, "rename") == 0)
                ++counts()[path];
            // Zero lets the rename go ahead; the class only watches, and the delete under it still
            // succeeds.
            return 0;
        };
    }
    // Sets the hook to null and does not restore an earlier one, so two of these objects must not
    // overlap.
    ~RenameCount() { fs_syscall_hook = nullptr; }
    static std::map<std::string, int> &counts()
    {
        static std::map<std::string, int> seen;
        return seen;
    }
};

// A delete of several items is one change of the store: each folder index
// it touches is written once, not once an item.
TEST_F(VaultTreeTest, DeleteOfSeveralItemsWritesEachIndexOnce)
{
    mkdir("/A");
    for (const char *name : {"/A/1.txt", "/A/2.txt", "/A/3.txt"})
        putFile(name, "x");
    mkdir("/A/B");
    putFile("/A/B/b.txt", "x");
    putFile("/top.txt", "x");
    const NodePtr root = loadRoot();
    ASSERT_TRUE(root);
    const NodePtr a = child(root, "A");
    // Four items from /A and one from the root: five deletions that touch two surviving folders.
    const NodeList selection{child(a, "1.txt"), child(a, "2.txt"), child(a, "3.txt"), child(a, "B"),
                             child(root, "top.txt")};

    std::map<std::string, int> renames;
    {
        RenameCount count;
        EXPECT_TRUE(remove(selection).success);
        // Copied because the static map is emptied by the next RenameCount.
        renames = RenameCount::counts();
    }
    // The index of /A and the root index, once each.
    EXPECT_EQ(renames.size(), 2u);
    for (const auto &[path, times] : renames)
        EXPECT_EQ(times, 1) << path;
    EXPECT_TRUE(storeListing("/A").empty());
    EXPECT_TRUE(a->allSubFileArray().isEmpty());
    EXPECT_EQ(sortedNames(root->allSubFileArray()), QStringList({"A"}));
}

// The drive refusing the commit of a delete: the delete fails, and the
// vault and the tree both still hold every item, each one readable.
TEST_F(VaultTreeTest, DeleteWhoseCommitFailsKeepsEveryItem)
{
    mkdir("/A");
    putFile("/A/1.txt", "one");
    putFile("/A/2.txt", "two");
    mkdir("/A/B");
    putFile("/A/B/b.txt", "bee");
    const NodePtr root = loadRoot();
    ASSERT_TRUE(root);
    const NodePtr a = child(root, "A");

    Outcome out;
    {
        // Renaming is how the store puts a new index in place, so refusing it lets the delete do
        // its preparation and then fail at the commit.
        syscall_fault fault("rename", 1, EIO, true);
        out = remove({child(a, "1.txt"), child(a, "B")});
        // Without a refusal on record, the failure below could have had some other cause.
        EXPECT_FALSE(fault.refused().empty());
    }
    EXPECT_FALSE(out.success);
    EXPECT_EQ(out.area, "9+1");
    EXPECT_EQ(out.code, "1");
    // Unlike the delete with one missing file, nothing is gone here, not even in part: if the
    // commit fails, the tree must go on matching the store.
    EXPECT_EQ(sortedNames(a->allSubFileArray()), QStringList({"1.txt", "2.txt", "B"}));
    EXPECT_EQ(sortedNames(child(a, "B")->allSubFileArray()), QStringList({"b.txt"}));
    const std::map<QString, Listed> listed = storeListing("/A");
    EXPECT_EQ(listed.size(), 3u);
    for (const auto &[path, bytes] : {std::pair{"/A/1.txt", "one"}, {"/A/2.txt", "two"}, {"/A/B/b.txt", "bee"}}) {
        // A listing shows only that the entries survived; reading each file back shows that its
        // contents did too.
        const fs_handle handle = fs_open(path, FS_OPEN_READ);
        ASSERT_GE(handle, 0) << path;
        // The longest content is three bytes, so the zeroed rest of the buffer ends the string for
        // the comparison below.
        char buffer[8] = {};
        // Asks for eight bytes and expects the shorter count at the end of the file, 3 for each of
        // these.
        EXPECT_EQ(fs_read(handle, buffer, sizeof buffer), int(std::strlen(bytes))) << path;
        EXPECT_STREQ(buffer, bytes);
        fs_close(handle);
    }
    // Once the drive takes writes again the same delete goes through.
    EXPECT_TRUE(remove({child(a, "1.txt"), child(a, "B")}).success);
    EXPECT_EQ(sortedNames(a->allSubFileArray()), QStringList({"2.txt"}));
}

TEST_F(VaultTreeTest, DeleteOfAFolderSelectedBeforeTheFolderAroundIt)
{
    // Search results sorted by name put /data/zz/alpha before /data: the inner
    // folder must still go before zz, and zz before data.
    mkdir("/data");
    mkdir("/data/zz");
    mkdir("/data/zz/alpha");
    putFile("/data/zz/alpha/a.txt", "1");
    const NodePtr root = loadRoot();
    ASSERT_TRUE(root);
    const NodePtr data = child(root, "data");
    const NodePtr alpha = child(child(data, "zz"), "alpha");

    // Walking the selection in order meets alpha, then data, then zz. Deleting that list simply
    // backwards would try zz while alpha was still inside it, so the order has to come from depth
    // and not from the walk.
    const Outcome out = remove({alpha, data});
    EXPECT_TRUE(out.success) << out.area.toStdString() << " " << out.code.toStdString();
    EXPECT_TRUE(storeListing("/").empty());
}

TEST_F(VaultTreeTest, SearchListsFoldersFirstInWalkOrder)
{
    putFile("/report.txt", "1");
    mkdir("/x");
    mkdir("/x/reports");
    putFile("/x/reports/Rep.doc", "1");
    putFile("/x/reports/prep.txt", "1");
    mkdir("/x/reports/rep2");
    const NodePtr root = loadRoot();
    ASSERT_TRUE(root);
    ASSERT_EQ(root->parentWrapper(), container);
    // Results follow the order of the children, so the folders on the way are sorted to make the
    // expected lists fixed.
    for (const auto &node : {root, child(root, "x"), child(child(root, "x"), "reports")})
        node->sortFilesWithType(QVSortNameAscending);

    struct Case {
        const char *key;
        QStringList expected;
    };
    // The key matches anywhere in a name and is case-sensitive: rep finds prep.txt but not
    // Rep.doc, and REP finds nothing. An empty key gives no results rather than the whole tree.
    const Case cases[] = {
        // report.txt lies higher but comes after every folder and after the
        // files met earlier in the walk.
        {"rep", {"reports", "rep2", "prep.txt", "report.txt"}},
        {"Rep", {"Rep.doc"}},
        {"REP", {}},
        {"", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(names(manager.searchFileWithKeyString(c.key, container)), c.expected) << c.key;

    // The results are the tree's own nodes.
    const NodeList found = manager.searchFileWithKeyString("report.txt", container);
    // The folder named reports does not contain the full key, so only the file is found.
    ASSERT_EQ(found.size(), 1);
    // Compares pointers, not names. Because a result is the very node in the tree, renaming or
    // deleting it acts on the tree itself.
    EXPECT_EQ(found.first(), child(root, "report.txt"));
    EXPECT_EQ(found.first()->parentWrapper(), root);
}
