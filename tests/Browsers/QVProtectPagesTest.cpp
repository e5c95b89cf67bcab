// The vault pages: the drop rule, drags and drops through real events on
// each page, the drag data, the context-menu rule, selections of hidden
// pages, double clicks, sorting, and rows that follow the tree owner only.
#include "BrowsersTestSupport.h"
#include "QVProtectDetailListViewController.h"
#include "QVProtectDragData.h"
#include "QVProtectListViewController.h"
#include "QVProtectThumbViewController.h"
#include "QVVaultTree.h"
#include "wait_for.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <memory>
#include <thread>

using namespace browsers_test;

namespace {

// The drag is one CBOR array with a map of isDir and path for each item. The file at that path is
// never created here, and the rule table still expects the item back, so the drop rule takes the
// path as written.
QMimeData *computerAreaDrag()
{
    auto *data = new QMimeData;
    QCborMap item;
    item.insert(QStringLiteral("isDir"), false);
    item.insert(QStringLiteral("path"), QStringLiteral("/home/u/a.txt"));
    data->setData(QVProtectDragData::ToComputerAreaType, QCborValue(QCborArray{item}).toCbor());
    return data;
}

// With ownExport set, a second format sits beside the URL. The rule table expects the same file to
// be taken without that marker and refused with it.
QMimeData *fileManagerDrag(const QString &path, bool ownExport = false)
{
    auto *data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(path)});
    if (ownExport)
        data->setData(QStringLiteral("customWrite.to.pasteboard"), "1");
    return data;
}

// A drag of rows of folder's children, as a page writes it (a row past the
// end carries no item).
QMimeData *vaultDrag(const QVProtectFileWrapperPtr &folder, const QList<int> &rows)
{
    // The list is read once, so each row is resolved against the folder as it is when the drag
    // starts. With the children F and x.txt, the rows 0, 1 and 7 give F, x.txt and a null pointer.
    const QVProtectFileWrapperList children = folder->allSubFileArray();
    QVProtectFileWrapperList nodes;
    for (int row : rows)
        nodes.append(row < children.size() ? children.at(row) : nullptr);
    return new QVProtectDragData(rows, nodes);
}

// The same row numbers as another program (another copy of ours) offers them.
QMimeData *foreignVaultDrag(const QList<int> &rows)
{
    auto *data = new QMimeData;
    // Only the row numbers travel here, in a plain QMimeData without the nodes that
    // QVProtectDragData holds. Nothing ties the numbers to this vault, which is why the tests
    // expect such a drag to be refused even though its format is a known one.
    data->setData(QVProtectDragData::DragProtectAreaType, QVProtectDragData::archiveRows(rows));
    return data;
}

QMimeData *plainText()
{
    auto *data = new QMimeData;
    data->setText(QStringLiteral("hello"));
    return data;
}

// The vault root holding the folder F (row 0) and the file x.txt (row 1).
struct VaultFixture {
    Tree tree;
    QVProtectFileWrapperPtr f = folder(QStringLiteral("F"));
    QVProtectFileWrapperPtr x = file(QStringLiteral("x.txt"), 10);
    // These three lists are shared pointers, and the page is handed the very same ones. A test can
    // therefore read the page's navigation from history and shown without asking the page.
    QVProtectWrapperContainer history = std::make_shared<QVProtectFileWrapperList>();
    QVProtectWrapperContainer shown = std::make_shared<QVProtectFileWrapperList>();
    QVProtectWrapperContainer search = std::make_shared<QVProtectFileWrapperList>();

    VaultFixture()
    {
        // The order of these two calls fixes the row numbers that the tests use: F becomes row 0
        // and x.txt row 1.
        Tree::add(tree.root, f);
        Tree::add(tree.root, x);
        *history = {tree.container, tree.root};
        *shown = {tree.root};
    }
};

