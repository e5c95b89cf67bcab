// The tree owners: edits from a worker arrive on the main thread as
// before/after pairs, in the order the worker made them.
#include "QVClock.h"
#include "QVComputerTree.h"
#include "QVDispatch.h"
#include "QVVaultTree.h"
#include "node_names.h"
#include "wait_for.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <optional>
#include <QThread>
#include <QUrl>
#include <atomic>
#include <future>
#include <memory>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ProtectPtr = QVProtectFileWrapperPtr;

// Builds a node that belongs to no parent yet. The folder flag and the file type are set together
// from the one argument, so the two always agree.
ProtectPtr node(const QString &name, bool folder = false)
{
    const ProtectPtr n = QVProtectFileWrapper::create();
    n->setFileName(name);
    n->setIsDirectory(folder);
    n->setFileType(folder ? QVFileTypeFolder : QVFileTypeText);
    return n;
}

// Every signal of the owner as "name parent first-last (children then)",
// with whether it came on the main thread.
struct Journal
{
    std::vector<std::string> lines;
    // Sticky: one signal on another thread turns it false for good, so a single check at the end
    // of a test covers every signal received.
    bool allOnMain = true;

    // The children are read from the parent at the moment of the signal, so a "?" line shows the
    // list before the edit and its partner shows it after. Adding two nodes to an empty folder
    // gives "+? top 0-1 []" and then "+ top 0-1 [sub,b.txt]". Renames and reorders pass no range;
    // first stays -1 and the numbers are left out.
    void note(const std::string &what, const ProtectPtr &parent, int first = -1, int last = -1)
    {
        allOnMain = allOnMain && QThread::currentThread() == QCoreApplication::instance()->thread();
        std::string line = what + " " + parent->fileName().toStdString();
        if (first >= 0)
            line += " " + std::to_string(first) + "-" + std::to_string(last);
        line += " [" + names(parent->allSubFileArray()).join(QLatin1Char(',')).toStdString() + "]";
        lines.push_back(line);
    }

    // The lambdas are connected without a context object, so each runs directly on the thread that
    // emits. That is what makes the thread check in note() meaningful: a signal sent from a worker
    // would be noted there and clear allOnMain. They hold this journal's address, so it must not
    // be copied or moved while the tree can still emit.
    void follow(QVVaultTree &tree)
    {
        QObject::connect(&tree, &QVVaultTree::childrenAboutToBeInserted, [this](auto p, int f, int l) { note("+?", p, f, l); });
        QObject::connect(&tree, &QVVaultTree::childrenInserted, [this](auto p, int f, int l) { note("+", p, f, l); });
        QObject::connect(&tree, &QVVaultTree::childrenAboutToBeRemoved, [this](auto p, int f, int l) { note("-?", p, f, l); });
        QObject::connect(&tree, &QVVaultTree::childrenRemoved, [this](auto p, int f, int l) { note("-", p, f, l); });
        QObject::connect(&tree, &QVVaultTree::nodeAboutToBeRenamed, [this](auto n) { note("r?", n); });
        QObject::connect(&tree, &QVVaultTree::nodeRenamed, [this](auto n) { note("r", n); });
        QObject::connect(&tree, &QVVaultTree::childrenAboutToBeReordered, [this](auto p) { note("o?", p); });
        QObject::connect(&tree, &QVVaultTree::childrenReordered, [this](auto p) { note("o", p); });
    }
};

} // namespace

