#include "QVProtectFileWrapper.h"
#include "node_names.h"

#include <gtest/gtest.h>

#include <QLoggingCategory>
#include <QStringList>

#include <thread>

namespace {

// Keeps the node lifetime lines out of the test output.
const bool quietNodes = [] {
    // Runs while this constant is initialised, so the rule is in force before the tests below
    // create nodes.
    QLoggingCategory::setFilterRules(QStringLiteral("quorvault.tree.info=false"));
    return true;
}();

// Leaves the parent path, the parent link and the icon name unset. Type and directory flag are
// independent, so a test can build a type 0 node that is not marked as a directory.
QVProtectFileWrapperPtr makeNode(const QString &name, qint64 type, quint64 size = 0,
                                 const QString &date = QString(), bool directory = false)
{
    auto node = QVProtectFileWrapper::create();
    node->setFileName(name);
    node->setFileType(type);
    node->setFileSize(size);
    node->setCreateDateString(date);
    node->setIsDirectory(directory);
    return node;
}

} // namespace

TEST(QVProtectFileWrapper, FreshNodeIsEmpty)
{
    QVProtectFileWrapper node;
    EXPECT_FALSE(node.isDirectory());
    EXPECT_FALSE(node.isRootWrapper());
    EXPECT_FALSE(node.isRootContainerWrapper());
    // Unset texts read as "", not as null.
    EXPECT_FALSE(node.fileName().isNull());
    EXPECT_FALSE(node.parentFolderPath().isNull());
    EXPECT_EQ(node.parentWrapper(), nullptr);
    EXPECT_EQ(node.fileType(), 0);
    EXPECT_EQ(node.fileSize(), 0u);
    EXPECT_TRUE(node.allSubFileArray().isEmpty());
    EXPECT_TRUE(node.allSubFolderArray().isEmpty());
}

// One slash separates parent and name: "/" + "A" and "" + "A" both give "/A". filePath must agree
// with the static joinVaultPath in each row.
TEST(QVProtectFileWrapper, VaultPathRule)
{
    struct Case {
        const char *parent;
        const char *name;
        const char *path;
    };
    const Case cases[] = {
        {"/", "A", "/A"},
        {"", "A", "/A"},
        {"/A", "x", "/A/x"},
        {"/A/B", "c.txt", "/A/B/c.txt"},
    };
    for (const Case &c : cases) {
        auto node = makeNode(QString::fromUtf8(c.name), 6);
        node->setParentFolderPath(QString::fromUtf8(c.parent));
        EXPECT_EQ(node->filePath(), QString::fromUtf8(c.path)) << c.parent << " + " << c.name;
        EXPECT_EQ(QVProtectFileWrapper::joinVaultPath(QString::fromUtf8(c.parent), QString::fromUtf8(c.name)),
                  QString::fromUtf8(c.path));
    }

    // Both nodes get their path from the flag alone, since neither has a name or a parent path
    // here.
    QVProtectFileWrapper root;
    root.setIsRootWrapper(true);
    root.setIsDirectory(true);
    EXPECT_EQ(root.filePath(), "/");
    QVProtectFileWrapper container;
    container.setIsRootContainerWrapper(true);
    container.setIsDirectory(true);
    EXPECT_EQ(container.filePath(), "");
}

TEST(QVProtectFileWrapper, IconNameByFileType)
{
    const std::pair<qint64, const char *> cases[] = {
        {1, "main45"}, {2, "main46"}, {3, "main50"}, {4, "main47"}, {5, "main49"}, {6, "main48"},
    };
    for (const auto &[type, icon] : cases) {
        auto node = makeNode("f", type);
        // Must lose against the file type: for types 1 to 6 the getter returns the fixed icon
        // whatever was stored.
        node->setIconName("ignored");
        EXPECT_EQ(node->iconName(), icon) << type;
    }
    // Type 0 has no fixed icon, so the stored name comes through, and it is empty when nothing was
    // stored.
    auto folder = makeNode("d", 0, 0, {}, true);
    folder->setIconName("NSFolder");
    EXPECT_EQ(folder->iconName(), "NSFolder");
    EXPECT_TRUE(makeNode("d", 0)->iconName().isEmpty());
}

TEST(QVProtectFileWrapper, SubFolderArrayIsComputedFromChildren)
{
    auto parent = makeNode("p", 0, 0, {}, true);
    parent->appendSubFile(makeNode("a.txt", 4, 3));
    parent->appendSubFile(makeNode("d1", 0, 0, {}, true));
    parent->appendSubFile(makeNode("b.bin", 6, 3));
    parent->appendSubFile(makeNode("d2", 0, 0, {}, true));
    EXPECT_EQ(names(parent->allSubFolderArray()), QStringList({"d1", "d2"}));

    // This is a copy of the list, so index 1 still refers to "d1" after the first removal. The
    // second call then asks for a node that is no longer a child and must return false.
    auto children = parent->allSubFileArray();
    EXPECT_TRUE(parent->removeSubFile(children[1]));
    EXPECT_FALSE(parent->removeSubFile(children[1]));
    EXPECT_EQ(names(parent->allSubFolderArray()), QStringList({"d2"}));
    EXPECT_EQ(parent->allSubFileArray().size(), 3);
}