// What a page reported.
struct Reports {
    // Each report is appended, so last() is the newest one. An empty list inside means that the
    // page reported an empty selection, while an empty outer list means that it reported nothing.
    QList<QList<int>> selections;
    int enteredFolders = 0;
    QVProtectFileWrapperList openedFiles;
    QVComputerItemList computerItems;
    QVProtectFileWrapperList protectFiles;
    // Both drop callbacks write this field and nothing clears it. A test that wants to show that a
    // drop reached nobody has to set it to null first.
    QVProtectFileWrapperPtr destination;
    int searchNotices = 0;
    QList<qint64> sorts;
};

// Connects one page to the lists of VaultFixture and to a Reports record. The base class and the
// tree owner are constructed before the page and so outlive it. Each callback only records its
// arguments, which leaves every decision to the page under test.
template <typename Page>
struct PageFixture : VaultFixture {
    QVVaultTree owner;
    Page page;
    Reports r;

    PageFixture()
    {
        // The owner, the lists and the callbacks are all in place before loadData() runs, so the
        // first load already works on the vault root with its two children.
        page.setVaultTree(&owner);
        page.setHistoryShowWrappers(history);
        page.setCurrentshowWrapperContainer(shown);
        page.setSearchResultWrapperContainer(search);
        page.setRootFileWrapper(tree.container);
        page.setSelectedFileBlock([this](const QList<int> &rows) { r.selections.append(rows); });
        page.setEnterFolderBlock([this] { ++r.enteredFolders; });
        page.setDoubleClickedFileBlock([this](const QVProtectFileWrapperPtr &file) { r.openedFiles.append(file); });
        page.setDidAcceptDragFileBlock([this](const QVComputerItemList &items, const QVProtectFileWrapperPtr &d) {
            r.computerItems = items;
            r.destination = d;
        });
        page.setDidAcceptDragProtectFileBlock([this](const QVProtectFileWrapperList &files,
                                                     const QVProtectFileWrapperPtr &d) {
            r.protectFiles = files;
            r.destination = d;
        });
        page.setSearchDisplayModelAcceptDragFileBlock([this] { ++r.searchNotices; });
        page.setSortFilesBlock([this](qint64 type) { r.sorts.append(type); });
        // The points the tests aim at come from the laid-out view, so the page needs a real size
        // and has to be shown. The height must also leave free space below two rows, because the
        // context-menu test clicks there.
        page.resize(500, 300);
        page.show();
        [[maybe_unused]] bool exposed = QTest::qWaitForWindowExposed(&page);
        page.loadData();
        // Lets posted layout and update events run before a test reads row positions.
        QCoreApplication::processEvents();
    }

    // An item view receives its mouse and drag events through its viewport, and visualRect()
    // answers in viewport coordinates. Events and points therefore both belong to this widget and
    // not to the page.
    QWidget *viewport() const { return page.itemView()->viewport(); }
    QPoint centreOf(int row) const
    {
        return page.itemView()->visualRect(page.model()->index(row, 0)).center();
    }

    // Sends a drag entering, moving and then dropping at point; whether the
    // move and the drop were accepted.
    std::pair<bool, bool> dragAndDrop(QMimeData *data, const QPoint &point)
    {
        // Takes ownership of the raw pointer the helpers return. The data has to live through all
        // three events, because each of them carries the same pointer.
        std::unique_ptr<QMimeData> owned(data);
        // The events go out in the order a real drag produces them. sendEvent() delivers each one
        // before it returns, so events on the stack are enough and the callbacks have already run
        // when this method ends.
        QDragEnterEvent enter(point, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport(), &enter);
        QDragMoveEvent move(point, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport(), &move);
        QDropEvent drop(QPointF(point), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport(), &drop);
        // The two flags are kept apart because they can differ. A vault folder held over a file
        // row gives true for the move and false for the drop.
        return {move.isAccepted(), drop.isAccepted()};
    }
};

