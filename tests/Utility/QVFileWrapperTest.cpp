/*
 * Checks QVFileWrapper, a node for one file or folder whose children are held in three lists: all,
 * those not hidden, and folders not hidden. Most tests lay out a temporary folder, build a node
 * with initWithURL and compare the names in its lists. Lists are filled from disk when first asked
 * for and then stay fixed, so what is written before or after that first read decides the result.
 * Other tests fill nodes by hand through create and the setters, to check sorting and appending
 * without touching the disk.
 */
#include "QVFileWrapper.h"
#include "node_names.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <thread>

namespace {

// A failed open ends this helper but not the calling test. The file is closed on return, so its
// bytes are on disk before a node reads its size.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

} // namespace

TEST(QVFileWrapper, ReadsAFolderAndSplitsItsChildrenIntoThreeLists)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString folder = tmp.filePath("top");
    ASSERT_TRUE(QDir().mkpath(folder + "/.git"));
    ASSERT_TRUE(QDir().mkpath(folder + "/docs"));
    writeFile(folder + "/.DS_Store", "x");
    writeFile(folder + "/a.txt", "hello");

    auto node = QVFileWrapper::initWithURL(QUrl::fromLocalFile(folder));
    EXPECT_TRUE(node->isDirectory());
    EXPECT_EQ(node->fileName(), "top");
    EXPECT_EQ(node->parentFolderPath(), tmp.path());
    EXPECT_EQ(node->filePath(), folder);
    EXPECT_TRUE(node->fileAttributes().exists);

    // A leading dot marks an item as hidden. The folder .git therefore appears here but is left
    // out of the folder list as well as the list without hidden files.
    EXPECT_EQ(sortedNames(node->allSubFileArray()), QStringList({".DS_Store", ".git", "a.txt", "docs"}));
    EXPECT_EQ(sortedNames(node->allWithoutHiddenFileSubFileArray()), QStringList({"a.txt", "docs"}));
    EXPECT_EQ(sortedNames(node->allSubFolderFileArray()), QStringList({"docs"}));

    // The lists share one node per child.
    const auto docs = node->allSubFolderFileArray().first();
    // The lists hold pointers, so contains succeeds just for the very same node; an equal copy
    // would fail.
    EXPECT_TRUE(node->allSubFileArray().contains(docs));
    EXPECT_TRUE(node->allWithoutHiddenFileSubFileArray().contains(docs));

    // Children carry their own facts, and their children are read when asked.
    for (const auto &child : node->allSubFileArray()) {
        EXPECT_EQ(child->parentFolderPath(), folder);
        if (child->fileName() == "a.txt") {
            EXPECT_FALSE(child->isDirectory());
            EXPECT_EQ(child->fileAttributes().fileSize, 5u);
            EXPECT_TRUE(child->fileAttributes().fileCreationDate.isValid());
            EXPECT_TRUE(child->fileAttributes().fileModificationDate.isValid());
        }
    }
    // A link is listed but is no folder of this one, so walks end.
    ASSERT_TRUE(QFile::link(folder, folder + "/docs/loop"));
    writeFile(folder + "/docs/inner.md", "y");
    EXPECT_EQ(sortedNames(docs->allSubFileArray()), QStringList({"inner.md", "loop"}));
    EXPECT_TRUE(docs->allSubFolderFileArray().isEmpty());
    for (const auto &inner : docs->allSubFileArray()) {
        EXPECT_FALSE(inner->isDirectory());
        EXPECT_EQ(inner->filePath(), folder + "/docs/" + inner->fileName());
    }

    // A snapshot: lists are built once and do not follow the disk.
    writeFile(folder + "/late.txt", "z");
    // Still .DS_Store, .git, a.txt and docs; late.txt came after the first read.
    EXPECT_EQ(node->allSubFileArray().size(), 4);
}

TEST(QVFileWrapper, FileNodeHasEmptyLists)
{
    QTemporaryDir tmp;
    writeFile(tmp.filePath("note.txt"), "abc");
    auto node = QVFileWrapper::initWithURL(QUrl::fromLocalFile(tmp.filePath("note.txt")));
    EXPECT_FALSE(node->isDirectory());
    EXPECT_EQ(node->fileName(), "note.txt");
    EXPECT_EQ(node->fileAttributes().fileSize, 3u);
    EXPECT_TRUE(node->allSubFileArray().isEmpty());
    EXPECT_TRUE(node->allWithoutHiddenFileSubFileArray().isEmpty());
    EXPECT_TRUE(node->allSubFolderFileArray().isEmpty());
}