TEST(QVProtectFileWrapper, SortTable)
{
    struct Item {
        const char *name;
        qint64 type;
        quint64 size;
        const char *date;
        bool directory;
    };
    struct Case {
        const char *what;
        qint64 sortType;
        std::vector<Item> items;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {"names are compared case-sensitively", 0,
         {{"b", 6, 1, "", false}, {"B", 6, 1, "", false}, {"a", 6, 1, "", false}},
         {"B", "a", "b"}},
        {"names descending", 1,
         {{"b", 6, 1, "", false}, {"B", 6, 1, "", false}, {"a", 6, 1, "", false}},
         {"b", "a", "B"}},
        // Byte counts, not their texts: "100" after "9", 14.4KB after 2bytes.
        {"sizes ascending by byte count", 4,
         {{"s1", 6, 1, "", false}, {"s14k", 6, 14745, "", false}, {"s2", 6, 2, "", false},
          {"s19k", 6, 20173, "", false}, {"s3", 6, 3, "", false}, {"s8k", 6, 8437, "", false},
          {"s100", 6, 100, "", false}, {"s9", 6, 9, "", false}},
         {"s1", "s2", "s3", "s9", "s100", "s8k", "s14k", "s19k"}},
        {"sizes descending, equal sizes keep their order", 5,
         {{"s9", 6, 9, "", false}, {"s100", 6, 100, "", false}, {"t9", 6, 9, "", false},
          {"big", 6, quint64(1) << 40, "", false}},
         {"big", "s100", "s9", "t9"}},
        {"an unknown sort type sorts as size descending", 42,
         {{"s9", 6, 9, "", false}, {"s100", 6, 100, "", false}, {"s20", 6, 20, "", false}},
         {"s100", "s20", "s9"}},
        {"dates ascending", 2,
         {{"x", 6, 1, "2024-05-01 10:00:00", false}, {"y", 6, 1, "2023-12-31 23:59:59", false},
          {"z", 6, 1, "2024-05-01 09:00:00", false}},
         {"y", "z", "x"}},
        {"dates descending", 3,
         {{"x", 6, 1, "2024-05-01 10:00:00", false}, {"y", 6, 1, "2023-12-31 23:59:59", false},
          {"z", 6, 1, "2024-05-01 09:00:00", false}},
         {"x", "z", "y"}},
        {"kind groups come before the key", 0,
         {{"a.bin", 6, 1, "", false}, {"a.zip", 3, 1, "", false}, {"a.png", 2, 1, "", false},
          {"a.txt", 4, 1, "", false}, {"a.mp3", 1, 1, "", false}, {"a.mp4", 5, 1, "", false},
          {"z", 0, 0, "", true}},
         {"z", "a.mp4", "a.mp3", "a.txt", "a.png", "a.zip", "a.bin"}},
        {"type 0 counts as a folder, unknown codes as other", 0,
         {{"q", 77, 1, "", false}, {"m", 0, 1, "", false}, {"k", 6, 1, "", false}},
         {"m", "k", "q"}},
        {"groups keep their order whatever the key direction", 1,
         {{"a.mp3", 1, 1, "", false}, {"b", 0, 0, "", true}, {"a", 0, 0, "", true}, {"z.mp3", 1, 1, "", false}},
         {"b", "a", "z.mp3", "a.mp3"}},
    };
    for (const Case &c : cases) {
        QVProtectFileWrapperList list;
        for (const Item &item : c.items)
            list.append(makeNode(item.name, item.type, item.size, item.date, item.directory));
        QVProtectFileWrapper::sortFileArray(list, c.sortType);
        EXPECT_EQ(names(list), c.expected) << c.what;
    }
}

TEST(QVProtectFileWrapper, SortFilesWithTypeSortsOwnChildren)
{
    auto parent = makeNode("p", 0, 0, {}, true);
    parent->appendSubFile(makeNode("b.txt", 4, 5));
    parent->appendSubFile(makeNode("a.txt", 4, 5));
    parent->appendSubFile(makeNode("dir", 0, 0, {}, true));
    parent->sortFilesWithType(QVSortNameAscending);
    // By name alone "a.txt" would lead; "dir" comes first because of its kind group.
    EXPECT_EQ(names(parent->allSubFileArray()), QStringList({"dir", "a.txt", "b.txt"}));
}