TEST(QVVaultTree, AWorkersEditsArriveOnTheMainThreadAsPairsInOrder)
{
    QVVaultTree tree;
    Journal journal;
    journal.follow(tree);
    const ProtectPtr top = node(QStringLiteral("top"), true);
    // With top marked as the root wrapper, paths below it start at "/" and leave its own name out,
    // which is why the end of this test expects "/renamed" and not "/top/renamed".
    top->setIsRootWrapper(true);
    const ProtectPtr sub = node(QStringLiteral("sub"), true);
    // The variable names and the file names are crossed: a is called b.txt and b is called a.txt.
    // Keep this in mind when reading the expected lines.
    const ProtectPtr a = node(QStringLiteral("b.txt"));
    const ProtectPtr b = node(QStringLiteral("a.txt"));

    std::atomic<bool> done{false};
    // None of these calls waits for the main thread. By the time done is set the edits may still
    // be queued, so done alone does not prove that any signal was sent.
    dispatchGlobal([&] {
        tree.insertChildren(top, {sub, a});
        tree.insertChild(sub, b);
        tree.renameNode(sub, QStringLiteral("renamed"));
        // The order is the same after this sort, with the folder ahead of b.txt, yet the reorder
        // pair is still expected. Observers therefore cannot take the pair to mean that something
        // moved.
        tree.sortChildren(top, QVSortNameAscending);
        tree.removeFromParent(a);
        tree.removeChild(top, a);  // no longer there: no signals
        done = true;
    });
    // Five edits with a before and an after signal each make ten lines. The lines are written and
    // read on the main thread, so the vector needs no lock; only done is shared with the worker.
    ASSERT_TRUE(waitFor([&] { return done.load() && journal.lines.size() == 10; }));
    // Gives anything still queued a chance to run, so that a stray signal from the second removal
    // of a would show up as an eleventh line in the comparison.
    QCoreApplication::processEvents();
    EXPECT_TRUE(journal.allOnMain);
    EXPECT_EQ(journal.lines, (std::vector<std::string>{
                                 "+? top 0-1 []",
                                 "+ top 0-1 [sub,b.txt]",
                                 "+? sub 0-0 []",
                                 "+ sub 0-0 [a.txt]",
                                 "r? sub [a.txt]",
                                 "r renamed [a.txt]",
                                 "o? top [renamed,b.txt]",
                                 "o top [renamed,b.txt]",
                                 "-? top 1-1 [renamed,b.txt]",
                                 "- top 1-1 [renamed]",
                             }));
    // The rename changed the node in place: b still has the same parent object, and its path
    // already carries the new name. The removed node a has lost its parent link.
    EXPECT_EQ(b->parentWrapper(), sub);
    EXPECT_EQ(b->parentFolderPath(), QStringLiteral("/renamed"));
    EXPECT_EQ(a->parentWrapper(), nullptr);
}

// Nothing here waits or processes events, so the checks right after each call hold only if the
// edit ran inside the call. Code on the main thread may rely on this.
TEST(QVVaultTree, OnTheMainThreadAnEditIsDoneWhenTheCallReturns)
{
    QVVaultTree tree;
    Journal journal;
    journal.follow(tree);
    const ProtectPtr top = node(QStringLiteral("top"), true);
    tree.insertChild(top, node(QStringLiteral("x")));
    EXPECT_EQ(names(top->allSubFileArray()), QStringList{"x"});
    // One insertion is one before/after pair, hence two lines.
    EXPECT_EQ(journal.lines.size(), 2u);

    int resets = 0;
    // Both handlers check the root at the moment they run: still null before the reset, already
    // top after it. The counter shows that each was called, since checks inside a handler that
    // never ran would pass unnoticed.
    QObject::connect(&tree, &QVVaultTree::treeAboutToBeReset, [&] { EXPECT_EQ(tree.rootContainer(), nullptr); ++resets; });
    QObject::connect(&tree, &QVVaultTree::treeReset, [&] { EXPECT_EQ(tree.rootContainer(), top); ++resets; });
    tree.resetTree(top);
    EXPECT_EQ(resets, 2);
}

TEST(QVVaultTree, AnEditAWorkerQueuedIsDroppedWhenTheTreeIsDeletedFirst)
{
    auto tree = std::make_unique<QVVaultTree>();
    const ProtectPtr top = node(QStringLiteral("top"), true);
    std::promise<void> queued;
    dispatchGlobal([&] {
        tree->insertChild(top, node(QStringLiteral("x")));
        queued.set_value();
    });
    // Blocks the main thread without running its event queue. The edit is therefore certain to be
    // queued and certain not to have run when the tree is deleted below.
    queued.get_future().wait();
    tree.reset();  // as its manager's deletion deletes it
    bool drained = false;
    // A marker queued behind the worker's edit. Once it has run, the edit has had its turn too, so
    // an empty child list means that it was dropped and not merely late.
    dispatchMain([&drained] { drained = true; });
    ASSERT_TRUE(waitFor([&] { return drained; }));
    EXPECT_TRUE(top->allSubFileArray().isEmpty());
}