// Brings both forms of a computer item down to a path, so a case can list plain strings. std::get
// throws if the item holds neither of the two types, which fails the test instead of comparing an
// empty path.
QString pathOf(const QVComputerItem &item)
{
    if (const auto *node = std::get_if<QVFileWrapperPtr>(&item))
        return (*node)->filePath();
    return std::get<QVPathItem>(item).path;
}

} // namespace

// Runs the rule as a static function on plain arguments, without a page, a view or events. That
// the pages really pass their events through it is checked separately by the typed tests below.
TEST(QVProtectPages, DropRuleTable)
{
    VaultFixture v;
    QTemporaryDir dir;
    const QString dropped = dir.filePath(QStringLiteral("photo.png"));
    // Creates an empty file, so the path in the file manager drag exists on disk. The temporary
    // QFile closes it again at the end of the statement.
    QFile(dropped).open(QIODevice::WriteOnly);
    using R = QVProtectDropResult;

    // One row of the table. The position is a row and whether the drop is on that row: {0, true}
    // is on F, {0, false} is above it, and {2, false} is below the last of the two rows.
    struct Case {
        const char *what;
        bool search;
        bool topLevel;
        // A factory and not a finished drag, because every case needs an object of its own that
        // the loop can delete after use.
        std::function<QMimeData *()> data;
        QVProtectDropPosition at;
        R::Outcome outcome;
        QVProtectFileWrapperPtr destination;
        QStringList items;  // computer paths or vault names
    };
    const auto computer = [] { return computerAreaDrag(); };
    const auto files = [&] { return fileManagerDrag(dropped); };
    const QVProtectFileWrapperPtr root = v.tree.root;
    // A file row cannot take items, so computer items dropped on row 1 go to the shown folder
    // instead, while vault items dropped there are refused. In the case with rows 0, 1 and 7, the
    // null entry for 7 disappears but F stays in the list although it is also the destination, so
    // the rule does not filter out a folder dropped on itself.
    const Case cases[] = {
        {"search mode, accepted type: notice", true, false, computer, {0, true}, R::SearchNotice, nullptr, {}},
        {"search mode, foreign type: nothing", true, false, plainText, {0, true}, R::Refused, nullptr, {}},
        {"computer items onto a folder row", false, false, computer, {0, true}, R::ComputerItems, v.f, {"/home/u/a.txt"}},
        {"computer items onto a file row", false, false, computer, {1, true}, R::ComputerItems, root, {"/home/u/a.txt"}},
        {"computer items above a folder row", false, false, computer, {0, false}, R::ComputerItems, root, {"/home/u/a.txt"}},
        {"computer items below the last row", false, false, computer, {2, false}, R::ComputerItems, root, {"/home/u/a.txt"}},
        {"file manager files onto a folder row", false, false, files, {0, true}, R::ComputerItems, v.f, {dropped}},
        {"our own export is no computer file", false, false, [&] { return fileManagerDrag(dropped, true); },
         {0, true}, R::Refused, nullptr, {}},
        {"vault items onto a folder row", false, false, [&] { return vaultDrag(root, {1}); }, {0, true}, R::ProtectFiles, v.f, {"x.txt"}},
        {"vault items with the folder itself and a stale row", false, false, [&] { return vaultDrag(root, {0, 1, 7}); },
         {0, true}, R::ProtectFiles, v.f, {"F", "x.txt"}},
        {"vault items above a row", false, false, [&] { return vaultDrag(root, {1}); }, {0, false}, R::Refused, nullptr, {}},
        {"vault items onto a file row", false, false, [&] { return vaultDrag(root, {0}); }, {1, true}, R::Refused, nullptr, {}},
        {"another program's rows onto a folder row", false, false, [] { return foreignVaultDrag({1}); }, {0, true},
         R::Refused, nullptr, {}},
        {"another program's rows in search mode: nothing", true, false, [] { return foreignVaultDrag({1}); }, {0, true},
         R::Refused, nullptr, {}},
        {"top level, computer items onto the vault root", false, true, computer, {0, true}, R::ComputerItems, root, {"/home/u/a.txt"}},
        {"top level, files on the empty area", false, true, files, {1, false}, R::ComputerItems, root, {dropped}},
        {"foreign type", false, false, plainText, {0, true}, R::Refused, nullptr, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<QMimeData> data(c.data());
        // At the top level the shown folder is the container, whose only row is the vault root.
        // Row 0 then means the vault root and no longer F.
        const R result = QVProtectPage::dropResult(c.search, c.topLevel ? v.tree.container : v.tree.root, data.get(), c.at);
        EXPECT_EQ(result.outcome, c.outcome);
        // Each refused case and the search notice expect a null destination, so a caller must look
        // at the outcome before it uses this pointer.
        EXPECT_EQ(result.destination, c.destination);
        // Both result lists are joined into one, so an unexpected entry in either of them makes
        // the comparison fail.
        QStringList items;
        for (const QVComputerItem &item : result.computerItems)
            items << pathOf(item);
        for (const QVProtectFileWrapperPtr &node : result.protectFiles)
            items << node->fileName();
        EXPECT_EQ(items, c.items);
    }
}

TEST(QVProtectPages, ADroppedDragMovesTheItemsDraggedEvenWhenRowsShiftedUnderIt)
{
    VaultFixture v;
    QVVaultTree owner;
    auto y = file(QStringLiteral("y.txt"), 3);
    Tree::add(v.tree.root, y);  // F, x.txt, y.txt
    // Row 2 is y.txt at this moment, and the drag keeps that node along with the number.
    std::unique_ptr<QMimeData> data(vaultDrag(v.tree.root, {2}));
    // A transfer takes x.txt out during the drag: row 2 is past the end,
    // and the rows below moved up.
    owner.removeChild(v.tree.root, v.x);
    // The root now holds F and y.txt, so row 2 no longer exists. The result is still y.txt, which
    // shows that the node decides and not the row number.
    QVProtectDropResult result = QVProtectPage::dropResult(false, v.tree.root, data.get(), {0, true});
    ASSERT_EQ(result.outcome, QVProtectDropResult::ProtectFiles);
    EXPECT_EQ(result.protectFiles, QVProtectFileWrapperList{y});

    // A new item takes the dragged row: it is not moved, the dragged one is.
    data.reset(vaultDrag(v.tree.root, {1}));  // y.txt
    owner.removeChild(v.tree.root, y);
    owner.insertChild(v.tree.root, v.x);      // F, x.txt
    result = QVProtectPage::dropResult(false, v.tree.root, data.get(), {0, true});
    // Row 1 is now x.txt, which was never dragged, and y.txt is no longer a child of the root.
    // Neither may be returned, so the list is empty.
    EXPECT_TRUE(result.protectFiles.isEmpty());
}

// The fixture class is empty on purpose: each test body builds its own PageFixture for the page
// type it is given. Every typed test therefore runs three times, once for each page class in the
// list.
template <typename Page>
class QVProtectPageEvents : public ::testing::Test {};
using PageTypes = ::testing::Types<QVProtectListViewController, QVProtectDetailListViewController,
                                   QVProtectThumbViewController>;
TYPED_TEST_SUITE(QVProtectPageEvents, PageTypes);

TYPED_TEST(QVProtectPageEvents, DragMoveAndDropEventsRunTheRule)
{
    PageFixture<TypeParam> p;
    ASSERT_EQ(p.page.model()->rowCount(), 2);

    // Nothing in this drag is usable, so the move is already turned down. The same holds for
    // foreign rows, although their format is one that the pages use themselves.
    EXPECT_EQ(p.dragAndDrop(plainText(), p.centreOf(0)), std::make_pair(false, false));
    EXPECT_EQ(p.dragAndDrop(foreignVaultDrag({1}), p.centreOf(0)), std::make_pair(false, false));
    EXPECT_TRUE(p.r.protectFiles.isEmpty());

    EXPECT_EQ(p.dragAndDrop(computerAreaDrag(), p.centreOf(0)), std::make_pair(true, true));
    EXPECT_EQ(p.r.destination, p.f);
    ASSERT_EQ(p.r.computerItems.size(), 1);

    // Row 1 is x.txt and the drop point is the middle of F, so the report names x.txt as the item
    // and F as its destination.
    EXPECT_EQ(p.dragAndDrop(vaultDrag(p.tree.root, {1}), p.centreOf(0)), std::make_pair(true, true));
    EXPECT_EQ(p.r.protectFiles, QVProtectFileWrapperList({p.x}));
    EXPECT_EQ(p.r.destination, p.f);

    // The drop before this one left F here, which would hide a callback that is wrongly run next.
    p.r.destination = nullptr;
    // F is held over x.txt. The move stays accepted because the drag may still reach a folder, but
    // the drop itself is refused and no callback runs.
    EXPECT_EQ(p.dragAndDrop(vaultDrag(p.tree.root, {0}), p.centreOf(1)), std::make_pair(true, false)) << "onto a file";
    EXPECT_EQ(p.r.destination, nullptr);

    p.page.setIsDisplaySrarchResult(true);
    // In search mode the move has to be accepted, since a widget that refuses it is not sent the
    // drop in a real drag. The drop then only raises the notice and is itself left unaccepted.
    EXPECT_EQ(p.dragAndDrop(computerAreaDrag(), p.centreOf(0)), std::make_pair(true, false));
    EXPECT_EQ(p.r.searchNotices, 1);
}

TYPED_TEST(QVProtectPageEvents, HiddenPageReportsNoSelection)
{
    PageFixture<TypeParam> p;
    p.page.selectedAllFile();
    ASSERT_EQ(p.page.selectedRows(), QList<int>({0, 1}));
    ASSERT_EQ(p.r.selections.last(), QList<int>({0, 1}));
    p.page.hide();
    // Hiding has to clear the selection and also report it. Otherwise whoever listens would keep
    // acting on rows that nobody can see any more.
    EXPECT_TRUE(p.page.selectedRows().isEmpty());
    EXPECT_EQ(p.r.selections.last(), QList<int>());
}

TYPED_TEST(QVProtectPageEvents, OpeningAFolderMovesTheSharedHistoryAndAFileIsOpened)
{
    PageFixture<TypeParam> p;
    // The file goes to its own callback and leaves the navigation alone, as the history checked
    // below has no entry for x.txt.
    p.page.openItem(p.x);
    EXPECT_EQ(p.r.openedFiles, QVProtectFileWrapperList({p.x}));
    p.page.openItem(p.f);
    EXPECT_EQ(p.r.enteredFolders, 1);
    // The folder is appended after the shown node, while the shown list is replaced and keeps a
    // single entry. Both changes are made in the shared lists, so they are visible here directly.
    EXPECT_EQ(*p.history, QVProtectFileWrapperList({p.tree.container, p.tree.root, p.f}));
    EXPECT_EQ(*p.shown, QVProtectFileWrapperList({p.f}));
}

TEST(QVProtectPages, TableDoubleClickAndHeaderSortReachTheCallbacks)
{
    PageFixture<QVProtectDetailListViewController> p;
    const QPointF at = p.centreOf(1);
    // The whole sequence of a double click is sent by hand. A release names the left button as its
    // cause but carries no held buttons, because the button is already up by then.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonPress,
                              QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, p.viewport()->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(p.viewport(), &event);
    }
    // The file is listed exactly once, so the single presses and releases around the double click
    // opened nothing.
    EXPECT_EQ(p.r.openedFiles, QVProtectFileWrapperList({p.x}));

    // The sort state is set through the class and not through this page's header, so it could
    // carry over from other tests. It is put to a known value, because the sort type reported by a
    // click depends on it.
    QVTableHeaderView::setSortStateForTesting(0);
    QTest::mouseClick(p.page.headerView()->viewport(), Qt::LeftButton, {},
                      p.page.headerView()->headerRectOfColumn(2).center());
    EXPECT_EQ(p.r.sorts, QList<qint64>({4}));
}