TEST(QVProtectFileWrapper, ParentLinkDoesNotOwnAndViewsKeepRemovedNodes)
{
    QVProtectFileWrapperPtr child = makeNode("c.txt", 4, 1);
    std::weak_ptr<QVProtectFileWrapper> watchParent;
    {
        auto parent = makeNode("p", 0, 0, {}, true);
        watchParent = parent;
        parent->appendSubFile(child);
        child->setParentWrapper(parent);
        EXPECT_EQ(child->parentWrapper(), parent);
        // A worker removes the child while a view still holds it.
        parent->removeSubFile(child);
        child->setParentWrapper(nullptr);
        EXPECT_EQ(child->fileName(), "c.txt");
        // Linked again just before the parent goes out of scope, because with a null link the
        // expiry check below would prove nothing.
        child->setParentWrapper(parent);
    }
    // The child's link did not keep the parent alive.
    EXPECT_TRUE(watchParent.expired());
    // A link to a destroyed parent must read as null, not dangle.
    EXPECT_EQ(child->parentWrapper(), nullptr);
}

TEST(QVProtectFileWrapper, ConcurrentEditsAndReadsStayConsistent)
{
    auto parent = makeNode("p", 0, 0, {}, true);
    constexpr int rounds = 2000;
    std::thread writer([&] {
        for (int i = 0; i < rounds; ++i) {
            auto node = makeNode(QString::number(i), i % 7, i);
            parent->appendSubFile(node);
            if (i % 3 == 0)
                parent->removeSubFile(node);
            // Renaming after the node has joined the list makes the setter race with readers and
            // sorter, so the node's own fields need protection as well as the child list.
            node->setFileName(QStringLiteral("n%1").arg(i));
        }
    });
    // A sort that stored back an older copy of the list would lose appended nodes or bring back
    // removed ones, and the final count would show it.
    std::thread sorter([&] {
        for (int i = 0; i < rounds / 10; ++i)
            parent->sortFilesWithType(i % 6);
    });
    qsizetype seen = 0;
    for (int i = 0; i < rounds; ++i) {
        for (const auto &node : parent->allSubFileArray())
            seen += node->fileName().size();
        seen += parent->allSubFolderArray().size();
    }
    writer.join();
    sorter.join();
    (void)seen;
    // Every third i, starting at 0, was removed: (2000 + 2) / 3 = 667 nodes, which leaves 1333.
    // The joins must come first, or the count could still change.
    EXPECT_EQ(parent->allSubFileArray().size(), rounds - (rounds + 2) / 3);
}

// The name index follows every way a child list or a child's name changes.
TEST(QVProtectFileWrapper, HoldsChildFollowsTheChildList)
{
    auto folder = makeNode("p", 0, 0, {}, true);
    auto attach = [&](const QVProtectFileWrapperPtr &child) {
        child->setParentWrapper(folder);
        folder->appendSubFile(child);
        return child;
    };
    const auto file = attach(makeNode("Report.PDF", 4, 1));
    const auto sub = attach(makeNode("Photos", 0, 0, {}, true));
    // Before the first question and after it, additions count alike.
    EXPECT_TRUE(folder->holdsChild("report.pdf", false));
    const auto late = attach(makeNode("late.txt", 4, 1));

    struct Case {
        const char *name;
        bool isFolder;
        bool held;
    };
    const Case cases[] = {
        {"REPORT.pdf", false, true},  // ASCII case is ignored
        {"Report.PDF", true, false},  // a folder is not a file
        {"photos", true, true},
        {"photos", false, false},
        {"LATE.TXT", false, true},
        {"Report.PD", false, false},
        {"", false, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(folder->holdsChild(c.name, c.isFolder), c.held) << c.name;

    // Non-ASCII letters compare exactly, as the store compares them.
    attach(makeNode(QStringLiteral("Ärger.txt"), 4, 1));
    EXPECT_TRUE(folder->holdsChild(QStringLiteral("Ärger.TXT"), false));
    EXPECT_FALSE(folder->holdsChild(QStringLiteral("ärger.txt"), false));

    folder->removeSubFile(late);
    EXPECT_FALSE(folder->holdsChild("late.txt", false));
    file->setFileName("notes.txt");
    EXPECT_FALSE(folder->holdsChild("report.pdf", false));
    EXPECT_TRUE(folder->holdsChild("NOTES.txt", false));
    folder->setAllSubFileArray({sub});
    EXPECT_FALSE(folder->holdsChild("notes.txt", false));
    EXPECT_TRUE(folder->holdsChild("Photos", true));
    // A name taken twice stays held until both are gone.
    const auto twinA = attach(makeNode("twin", 6, 1));
    const auto twinB = attach(makeNode("TWIN", 6, 1));
    folder->removeSubFile(twinA);
    EXPECT_TRUE(folder->holdsChild("twin", false));
    folder->removeSubFile(twinB);
    EXPECT_FALSE(folder->holdsChild("twin", false));
}