TEST(QVComputerTree, AnnouncesEachListTheChildJoins)
{
    QVComputerTree tree;
    const QVFileWrapperPtr folder = QVFileWrapper::create();
    folder->setIsDirectory(true);
    // All three lists start out empty, so the index in each signal counts only the children added
    // by this test.
    folder->setAllSubFileArray({});
    folder->setAllWithoutHiddenFileSubFileArray({});
    folder->setAllSubFolderFileArray({});
    std::vector<std::string> seen;
    auto listName = [](QVComputerList l) {
        return l == QVComputerList::All ? "all" : l == QVComputerList::WithoutHidden ? "shown" : "folders";
    };
    QObject::connect(&tree, &QVComputerTree::childrenAboutToBeInserted, [&](auto, QVComputerList l, int f, int) {
        seen.push_back(std::string("+? ") + listName(l) + " " + std::to_string(f));
    });
    QObject::connect(&tree, &QVComputerTree::childrenInserted, [&](auto p, QVComputerList l, int f, int) {
        // The counts are taken in each after signal, including the first. The expected lines show
        // 1/1/1 already at "+ all", so all three lists have changed before the first after signal
        // goes out, and a handler for one list sees the others up to date.
        const auto counts = p->subFileCounts();
        seen.push_back(std::string("+ ") + listName(l) + " " + std::to_string(f) + " of "
                       + std::to_string(counts.all) + "/" + std::to_string(counts.withoutHidden) + "/"
                       + std::to_string(counts.folders));
    });
    auto make = [](const QString &name, bool dir) {
        const QVFileWrapperPtr n = QVFileWrapper::create();
        n->setFileName(name);
        n->setIsDirectory(dir);
        return n;
    };
    std::atomic<bool> done{false};
    dispatchGlobal([&] {
        // Each call takes a different route. A folder joins all three lists; a dot name joins the
        // full list only; EvenIfHidden puts a dot name in the shown list as well; AllOnly keeps
        // even a plain name out of the shown list.
        tree.insertChild(folder, make(QStringLiteral("dir"), true));
        tree.insertChild(folder, make(QStringLiteral(".hidden"), false));
        tree.insertChild(folder, make(QStringLiteral(".decoded"), false), QVComputerPlacement::EvenIfHidden);
        tree.insertChild(folder, make(QStringLiteral("inner"), false), QVComputerPlacement::AllOnly);
        done = true;
    });
    // The four insertions join three, one, two and one lists. At two signals per list that is 6 +
    // 2 + 4 + 2 = 14.
    ASSERT_TRUE(waitFor([&] { return done.load() && seen.size() == 14; }));
    // Indexes are counted per list. The third child lands at 2 in the full list but at 1 in the
    // shown one, because .hidden was never shown.
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "+? all 0", "+? shown 0", "+? folders 0",
                        "+ all 0 of 1/1/1", "+ shown 0 of 1/1/1", "+ folders 0 of 1/1/1",
                        "+? all 1", "+ all 1 of 2/1/1",
                        "+? all 2", "+? shown 1", "+ all 2 of 3/2/1", "+ shown 1 of 3/2/1",
                        "+? all 3", "+ all 3 of 4/2/1",
                    }));
}

// A group of children in one edit: the new names join each list as one
// range; a name the folder lists already is replaced in its place.
TEST(QVComputerTree, InsertChildrenAddsNewNamesAsOneRange)
{
    QTemporaryDir dir;
    const QVFileWrapperPtr folder = QVFileWrapper::initWithURL(QUrl::fromLocalFile(dir.path()));
    auto make = [](const char *name, bool isDir = false) {
        const QVFileWrapperPtr n = QVFileWrapper::create();
        n->setFileName(QString::fromLatin1(name));
        n->setIsDirectory(isDir);
        return n;
    };
    const QVFileWrapperPtr old = make("b.txt");
    // The arguments are the full list, the shown list and the folder list, in that order. b.txt
    // takes index 0 in the first two, so new names start at 1 there and at 0 among the folders.
    folder->setSubFileLists({old}, {old}, {});
    QVComputerTree tree;
    std::vector<std::string> seen;
    // The list is written as its number: 0 is the full list, 1 the shown one and 2 the folders.
    // Only the after signal is recorded.
    QObject::connect(&tree, &QVComputerTree::childrenInserted, [&](auto, QVComputerList l, int f, int last) {
        seen.push_back(std::to_string(int(l)) + ":" + std::to_string(f) + "-" + std::to_string(last));
    });
    int changes = 0;
    QObject::connect(&tree, &QVComputerTree::childrenChanged, [&](auto) { ++changes; });

    // A second node with a name the folder already holds. It is kept in a variable so that the
    // last check can tell it from old, which has the same name.
    const QVFileWrapperPtr again = make("b.txt");
    // The name already listed splits the group. The three before it take 1-3 in the full list, but
    // only 1-2 in the shown one, as .h is left out there. The replacement sends no insert signal,
    // and c.txt then gets a range of its own at 4 and at 3.
    tree.insertChildren(folder, {make("a.txt"), make(".h"), make("d", true), again, make("c.txt")});
    // a.txt, .h and d in one range each list they join; b.txt replaced; c.txt after it.
    EXPECT_EQ(seen, (std::vector<std::string>{"0:1-3", "1:1-2", "2:0-0", "0:4-4", "1:3-3"}));
    // However many ranges an edit needs, childrenChanged comes once for the whole call.
    EXPECT_EQ(changes, 1);
    QStringList all, shown;
    for (const QVFileWrapperPtr &n : folder->allSubFileArray())
        all.append(n->fileName());
    for (const QVFileWrapperPtr &n : folder->allWithoutHiddenFileSubFileArray())
        shown.append(n->fileName());
    EXPECT_EQ(all, (QStringList{"b.txt", "a.txt", ".h", "d", "c.txt"}));
    EXPECT_EQ(shown, (QStringList{"b.txt", "a.txt", "d", "c.txt"}));
    // Compared by pointer, since the names would match either way: the list now holds the new
    // node, in the old one's position.
    EXPECT_EQ(folder->allSubFileArray().at(0), again);
}