TEST(QVProtectPages, ThumbnailDoubleClickOpensThroughTheNotification)
{
    PageFixture<QVProtectThumbViewController> p;
    // Row 0 is the folder F, so the double click has to end in the folder callback and in the
    // shared shown list.
    QTest::mouseDClick(p.viewport(), Qt::LeftButton, {}, p.centreOf(0));
    EXPECT_EQ(p.r.enteredFolders, 1);
    EXPECT_EQ(*p.shown, QVProtectFileWrapperList({p.f}));
}

TEST(QVProtectPages, ContextMenuRuleOfTheTablePages)
{
    PageFixture<QVProtectListViewController> p;
    QTableView *table = p.page.tableView();
    // Starts with row 0 selected, so the menu opened on row 1 has something to replace.
    table->selectRow(0);
    p.page.menuWillOpen(p.centreOf(1));
    EXPECT_EQ(p.page.selectedRows(), QList<int>({1})) << "a row outside the selection becomes it";

    p.page.selectedAllFile();
    p.page.menuWillOpen(p.centreOf(0));
    EXPECT_EQ(p.page.selectedRows(), QList<int>({0, 1})) << "a row inside keeps it";

    // The point is three pixels above the bottom of the viewport, which is below both rows at this
    // window height.
    p.page.menuWillOpen(QPoint(10, table->viewport()->height() - 3));
    EXPECT_TRUE(p.page.selectedRows().isEmpty()) << "below the last row clears it";
}

