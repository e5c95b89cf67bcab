// The tree owners: edits from a worker arrive on the main thread as
// before/after pairs, in the order the worker made them.
#include "QVComputerTree.h"
#include "QVDispatch.h"
#include "QVVaultTree.h"
#include "node_names.h"
#include "wait_for.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ProtectPtr = QVProtectFileWrapperPtr;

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
    bool allOnMain = true;

    void note(const std::string &what, const ProtectPtr &parent, int first = -1, int last = -1)
    {
        allOnMain = allOnMain && QThread::currentThread() == QCoreApplication::instance()->thread();
        std::string line = what + " " + parent->fileName().toStdString();
        if (first >= 0)
            line += " " + std::to_string(first) + "-" + std::to_string(last);
        line += " [" + names(parent->allSubFileArray()).join(QLatin1Char(',')).toStdString() + "]";
        lines.push_back(line);
    }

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
    top->setIsRootWrapper(true);
    const ProtectPtr sub = node(QStringLiteral("sub"), true);
    const ProtectPtr a = node(QStringLiteral("b.txt"));
    const ProtectPtr b = node(QStringLiteral("a.txt"));

    std::atomic<bool> done{false};
    dispatchGlobal([&] {
        tree.insertChildren(top, {sub, a});
        tree.insertChild(sub, b);
        tree.renameNode(sub, QStringLiteral("renamed"));
        tree.sortChildren(top, QVSortNameAscending);
        tree.removeFromParent(a);
        tree.removeChild(top, a);  // no longer there: no signals
        done = true;
    });
    ASSERT_TRUE(waitFor([&] { return done.load() && journal.lines.size() == 10; }));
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
    EXPECT_EQ(b->parentWrapper(), sub);
    EXPECT_EQ(b->parentFolderPath(), QStringLiteral("/renamed"));
    EXPECT_EQ(a->parentWrapper(), nullptr);
}

TEST(QVVaultTree, OnTheMainThreadAnEditIsDoneWhenTheCallReturns)
{
    QVVaultTree tree;
    Journal journal;
    journal.follow(tree);
    const ProtectPtr top = node(QStringLiteral("top"), true);
    tree.insertChild(top, node(QStringLiteral("x")));
    EXPECT_EQ(names(top->allSubFileArray()), QStringList{"x"});
    EXPECT_EQ(journal.lines.size(), 2u);

    int resets = 0;
    QObject::connect(&tree, &QVVaultTree::treeAboutToBeReset, [&] { EXPECT_EQ(tree.rootContainer(), nullptr); ++resets; });
    QObject::connect(&tree, &QVVaultTree::treeReset, [&] { EXPECT_EQ(tree.rootContainer(), top); ++resets; });
    tree.resetTree(top);
    EXPECT_EQ(resets, 2);
}

TEST(QVComputerTree, AnnouncesEachListTheChildJoins)
{
    QVComputerTree tree;
    const QVFileWrapperPtr folder = QVFileWrapper::create();
    folder->setIsDirectory(true);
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
        tree.insertChild(folder, make(QStringLiteral("dir"), true));
        tree.insertChild(folder, make(QStringLiteral(".hidden"), false));
        tree.insertChild(folder, make(QStringLiteral(".decoded"), false), QVComputerPlacement::EvenIfHidden);
        tree.insertChild(folder, make(QStringLiteral("inner"), false), QVComputerPlacement::AllOnly);
        done = true;
    });
    ASSERT_TRUE(waitFor([&] { return done.load() && seen.size() == 14; }));
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "+? all 0", "+? shown 0", "+? folders 0",
                        "+ all 0 of 1/1/1", "+ shown 0 of 1/1/1", "+ folders 0 of 1/1/1",
                        "+? all 1", "+ all 1 of 2/1/1",
                        "+? all 2", "+? shown 1", "+ all 2 of 3/2/1", "+ shown 1 of 3/2/1",
                        "+? all 3", "+ all 3 of 4/2/1",
                    }));
}