TEST(QVComputerTree, ARefreshBringsTheListsToTheDiskAndKeepsTheNodesThatStay)
{
    QTemporaryDir dir;
    QDir disk(dir.path());
    // A lambda without a return value, as ASSERT_TRUE needs: on failure it expands to a plain
    // return.
    auto touch = [&](const char *name) {
        QFile f(disk.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    };
    for (const char *name : {"keep.txt", "gone.txt", "late.txt", "kind", ".decoded", "inner.txt"})
        touch(name);
    ASSERT_TRUE(disk.mkdir(QStringLiteral("sub")));
    const QVFileWrapperPtr folder = QVFileWrapper::initWithURL(QUrl::fromLocalFile(dir.path()));
    QVComputerTree tree;
    auto child = [&](const char *name) {
        return QVFileWrapper::initWithURL(QUrl::fromLocalFile(disk.filePath(QString::fromLatin1(name))));
    };
    // kind is wrapped here while it is still a file; further down a folder takes over its name on
    // disk.
    const QVFileWrapperPtr keep = child("keep.txt"), gone = child("gone.txt"), late = child("late.txt"),
                           kind = child("kind"), decoded = child(".decoded"), inner = child("inner.txt"),
                           sub = child("sub");
    // As the program left them: a decoded hidden name shown, a file decoded
    // inside a new folder in the full list only, a name listed twice.
    folder->setSubFileLists({keep, gone, late, kind, decoded, inner, sub, keep},
                            {keep, gone, late, kind, decoded, sub, keep}, {sub});
    int changes = 0;
    QObject::connect(&tree, &QVComputerTree::childrenChanged, [&](auto) { ++changes; });

    // The disk read: gone.txt removed, late.txt not yet seen (it is on disk
    // again by the time the read arrives), kind is a folder now, new/ made.
    ASSERT_TRUE(QFile::remove(disk.filePath(QStringLiteral("gone.txt"))));
    // The file has to go first, because mkdir fails while another entry has that name.
    ASSERT_TRUE(QFile::remove(disk.filePath(QStringLiteral("kind"))));
    ASSERT_TRUE(disk.mkdir(QStringLiteral("kind")));
    ASSERT_TRUE(disk.mkdir(QStringLiteral("new")));
    // Dropping late.txt from the result imitates a read taken before the file appeared. The file
    // itself stays on disk, so the refresh gets a list that is behind the disk for this one name.
    QVFileWrapperList entries = QVFileWrapper::readEntries(dir.path());
    entries.removeIf([](const QVFileWrapperPtr &e) { return e->fileName() == QLatin1String("late.txt"); });
    tree.refreshChildren(folder, entries);

    EXPECT_EQ(changes, 1);
    const QVFileWrapperList all = folder->allSubFileArray();
    QStringList allNames;
    for (const QVFileWrapperPtr &n : all)
        allNames.append(n->fileName());
    // Nodes that stay keep their order. The second keep.txt is dropped, gone.txt leaves, the new
    // node for kind takes the old one's position, and new is appended at the end.
    EXPECT_EQ(allNames, (QStringList{"keep.txt", "late.txt", "kind", ".decoded", "inner.txt", "sub", "new"}));
    // Pointer checks, because matching names would not show whether a node was kept. keep.txt and
    // late.txt are the same objects as before, while kind, having turned from a file into a
    // folder, is a different one.
    EXPECT_EQ(all.at(0), keep);
    EXPECT_EQ(all.at(1), late);
    EXPECT_NE(all.at(2), kind);
    EXPECT_TRUE(all.at(2)->isDirectory());
    QStringList shown, folders;
    for (const QVFileWrapperPtr &n : folder->allWithoutHiddenFileSubFileArray())
        shown.append(n->fileName());
    for (const QVFileWrapperPtr &n : folder->allSubFolderFileArray())
        folders.append(n->fileName());
    // Here kind does not keep its position as it does in the full list: the nodes that were shown
    // and stay come first, and the additions follow in the order of the full list. inner.txt,
    // until now in the full list only, becomes shown because the disk read names it. .decoded
    // stays shown despite its dot because it was shown before.
    EXPECT_EQ(shown, (QStringList{"keep.txt", "late.txt", ".decoded", "sub", "kind", "inner.txt", "new"}));
    EXPECT_EQ(folders, (QStringList{"sub", "kind", "new"}));

    // Nothing new on disk: no change announced.
    tree.refreshChildren(folder, QVFileWrapper::readEntries(dir.path()));
    // Still the one change from the first refresh. This read does contain late.txt, which matches
    // the node already listed.
    EXPECT_EQ(changes, 1);
    // A folder whose lists were never read is left to its first read.
    const QVFileWrapperPtr fresh = QVFileWrapper::initWithURL(QUrl::fromLocalFile(dir.path()));
    tree.refreshChildren(fresh, {});
    // Lists never read are a state of their own, distinct from empty ones. The refresh must not
    // turn the first into the second, even when it is handed no entries.
    EXPECT_FALSE(fresh->hasSubFileLists());
}

// ---- a model over one folder node while runs on workers change it ----

#include "QVDiskFileManager.h"
#include "QVDiskResultObjct.h"
#include "fs.h"
#include "model_tester_complaints.h"
#include "trial_vault.h"

#include <QAbstractItemModelTester>
#include <QAbstractListModel>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <optional>

namespace {

// The shape every browser model follows: rows are the folder's children as
// they stand, changed only inside the owner's before/after pairs.
class FolderListModel : public QAbstractListModel
{
public:
    // The tree announces edits for every folder, so each handler first checks that the parent is
    // the one shown here. The begin calls must come before the list changes and the end calls
    // after it, which the owner's pairs provide; the ranges are already row numbers. The model is
    // the context object, so the connections end with it.
    FolderListModel(QVVaultTree &tree, ProtectPtr folder) : m_folder(std::move(folder))
    {
        auto mine = [this](const ProtectPtr &parent) { return parent == m_folder; };
        connect(&tree, &QVVaultTree::childrenAboutToBeInserted, this, [=, this](auto p, int f, int l) {
            if (mine(p))
                beginInsertRows({}, f, l);
        });
        connect(&tree, &QVVaultTree::childrenInserted, this, [=, this](auto p, int, int) {
            if (mine(p))
                endInsertRows();
        });
        connect(&tree, &QVVaultTree::childrenAboutToBeRemoved, this, [=, this](auto p, int f, int l) {
            if (mine(p))
                beginRemoveRows({}, f, l);
        });
        connect(&tree, &QVVaultTree::childrenRemoved, this, [=, this](auto p, int, int) {
            if (mine(p))
                endRemoveRows();
        });
        connect(&tree, &QVVaultTree::nodeRenamed, this, [this](const ProtectPtr &n) {
            // A rename names the node and not its parent. The lookup gives a negative index for a
            // node that is not a child of this folder, and such a rename is ignored.
            const int row = int(m_folder->indexOfSubFile(n));
            if (row >= 0)
                emit dataChanged(index(row), index(row));
        });
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        // The list is flat, so a valid parent has no rows. The count is read live from the folder,
        // with no copy that could fall behind.
        return parent.isValid() ? 0 : int(m_folder->subFileCount());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid) || role != Qt::DisplayRole)
            return {};
        // value() gives a null pointer for a row past the end, where at() would assert; the next
        // line turns that into an empty name.
        const ProtectPtr child = m_folder->allSubFileArray().value(index.row());
        return child ? child->fileName() : QString();
    }

private:
    // Shared ownership: the folder node stays alive for the model even if the tree lets go of it.
    ProtectPtr m_folder;
};