TEST(QVFileWrapper, RetriesAPathThatStillCarriesEscapes)
{
    QTemporaryDir tmp;
    writeFile(tmp.filePath("a b.txt"), "1");
    // The path itself holds "%20" (a dropped item's URL, escaped once more).
    auto node = QVFileWrapper::initWithURL(QUrl::fromLocalFile(tmp.path() + "/a%20b.txt"));
    EXPECT_EQ(node->fileName(), "a b.txt");
    EXPECT_EQ(node->parentFolderPath(), tmp.path());
    EXPECT_TRUE(node->fileAttributes().exists);
    EXPECT_EQ(node->systemFileWrapper().absoluteFilePath(), tmp.filePath("a b.txt"));
}

TEST(QVFileWrapper, MissingItemGivesANodeWithoutWrapper)
{
    QTemporaryDir tmp;
    // %41 decodes to A, but goneA.bin does not exist either. When both attempts fail, the node
    // keeps the name as it was given, and its file info and icon stay empty.
    auto node = QVFileWrapper::initWithURL(QUrl::fromLocalFile(tmp.path() + "/gone%41.bin"));
    EXPECT_FALSE(node->isDirectory());
    EXPECT_EQ(node->fileName(), "gone%41.bin");
    EXPECT_FALSE(node->fileAttributes().exists);
    EXPECT_TRUE(node->systemFileWrapper().filePath().isEmpty());
    EXPECT_TRUE(node->fileIcon().isNull());
    EXPECT_TRUE(node->allSubFileArray().isEmpty());
}

TEST(QVFileWrapper, SortByKindGroupsThenName)
{
    struct Item {
        const char *name;
        bool directory;
    };
    const Item items[] = {{"a.txt", false}, {"B.mp4", false}, {"c.mp3", false}, {"Zdir", true}, {"x.bin", false},
                          {"b.png", false}, {"A.zip", false}, {"adir", true}};
    QVFileWrapperList list;
    for (const Item &item : items) {
        // These nodes have no file behind them, so the kind can come just from the name's
        // extension and the folder flag.
        auto node = QVFileWrapper::create();
        node->setFileName(item.name);
        node->setIsDirectory(item.directory);
        list.append(node);
    }
    QVFileWrapper::sortFileArray(list);
    // Folders lead, and kind outweighs name: c.mp3 precedes a.txt, and b.png precedes A.zip.
    // Within a kind, upper case sorts before lower case, which puts Zdir ahead of adir.
    EXPECT_EQ(names(list), QStringList({"Zdir", "adir", "B.mp4", "c.mp3", "a.txt", "b.png", "A.zip", "x.bin"}));
}

TEST(QVFileWrapper, SortFileSortsAllThreeLists)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(QDir().mkpath(tmp.filePath("d/zz")));
    ASSERT_TRUE(QDir().mkpath(tmp.filePath("d/Ab")));
    writeFile(tmp.filePath("d/b.txt"), "1");
    writeFile(tmp.filePath("d/a.mp3"), "1");
    writeFile(tmp.filePath("d/.hidden"), "1");
    auto node = QVFileWrapper::initWithURL(QUrl::fromLocalFile(tmp.filePath("d")));
    node->sortFile();
    // By name alone .hidden would come first, since a dot sorts before letters. It ends up last
    // because its kind ranks after audio and text.
    EXPECT_EQ(names(node->allSubFileArray()), QStringList({"Ab", "zz", "a.mp3", "b.txt", ".hidden"}));
    EXPECT_EQ(names(node->allWithoutHiddenFileSubFileArray()), QStringList({"Ab", "zz", "a.mp3", "b.txt"}));
    EXPECT_EQ(names(node->allSubFolderFileArray()), QStringList({"Ab", "zz"}));
}

TEST(QVFileWrapper, ListsSetByHandAreKept)
{
    // A node filled field by field (a folder just made by a decode).
    auto folder = QVFileWrapper::create();
    folder->setIsDirectory(true);
    folder->setFileName("made");
    folder->setParentFolderPath("/nowhere");
    // An empty list set by hand counts as filled. The reads at the end therefore return the
    // appended nodes and do not try to list /nowhere.
    folder->setAllSubFileArray({});
    folder->setAllWithoutHiddenFileSubFileArray({});
    folder->setAllSubFolderFileArray({});
    auto child = QVFileWrapper::create();
    child->setFileName("inner");
    child->setIsDirectory(true);
    // Appending sorts the child into the lists by its name and folder flag, so both are set
    // beforehand. The folder inner lands in all three, while .h joins just the full list.
    folder->appendSubFile(child);
    auto hidden = QVFileWrapper::create();
    hidden->setFileName(".h");
    folder->appendSubFile(hidden);
    EXPECT_EQ(names(folder->allSubFileArray()), QStringList({"inner", ".h"}));
    EXPECT_EQ(names(folder->allWithoutHiddenFileSubFileArray()), QStringList({"inner"}));
    EXPECT_EQ(names(folder->allSubFolderFileArray()), QStringList({"inner"}));
}