TEST(QVProtectPages, DragOutDataIsLazyAndOursComesBackAsVaultItems)
{
    PageFixture<QVProtectDetailListViewController> p;
    QVProtectFileModel *model = p.page.model();
    // The indexes come out of order and name row 0 twice, through columns 2 and 0. The data must
    // hold each row once and in ascending order, as the checks for two items and for the rows 0
    // and 1 show.
    std::unique_ptr<QMimeData> data(model->mimeData({model->index(1, 0), model->index(0, 2), model->index(0, 0)}));
    auto *drag = qobject_cast<QVProtectDragData *>(data.get());
    ASSERT_NE(drag, nullptr);
    EXPECT_EQ(data->formats(), QStringList({"computerArea.to.protectArea", "dragProtectArea.to.protectArea",
                                            "text/uri-list", "customWrite.to.pasteboard"}));

    const QCborArray items = QCborValue::fromCbor(data->data("computerArea.to.protectArea")).toArray();
    ASSERT_EQ(items.size(), 2);
    // The paths are those inside the vault, starting at its root, and not places on the disk.
    EXPECT_EQ(items[0].toMap().value(QStringLiteral("path")).toString(), "/F");
    EXPECT_TRUE(items[0].toMap().value(QStringLiteral("isDir")).toBool());
    EXPECT_EQ(items[1].toMap().value(QStringLiteral("path")).toString(), "/x.txt");
    EXPECT_FALSE(items[1].toMap().value(QStringLiteral("isDir")).toBool());
    EXPECT_EQ(QVProtectDragData::draggedRows(data.get()), QList<qint64>({0, 1}));

    // Dropped back onto the folder: moved as vault items, never decoded.
    const QVProtectDropResult back = QVProtectPage::dropResult(false, p.tree.root, data.get(), {0, true});
    // The drag offers several formats at once, URLs among them. The vault rows have to win, or the
    // items would come back as computer files.
    EXPECT_EQ(back.outcome, QVProtectDropResult::ProtectFiles);
    // Listing the formats, reading the item and row data and running the drop rule must all leave
    // the drag unprepared.
    EXPECT_FALSE(drag->isPrepared());

    // The vault root at the top level is dragged as "/", a folder.
    const QByteArray top = QVProtectDragData::archiveItems({p.tree.root});
    const QCborMap root = QCborValue::fromCbor(top).toArray()[0].toMap();
    EXPECT_EQ(root.value(QStringLiteral("path")).toString(), "/");
    EXPECT_TRUE(root.value(QStringLiteral("isDir")).toBool());
}