// Reads through index() and data() and not from the folder, so it checks what a view would be
// given.
QStringList modelNames(const QAbstractItemModel &model)
{
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row)
        out << model.index(row, 0).data().toString();
    return out;
}

// Creates the folders on the path first, so a test can name a nested file directly. The result
// must stay void because the ASSERT macros return from it.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

class QVVaultTreeRunsTest : public ::testing::Test
{
protected:
    TrialVault vault{TrialVault::OwnManager, {QStringLiteral("secret1"), QStringLiteral("hint")}};
    // Refers into vault, so vault must stay declared above it: members are initialised in the
    // order of their declaration.
    QVDiskFileManager &manager = vault.manager;
    QTemporaryDir computer;
    ProtectPtr root;
    // Optional so that it exists only from the end of SetUp to the start of TearDown, not for the
    // fixture's whole life.
    std::optional<ModelTesterComplaints> testerComplaints;

    void SetUp() override
    {
        ASSERT_TRUE(vault.isReady() && computer.isValid()) << qPrintable(vault.failure());
        bool ok = false;
        // The result is read straight after the call, so this relies on the completion running
        // before the call returns.
        manager.acquireProtectFileWithComplate([&](const QVDiskResultObjct &r) { ok = r.isSuccess(); });
        ASSERT_TRUE(ok && manager.vaultTree().rootContainer());
        // root is the first child of the container and not the container itself.
        root = manager.vaultTree().rootContainer()->allSubFileArray().value(0);
        ASSERT_TRUE(root);
        testerComplaints.emplace();
    }

