// Qt's model tester over each real model of the browsers while the tree
// owners add, remove, rename and sort what the model shows.
#include "BrowsersTestSupport.h"
#include "QVComputerFolderTreeModel.h"
#include "QVComputerTree.h"
#include "QVFileWrapper.h"
#include "QVFolderSubFileTableModel.h"
#include "QVProtectFileModel.h"
#include "QVVaultTree.h"
#include "model_tester_complaints.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

using namespace browsers_test;

namespace {

class ModelTesterTest : public ::testing::Test
{
protected:
    ModelTesterComplaints complaints;

    static QStringList column(const QAbstractItemModel &model, const QModelIndex &parent = {})
    {
        QStringList names;
        for (int row = 0; row < model.rowCount(parent); ++row)
            names << model.index(row, 0, parent).data().toString();
        return names;
    }
};

template <class Node>
QStringList names(const QList<std::shared_ptr<Node>> &nodes)
{
    QStringList out;
    for (const auto &node : nodes)
        out << node->fileName();
    return out;
}

void touch(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
}

QVFileWrapperPtr computerNode(const QString &path)
{
    return QVFileWrapper::initWithURL(QUrl::fromLocalFile(path));
}

} // namespace

TEST_F(ModelTesterTest, VaultPageModelStaysSoundThroughEveryEditOfTheOwner)
{
    Tree tree;
    const QVProtectFileWrapperPtr box = folder(QStringLiteral("box"));
    Tree::add(tree.root, file(QStringLiteral("b.txt"), 20));
    Tree::add(tree.root, box);
    Tree::add(tree.root, file(QStringLiteral("a.txt"), 10));
    QVVaultTree owner;
    owner.resetTree(tree.container);

    QVProtectFileModel model({QStringLiteral("name"), QStringLiteral("date"), QStringLiteral("size")});
    model.followTree(&owner);
    model.setDisplayedWrapper(tree.root);
    model.reload();
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);

    owner.insertChild(tree.root, file(QStringLiteral("c.txt"), 30));
    owner.insertChildren(tree.root, {file(QStringLiteral("d.txt"), 5), file(QStringLiteral("e.txt"), 1)});
    owner.insertChild(box, file(QStringLiteral("inside.txt"), 1, QStringLiteral("/box")));  // not shown
    owner.removeChild(tree.root, tree.root->allSubFileArray().at(0));
    owner.renameNode(tree.root->allSubFileArray().at(1), QStringLiteral("z.txt"));
    owner.sortChildren(tree.root, QVSortNameAscending);
    owner.sortChildren(tree.root, QVSortSizeDescending);
    owner.removeFromParent(box);
    EXPECT_EQ(names(model.rows()), names(tree.root->allSubFileArray()));

    // A new tree: the page shows nothing until it is given a folder of it.
    Tree other;
    Tree::add(other.root, file(QStringLiteral("only.txt"), 1));
    owner.resetTree(other.container);
    model.setDisplayedWrapper(other.root);
    model.reload();
    EXPECT_EQ(column(model), QStringList{QStringLiteral("only.txt")});
    EXPECT_TRUE(complaints.none()) << complaints.text();
}

TEST_F(ModelTesterTest, ComputerTableModelStaysSoundThroughAddsRefreshesAndSorts)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char *name : {"c.txt", "a.txt", "gone.txt", "old.txt"})
        touch(dir.filePath(QLatin1String(name)));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    const QVFileWrapperPtr shown = computerNode(dir.path());
    shown->allSubFileArray();  // read, as the area reads a folder before it shows it

    QVComputerTree owner;
    QVFolderSubFileTableModel model;
    model.followTree(&owner);
    model.setFolder(shown);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);

    // An add, then a refresh after one item went and one was renamed on disk.
    touch(dir.filePath(QStringLiteral("b.txt")));
    owner.insertChild(shown, computerNode(dir.filePath(QStringLiteral("b.txt"))));
    ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("gone.txt"))));
    ASSERT_TRUE(QFile::rename(dir.filePath(QStringLiteral("old.txt")), dir.filePath(QStringLiteral("new.txt"))));
    owner.refreshChildren(shown, QVFileWrapper::readEntries(dir.path()));
    owner.sortChildren(shown);
    EXPECT_EQ(names(model.rows()), names(shown->allWithoutHiddenFileSubFileArray()));
    QStringList expected = {"a.txt", "b.txt", "c.txt", "new.txt", "sub"};
    QStringList rows = names(model.rows());
    rows.sort();
    EXPECT_EQ(rows, expected);
    EXPECT_TRUE(complaints.none()) << complaints.text();
}

TEST_F(ModelTesterTest, ComputerFolderTreeModelStaysSoundThroughAddsRefreshesAndSorts)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char *name : {"c", "a", "gone", "old", "a/deep"})
        ASSERT_TRUE(QDir(dir.path()).mkpath(QLatin1String(name)));
    const QVFileWrapperPtr top = computerNode(dir.path());

    QVComputerTree owner;
    QVComputerFolderTreeModel model;
    model.followTree(&owner);
    model.setRoots({top});
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    const QModelIndex topIndex = model.index(0, 0);
    model.fetchMore(topIndex);
    for (int row = 0; row < model.rowCount(topIndex); ++row)
        model.fetchMore(model.index(row, 0, topIndex));

    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("b")));
    owner.insertChild(top, computerNode(dir.filePath(QStringLiteral("b"))));
    ASSERT_TRUE(QDir(dir.filePath(QStringLiteral("gone"))).removeRecursively());
    ASSERT_TRUE(QDir(dir.path()).rename(QStringLiteral("old"), QStringLiteral("new")));
    owner.refreshChildren(top, QVFileWrapper::readEntries(dir.path()));
    owner.sortChildren(top);
    model.syncChildren(top);

    EXPECT_EQ(column(model, topIndex), names(top->allSubFolderFileArray()));
    QStringList shown = column(model, topIndex);
    shown.sort();
    EXPECT_EQ(shown, (QStringList{"a", "b", "c", "new"}));
    model.appendRoot(computerNode(dir.filePath(QStringLiteral("c"))));
    EXPECT_TRUE(model.removeRoot(top));
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_TRUE(complaints.none()) << complaints.text();
}