TEST(QVProtectPages, RowsFollowTheTreeOwnerAndNeverAWorkersList)
{
    PageFixture<QVProtectListViewController> p;
    // A worker changing the list itself does not reach the drawn rows.
    std::thread worker([&] { p.tree.root->appendSubFile(file(QStringLiteral("late.txt"), 5)); });
    // The worker has finished before the main thread looks at the list, so the two never use it at
    // the same time.
    worker.join();
    // Gives anything the worker may have queued a chance to run. Without it, two rows could simply
    // mean that an update was still waiting.
    QCoreApplication::processEvents();
    EXPECT_EQ(p.page.model()->rowCount(), 2);
    // Takes late.txt out again, so the steps below start from F and x.txt as the page shows them.
    p.tree.root->removeSubFile(p.tree.root->allSubFileArray().last());

    // Through the owner, from a worker: the main thread swaps the row in.
    auto added = file(QStringLiteral("added.txt"), 5);
    std::thread queued([&] { p.owner.insertChild(p.tree.root, added); });
    queued.join();
    // The end of the worker only means that the request was made. The row appears once the main
    // thread has handled it, hence the wait.
    ASSERT_TRUE(waitFor([&] { return p.page.model()->rowCount() == 3; }));
    EXPECT_EQ(p.page.model()->nodeAt(2), added);

    // A new order keeps a selected node selected.
    p.page.tableView()->selectRow(2);
    // The added file moves from row 2 to row 0. The selection must follow the node and become row
    // 0, not stay on whatever is at row 2 now.
    p.owner.reorderChildren(p.tree.root, {added, p.f, p.x});
    EXPECT_EQ(p.page.model()->nodeAt(0), added);
    EXPECT_EQ(p.page.selectedRows(), QList<int>({0}));

    p.owner.removeChild(p.tree.root, p.f);
    EXPECT_EQ(p.page.model()->rows(), QVProtectFileWrapperList({added, p.x}));
}