    void TearDown() override
    {
        testerComplaints.reset();
        manager.logOutComplate([](const QVDiskResultObjct &) {});
    }

    // Runs `run` on a worker and waits on the main queue until it called its
    // completion; the result lines it got.
    std::vector<std::string> onWorker(const std::function<void(const QVDiskFileManager::QVTransferComplateBlock &)> &run)
    {
        // Both objects are shared with the worker and not held on this stack, so they still exist
        // for it if the wait gives up and this function returns first.
        auto lines = std::make_shared<std::vector<std::string>>();
        auto finished = std::make_shared<std::atomic<bool>>(false);
        dispatchGlobal([run, lines, finished] {
            run([lines](const QVDiskResultObjct &r) {
                // Success becomes "ok"; a failure becomes its text and its code with a space
                // between, as in "8+1 6".
                lines->push_back(r.isSuccess() ? std::string("ok")
                                               : r.errorDic().value(DiskErrorEareKey).toString().toStdString() + " "
                                                     + std::to_string(r.errorDic().value(DiskErrorCodeKey).toInt()));
            });
            *finished = true;
        });
        EXPECT_TRUE(waitFor([&] { return finished->load(); }));
        // The worker's edits were queued before it finished: run them.
        QCoreApplication::processEvents();
        return *lines;
    }

    // Turns paths relative to the temporary folder into wrappers, in the order given, which is
    // also the order a run receives them.
    QList<std::shared_ptr<QVFileWrapper>> computerItems(const QStringList &relative)
    {
        QList<std::shared_ptr<QVFileWrapper>> items;
        for (const QString &r : relative)
            items << QVFileWrapper::initWithURL(QUrl::fromLocalFile(computer.filePath(r)));
        return items;
    }
};

} // namespace