TEST(QVProtectPages, TableRowsAlternateAndTheSelectionIsPink)
{
    PageFixture<QVProtectDetailListViewController> p;
    p.page.tableView()->selectRow(1);
    QCoreApplication::processEvents();
    // The image covers the viewport only, so the coordinates from visualRect() fit it directly.
    // This holds for a device pixel ratio of 1, as pixel() counts image pixels.
    const QImage shot = p.viewport()->grab().toImage();
    // The right end of each row, away from its picture and texts.
    const auto colourOf = [&](int row) {
        const QRect r = p.page.tableView()->visualRect(p.page.model()->index(row, 2));
        return QColor(shot.pixel(r.right() - 2, r.center().y()));
    };
    EXPECT_EQ(colourOf(0), QColor(245, 246, 248));
    EXPECT_EQ(colourOf(1), QColor(254, 242, 244));
    p.page.deselectedAllFile();
    QCoreApplication::processEvents();
    // Row 1 is white once it is deselected. Its earlier colour therefore came from the selection
    // and not from the alternating background.
    const QImage plain = p.viewport()->grab().toImage();
    const QRect r = p.page.tableView()->visualRect(p.page.model()->index(1, 2));
    EXPECT_EQ(QColor(plain.pixel(r.right() - 2, r.center().y())), QColor(Qt::white));
}