TEST_F(QVVaultTreeRunsTest, AModelOverOneFolderStaysSoundWhileRunsOnWorkersAddAndRemove)
{
    // Time stands still: a run hands its new nodes over by group and at its
    // reports only, never because a group grew old.
    QVManualClock still;
    writeFile(computer.filePath("box/keep.txt"), "k");
    ASSERT_EQ(onWorker([&](auto done) {
                  manager.startEncoderSelectedFilePath(computerItems({"box"}), root, done);
              }),
              std::vector<std::string>{"ok"});
    ProtectPtr box;
    // The run made the node itself, so the test has to find it by name among the root's children.
    for (const ProtectPtr &c : root->allSubFileArray())
        if (c->fileName() == QStringLiteral("box"))
            box = c;
    ASSERT_TRUE(box);

    FolderListModel model(manager.vaultTree(), box);
    // In Warning mode the tester logs what it finds wrong and lets the test go on;
    // testerComplaints is asked about it after the last edit.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    Journal journal;
    journal.follow(manager.vaultTree());

    // A transfer adds: a folder with a file in it, then two files.
    writeFile(computer.filePath("in/sub/inner.txt"), "i");
    writeFile(computer.filePath("in/a.txt"), "a");
    writeFile(computer.filePath("in/b.txt"), "b");
    EXPECT_EQ(onWorker([&](auto done) {
                  manager.startEncoderSelectedFilePath(computerItems({"in/sub", "in/a.txt", "in/b.txt"}), box, done);
              }),
              std::vector<std::string>{"ok"});
    EXPECT_TRUE(journal.allOnMain);
    // box already holds keep.txt, so sub lands at 1. Its file is announced as a separate insertion
    // under sub, and the model has to ignore that pair. The two files that follow travel as one
    // group, 2-3.
    EXPECT_EQ(journal.lines, (std::vector<std::string>{
                                 "+? box 1-1 [keep.txt]", "+ box 1-1 [keep.txt,sub]",
                                 "+? sub 0-0 []", "+ sub 0-0 [inner.txt]",
                                 "+? box 2-3 [keep.txt,sub]", "+ box 2-3 [keep.txt,sub,a.txt,b.txt]",
                             }));
    EXPECT_EQ(modelNames(model), (QStringList{"keep.txt", "sub", "a.txt", "b.txt"}));

    // A name the store takes as the same as one the same run added a moment
    // ago is a conflict, though that add is still queued.
    writeFile(computer.filePath("one/x.txt"), "x");
    // The names differ only in case. They lie in separate folders so that both can exist on a disk
    // that ignores case.
    writeFile(computer.filePath("two/X.TXT"), "X");
    EXPECT_EQ(onWorker([&](auto done) {
                  manager.startEncoderSelectedFilePath(computerItems({"one/x.txt", "two/X.TXT"}), box, done);
              }),
              std::vector<std::string>{"8+1 6"});
    manager.cancelEncodeFile();
    // Four earlier children and x.txt, the one that got in before the conflict. It is removed
    // again below, so the next step starts from four rows.
    ASSERT_EQ(box->subFileCount(), 5);
    manager.removeProtectedFiles({box->allSubFileArray().at(4)}, {});

    // A delete removes, and a move of a folder takes it out whole.
    journal.lines.clear();
    // A copy of the list as it stands now, so the indexes used below keep naming the same nodes
    // while the folder shrinks.
    const QList<ProtectPtr> children = box->allSubFileArray();
    EXPECT_EQ(onWorker([&](auto done) { manager.removeProtectedFiles({children.at(2), children.at(0)}, done); }),
              std::vector<std::string>{"ok"});
    // Each removed node gets a pair of its own, in the order passed in: a.txt at 2 and then
    // keep.txt, still at 0. Ranges count in the list as it is at that moment, not as it was when
    // the run began.
    EXPECT_EQ(journal.lines, (std::vector<std::string>{
                                 "-? box 2-2 [keep.txt,sub,a.txt,b.txt]", "- box 2-2 [keep.txt,sub,b.txt]",
                                 "-? box 0-0 [keep.txt,sub,b.txt]", "- box 0-0 [sub,b.txt]",
                             }));
    EXPECT_EQ(onWorker([&](auto done) { manager.operateDiskFile({children.at(1)}, root, false, done); }),
              std::vector<std::string>{"ok"});
    EXPECT_EQ(modelNames(model), QStringList{"b.txt"});
    EXPECT_TRUE(testerComplaints->none()) << testerComplaints->text();

    // The store agrees with the tree.
    manager.acquireProtectFileWithComplate({});
    // Fetched anew from the container, since the fixture's root was taken from the earlier load.
    const ProtectPtr reloaded = manager.vaultTree().rootContainer()->allSubFileArray().value(0);
    QStringList top, inBox;
    for (const ProtectPtr &c : reloaded->allSubFileArray()) {
        top << c->fileName();
        if (c->fileName() == QStringLiteral("box"))
            inBox = names(c->allSubFileArray());
    }
    // Sorted so that the check covers which names are present and does not depend on the order the
    // store returns them in.
    top.sort();
    EXPECT_EQ(top, (QStringList{"box", "sub"}));
    EXPECT_EQ(inBox, QStringList{"b.txt"});
}
