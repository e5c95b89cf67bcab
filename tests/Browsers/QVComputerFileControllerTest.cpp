// The computer area over a small folder of real files: what the tree and
// the table show, rename, delete, open, drags out and drops in, and volumes
// coming and going.
#include "QVClock.h"
#include "QVComputerFileController.h"
#include "QVComputerFolderTreeModel.h"
#include "QVComputerFolderWatcher.h"
#include "QVComputerTree.h"
#include "QVDiskFileManager.h"
#include "QVDiskResultObjct.h"
#include "QVFolderSubFileTableModel.h"
#include "QVOutlineView.h"
#include "QVReminderView.h"
#include "QVSingleInputAlertView.h"
#include "QVTool.h"
#include "QVTwoBtnReminderView.h"
#include "QVVolumeMonitor.h"
#include "localized_text.h"
#include "wait_for.h"

#include <QAction>
#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QDir>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QSplitter>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Creates the file or overwrites it. The default content is one byte, which the size column test
// relies on. A failed ASSERT leaves this helper, not the calling test.
void touch(const QString &path, const QByteArray &content = "x")
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

QStringList names(const QVFileWrapperList &nodes)
{
    QStringList list;
    for (const auto &node : nodes)
        list.append(node->fileName());
    return list;
}

// Descriptions made here differ only in the volume path, so that is what tells two of them apart.
QVDiskDescription volume(const QString &path)
{
    QVDiskDescription disk;
    disk.insert(QVDiskMediaBSDNameKey, QStringLiteral("sdz1"));
    disk.insert(QVDiskDeviceProtocolKey, QStringLiteral("USB"));
    disk.insert(QVDiskMediaSizeKey, qulonglong(8000000000ULL));
    disk.insert(QVDiskVolumePathKey, path);
    return disk;
}

// Desktop holds: docs/ (with inner/ and .git/), report.pdf, notes, a.txt,
// taken.pdf and .secret; Downloads and Documents are empty.
class ComputerAreaTest : public ::testing::Test
{
protected:
    QTemporaryDir home;
    QVDiskFileManager manager;
    // Declared after the manager it is given a pointer to, so it would be destroyed first;
    // TearDown already resets it before that.
    std::unique_ptr<QVComputerFileController> vc;

    QString desktop() const { return home.filePath(QStringLiteral("Desktop")); }
    QString onDesktop(const QString &name) const { return desktop() + QLatin1Char('/') + name; }

    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        QDir root(home.path());
        // mkpath creates the parents too, so Desktop and docs come from the deeper paths.
        for (const char *dir : {"Desktop/docs/inner", "Desktop/docs/.git", "Downloads", "Documents"})
            ASSERT_TRUE(root.mkpath(QString::fromLatin1(dir)));
        for (const char *name : {"report.pdf", "notes", "a.txt", "taken.pdf", ".secret"})
            touch(onDesktop(QString::fromLatin1(name)));
        // Stands in for starting a real program. The action is static and outlives a controller,
        // so TearDown clears it again.
        QVComputerFileController::setOpenFileAction([](const QString &) { return true; });
        open();
    }
    void TearDown() override
    {
        vc.reset();
        QVComputerFileController::setOpenFileAction({});
    }

    // Also used by tests to replace the controller with one that reads the folders anew, while the
    // manager stays. It waits for five table rows, so the Desktop must have exactly five visible
    // entries whenever this is called.
    void open()
    {
        vc = std::make_unique<QVComputerFileController>();
        vc->setDiskTool(nullptr);
        vc->setDiskFileManager(&manager);
        vc->setStandardFolderPaths({desktop(), home.filePath(QStringLiteral("Downloads")),
                                    home.filePath(QStringLiteral("Documents"))});
        // The spy has to exist before show(), since loading may finish during that call or later;
        // the check below accepts both.
        QSignalSpy loaded(vc.get(), &QVComputerFileController::rootsLoaded);
        vc->resize(800, 500);
        vc->show();
        ASSERT_TRUE(loaded.count() == 1 || loaded.wait(5000));
        // The first folder is shown once it is sorted.
        ASSERT_TRUE(waitFor([this] { return table()->rowCount() == 5; }));
    }

    QVFolderSubFileTableModel *table() const { return vc->tableModel(); }
    QVComputerFolderTreeModel *tree() const { return vc->treeModel(); }
    QStringList tableNames() const { return names(table()->rows()); }

    // Gives -1 for a name that is not listed, which makes an invalid index.
    int rowOf(const QString &name) const { return int(tableNames().indexOf(name)); }
    // Rows are looked up by name and added one at a time after clearing, so an empty list just
    // clears the selection.
    void selectRows(const QStringList &rowNames)
    {
        vc->folderSubFileTable()->clearSelection();
        for (const QString &name : rowNames)
            vc->folderSubFileTable()->selectionModel()->select(
                table()->index(rowOf(name), 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    QPoint pointOfRow(int row) const { return vc->folderSubFileTable()->visualRect(table()->index(row, 0)).center(); }
    // Right-clicks a row (the menu itself is not run).
    void rightClick(const QString &name) { vc->menuWillOpen(pointOfRow(rowOf(name))); }

    // Reads the rows the model has at this moment; a folder normally has to be expanded first for
    // its children to be there.
    QStringList treeChildren(const QModelIndex &parent) const
    {
        QStringList list;
        for (int row = 0; row < tree()->rowCount(parent); ++row)
            list.append(tree()->index(row, 0, parent).data().toString());
        return list;
    }
    QModelIndex desktopIndex() const { return tree()->index(0, 0); }
    // The Desktop is the first root, so its index is row 0 at the top level.
    QModelIndex expandedDesktop() const
    {
        vc->computerFileTreeTable()->expand(desktopIndex());
        return desktopIndex();
    }

    // Earlier dialogs can still be children of the controller, so the last one found is taken as
    // the current one.
    template <class T>
    T *presented() const
    {
        const QList<T *> all = vc->findChildren<T *>();
        return all.isEmpty() ? nullptr : all.last();
    }
    // Empty as long as no reminder exists, which lets tests poll it.
    QString lastReminder() const
    {
        QVReminderView *reminder = presented<QVReminderView>();
        return reminder ? reminder->privateTitle() : QString();
    }
};

} // namespace

TEST_F(ComputerAreaTest, ShowsRootsAndTheFirstFolderSortedWithoutHiddenItems)
{
    EXPECT_EQ(names(vc->treeTableRootFileArr()), (QStringList{"Desktop", "Downloads", "Documents"}));
    EXPECT_EQ(treeChildren(QModelIndex()), (QStringList{"Desktop", "Downloads", "Documents"}));
    // The first root is chosen without a click.
    EXPECT_EQ(vc->treeTableSelectedWrapper()->filePath(), desktop());
    // Folders first, then text files, then the rest; .secret never shows.
    EXPECT_EQ(tableNames(), (QStringList{"docs", "a.txt", "report.pdf", "taken.pdf", "notes"}));
    // Row 2 is report.pdf, written by touch with one byte.
    EXPECT_EQ(table()->index(2, QVFolderSubFileTableModel::SizeColumn).data().toString(),
              QVTool::formattedFileSize(1));
    EXPECT_EQ(table()->index(0, QVFolderSubFileTableModel::SizeColumn).data().toString(), QStringLiteral("--"));
    EXPECT_EQ(table()->headerData(1, Qt::Horizontal, QVColumnIdentifierRole).toString(), QStringLiteral("date"));

    // The tree holds the folders only, hidden ones left out, and only folders can be chosen.
    const QModelIndex desk = expandedDesktop();
    // notes, a.txt and the other files of the Desktop must not become tree rows.
    EXPECT_EQ(treeChildren(desk), QStringList{"docs"});
    const QModelIndex docs = tree()->index(0, 0, desk);
    vc->computerFileTreeTable()->expand(docs);
    EXPECT_EQ(treeChildren(docs), QStringList{"inner"});
    // A tree folder can be chosen, but neither dragged nor dropped onto.
    EXPECT_TRUE(tree()->flags(docs) & Qt::ItemIsSelectable);
    EXPECT_FALSE(tree()->flags(docs) & Qt::ItemIsDragEnabled);
    EXPECT_FALSE(tree()->flags(docs) & Qt::ItemIsDropEnabled);
}

TEST_F(ComputerAreaTest, TreeNamesShowWholeInTheSlimColumn)
{
    // The divider leaves the tree its 100 points; a name deeper down that
    // needs more widens the column (it scrolls) instead of being cut.
    ASSERT_TRUE(QDir(onDesktop(QStringLiteral("docs"))).mkdir(QStringLiteral("Holiday pictures from the long trip")));
    // The folder was made after SetUp had loaded the area, so it is opened again. The new folder
    // lies inside docs, so the Desktop still has its five entries.
    open();
    EXPECT_EQ(vc->splitView()->sizes().first(), 100);
    QVOutlineView *view = vc->computerFileTreeTable();
    const QModelIndex desk = expandedDesktop();
    view->expand(tree()->index(0, 0, desk));
    view->fitColumnToNames();

    QStyleOptionViewItem option;
    // Takes font and style from the view, so the size hints below are those used for its real
    // rows.
    option.initFrom(view);
    QList<QModelIndex> rows;
    // indexBelow follows the displayed order and enters expanded folders, which gives the visible
    // rows from top to bottom.
    for (QModelIndex row = tree()->index(0, 0); row.isValid(); row = view->indexBelow(row))
        rows.append(row);
    ASSERT_EQ(rows.size(), 6); // three roots, docs and its two folders, no hidden one
    for (const QModelIndex &row : rows) {
        const int needed = view->itemDelegateForIndex(row)->sizeHint(option, row).width();
        EXPECT_GE(view->visualRect(row).width(), needed) << qPrintable(row.data().toString());
    }
    // The roots fit without scrolling.
    for (int root = 0; root < 3; ++root) {
        const QModelIndex row = tree()->index(root, 0);
        // A root's needed width is its indentation plus the delegate's hint; that sum must fit the
        // visible part.
        EXPECT_LE(view->indentation() + view->itemDelegateForIndex(row)->sizeHint(option, row).width(),
                  view->viewport()->width())
            << qPrintable(row.data().toString());
    }
}

TEST_F(ComputerAreaTest, ChoosingInTheTreeShowsUnsortedAndDoubleClickEntersSorted)
{
    // Added after the area was loaded; they must show up when docs is read on being chosen.
    touch(onDesktop(QStringLiteral("docs/b.txt")));
    touch(onDesktop(QStringLiteral("docs/a.mp4")));
    const QModelIndex docs = tree()->index(0, 0, expandedDesktop());

    // Chosen in the tree: shown as read, in directory order.
    vc->computerFileTreeTable()->selectionModel()->select(docs, QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(vc->treeTableSelectedWrapper()->fileName(), QStringLiteral("docs"));
    // Just the number is checked, as directory order depends on the file system.
    EXPECT_EQ(tableNames().size(), 3);

    // Entered by a double click in its parent's table: sorted, and it stays sorted.
    vc->computerFileTreeTable()->selectionModel()->select(desktopIndex(), QItemSelectionModel::ClearAndSelect);
    selectRows({"docs"});
    vc->folderSubFileTableDoubleClicked();
    // The sorted order is awaited because it need not be there when the double click returns.
    ASSERT_TRUE(waitFor([this] { return tableNames() == QStringList{"inner", "a.mp4", "b.txt"}; }));
    EXPECT_TRUE(vc->computerFileTreeTable()->isExpanded(tree()->indexOfNode(vc->treeTableSelectedWrapper())));
    // Goes to the parent and back through the tree, the path that showed docs unsorted before, to
    // see that the order now persists.
    vc->computerFileTreeTable()->selectionModel()->select(desktopIndex(), QItemSelectionModel::ClearAndSelect);
    vc->computerFileTreeTable()->selectionModel()->select(tree()->index(0, 0, desktopIndex()),
                                                          QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(tableNames(), (QStringList{"inner", "a.mp4", "b.txt"}));
}

TEST_F(ComputerAreaTest, DoubleClickOnAFileOpensItsPathOrSaysNoProgramOpensIt)
{
    QStringList opened;
    bool started = true;
    // Records the path and returns what the test sets in started, so one action plays both success
    // and failure.
    QVComputerFileController::setOpenFileAction([&](const QString &path) {
        opened.append(path);
        return started;
    });
    selectRows({"report.pdf"});
    vc->folderSubFileTableDoubleClicked();
    EXPECT_EQ(opened, QStringList{onDesktop(QStringLiteral("report.pdf"))});
    EXPECT_TRUE(lastReminder().isEmpty());

    // report.pdf is still selected, so the second double click needs no new selection.
    started = false;
    vc->folderSubFileTableDoubleClicked();
    EXPECT_EQ(lastReminder(), text("String_190"));
    EXPECT_EQ(presented<QVReminderView>()->privateType(), QVReminderView::Failure);
}

TEST_F(ComputerAreaTest, SelectionSetsTheMenuItemsAndARightClickActsOnItsRow)
{
    // Found by object name, so the lookup does not depend on the translated text.
    QAction *rename = vc->tableMenu()->findChild<QAction *>(QStringLiteral("rename"));
    QAction *remove = vc->tableMenu()->findChild<QAction *>(QStringLiteral("delete"));
    ASSERT_TRUE(rename && remove);
    EXPECT_EQ(rename->text(), text("String_16"));

    selectRows({"a.txt", "notes"});
    EXPECT_EQ(names(vc->selectedFiles()), (QStringList{"a.txt", "notes"}));
    // Renaming needs exactly one selected row, deleting at least one.
    EXPECT_FALSE(rename->isEnabled());
    EXPECT_TRUE(remove->isEnabled());
    selectRows({"notes"});
    EXPECT_TRUE(rename->isEnabled());
    EXPECT_TRUE(remove->isEnabled());
    selectRows({});
    EXPECT_FALSE(rename->isEnabled());
    EXPECT_FALSE(remove->isEnabled());

    // Inside a selection the right click keeps it; outside, its row alone is chosen.
    selectRows({"a.txt", "notes"});
    rightClick(QStringLiteral("notes"));
    EXPECT_EQ(names(vc->selectedFiles()), (QStringList{"a.txt", "notes"}));
    rightClick(QStringLiteral("report.pdf"));
    EXPECT_EQ(names(vc->selectedFiles()), QStringList{"report.pdf"});
}

TEST_F(ComputerAreaTest, RenameTable)
{
    struct Case {
        const char *item;
        const char *typed;
        const char *expectedName;  // nullptr: nothing is renamed
        const char *message;
    };
    // The old extension is kept. A typed name that already ends in it is taken as is, and another
    // ending is treated as part of the name, so summary.doc becomes summary.doc.pdf. The last
    // three are refused: an empty name, taken because taken.pdf exists, and a name with a slash.
    const Case cases[] = {
        {"report.pdf", "summary", "summary.pdf", "String_96"},
        {"report.pdf", "summary.pdf", "summary.pdf", "String_96"},
        {"report.pdf", "summary.doc", "summary.doc.pdf", "String_96"},
        {"notes", "memo", "memo", "String_96"},
        {"docs", "Pics", "Pics", "String_96"},
        {"report.pdf", "", nullptr, "String_99"},
        {"report.pdf", "taken", nullptr, "String_69"},
        {"report.pdf", "a/b", nullptr, "String_98"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.item) + " <- '" + c.typed + "'");
        const QString item = QString::fromLatin1(c.item);
        // Hidden entries are included, so a refused rename must leave no trace at all in the
        // folder.
        const QString before = QDir(desktop()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).join(',');
        selectRows({item});
        // Opens the input dialog; the rename itself happens in sureAction below.
        vc->renameAction();
        QVSingleInputAlertView *input = presented<QVSingleInputAlertView>();
        ASSERT_TRUE(input);
        EXPECT_EQ(input->pleaseHolderString(), text("String_95"));
        input->inputLable()->setText(QString::fromLatin1(c.typed));
        input->sureAction();
        // Success is reported by a reminder too, so both kinds of case check a message.
        EXPECT_EQ(lastReminder(), text(c.message));

        if (c.expectedName) {
            const QString name = QString::fromLatin1(c.expectedName);
            EXPECT_TRUE(QFileInfo::exists(onDesktop(name)));
            EXPECT_FALSE(QFileInfo::exists(onDesktop(item)));
            EXPECT_TRUE(tableNames().contains(name));
            EXPECT_FALSE(tableNames().contains(item));
            // The node itself must carry the new path, since later actions on the row use it, not
            // the label.
            EXPECT_EQ(table()->nodeAt(rowOf(name))->filePath(), onDesktop(name));
            EXPECT_TRUE(vc->selectedFiles().isEmpty());
            // Back to the old name for the next case, as the user would.
            ASSERT_TRUE(QDir().rename(onDesktop(name), onDesktop(item)));
        } else {
            EXPECT_EQ(QDir(desktop()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).join(','), before);
        }
        // A fresh controller reads the restored name and starts without the dialogs of this case,
        // which presented() could otherwise pick up.
        open();
    }
}

TEST_F(ComputerAreaTest, RenamedFolderIsRenamedInTheTreeAndTakesDrops)
{
    const QModelIndex desk = expandedDesktop();
    QVFileWrapperPtr destination;
    // Keeps the node passed as drop target, to compare its path after the rename.
    vc->setDidAcceptDragFileBlock([&destination](const QVProtectItemList &, const QVFileWrapperPtr &to) {
        destination = to;
    });

    selectRows({"docs"});
    vc->renameAction();
    presented<QVSingleInputAlertView>()->inputLable()->setText(QStringLiteral("Pics"));
    presented<QVSingleInputAlertView>()->sureAction();

    ASSERT_EQ(treeChildren(desk), QStringList{"Pics"});
    // The tree row must lead to a node with the new path, not just a new label.
    const QVFileWrapperPtr inTree = tree()->nodeAt(tree()->index(0, 0, desk));
    EXPECT_EQ(inTree->filePath(), onDesktop(QStringLiteral("Pics")));
    // Expanding reads the folder below its new path; a node still holding the old one would find
    // nothing.
    vc->computerFileTreeTable()->expand(tree()->index(0, 0, desk));
    EXPECT_TRUE(waitFor([&] { return treeChildren(tree()->index(0, 0, desk)) == QStringList{"inner"}; }));

    QMimeData mime;
    // An empty list is enough, as the test is about the destination and not the items.
    mime.setData(QVFolderSubFileTableModel::DropInType, QCborValue(QCborArray()).toCbor());
    // Row and column -1 with a valid parent is Qt's form of a drop onto that item.
    ASSERT_TRUE(table()->dropMimeData(&mime, Qt::CopyAction, -1, -1, table()->index(rowOf("Pics"), 0)));
    ASSERT_TRUE(destination);
    EXPECT_EQ(destination->filePath(), onDesktop(QStringLiteral("Pics")));
}

TEST_F(ComputerAreaTest, DeleteKeepsAndNamesWhatCouldNotBeRemoved)
{
    // A file the system refuses to remove, listed in the shown folder.
    const QVFileWrapperPtr desk = vc->treeTableRootFileArr().first();
    // The kernel does not let files in /proc be removed, not even by root. The node is added to
    // the Desktop's list by hand, so the table shows a file that is not in that folder.
    desk->appendSubFile(QVFileWrapper::initWithURL(QUrl::fromLocalFile(QStringLiteral("/proc/self/cmdline"))));
    vc->reloadData();
    ASSERT_TRUE(tableNames().contains("cmdline"));

    const QModelIndex deskIndex = expandedDesktop();
    selectRows({"docs", "notes", "cmdline"});
    // The right click falls inside the selection, so the delete still covers the three rows.
    rightClick(QStringLiteral("notes"));
    vc->deleteAction();
    QVTwoBtnReminderView *question = presented<QVTwoBtnReminderView>();
    ASSERT_TRUE(question);
    EXPECT_EQ(question->titleString(), text("String_94"));
    question->sureAction();

    // The delete does not have to be done when sureAction returns, so its message is awaited.
    ASSERT_TRUE(waitFor([this] { return !lastReminder().isEmpty(); }));
    EXPECT_EQ(presented<QVReminderView>()->privateType(), QVReminderView::Failure);
    EXPECT_TRUE(lastReminder().startsWith(text("String_93")));
    EXPECT_TRUE(lastReminder().contains("cmdline"));
    // The message must name what stayed and not what was removed.
    EXPECT_FALSE(lastReminder().contains("notes"));
    // The table lists what the Desktop holds (the refused item is elsewhere).
    EXPECT_TRUE(waitFor([this] { return tableNames() == QStringList{"a.txt", "report.pdf", "taken.pdf"}; }))
        << tableNames().join(',').toStdString();
    EXPECT_FALSE(QFileInfo::exists(onDesktop(QStringLiteral("docs"))));
    EXPECT_FALSE(QFileInfo::exists(onDesktop(QStringLiteral("notes"))));
    EXPECT_TRUE(treeChildren(deskIndex).isEmpty()) << "the deleted folder leaves the tree";
    // The folder's own list is checked as well as the models, since the models could otherwise
    // bring the deleted entry back.
    EXPECT_EQ(names(desk->allSubFileArray()).contains("docs"), false);
}

TEST_F(ComputerAreaTest, ADeleteOnTheVaultsDriveSaysTheDriveChanged)
{
    // One spy covers both rounds: still 0 after the first, 1 after the second.
    QSignalSpy changed(&manager, &QVDiskFileManager::driveChanged);
    for (const bool onDrive : {false, true}) {
        SCOPED_TRACE(onDrive ? "on the drive" : "elsewhere");
        QTemporaryDir other;
        // In the second round the drive is the home folder, which contains the Desktop; in the
        // first it is an unrelated folder.
        manager.startManagerWithDiskPath(onDrive ? home.path() : other.path(), [](const QVDiskResultObjct &) {});
        ASSERT_TRUE(manager.mountSucess());
        // Each round deletes a different file, because the first one's is gone by then.
        const QString name = onDrive ? QStringLiteral("notes") : QStringLiteral("a.txt");
        selectRows({name});
        rightClick(name);
        vc->deleteAction();
        QVTwoBtnReminderView *question = presented<QVTwoBtnReminderView>();
        ASSERT_TRUE(question);
        // Both rounds end with the same text, so a new message is recognised by the number of
        // reminders, not by its wording.
        const qsizetype reminders = vc->findChildren<QVReminderView *>().size();
        question->sureAction();
        // The delete's own message comes once it took the items out.
        ASSERT_TRUE(waitFor([&] { return vc->findChildren<QVReminderView *>().size() > reminders; }));
        EXPECT_EQ(lastReminder(), text("String_92"));
        EXPECT_EQ(changed.count(), onDrive ? 1 : 0);
        // Ends the session on this folder before the next round starts one and before the
        // temporary folder is removed.
        manager.logOutComplate([](const QVDiskResultObjct &) {});
    }
}

TEST_F(ComputerAreaTest, DeleteOfAnUnselectedRowAsksForThatRowOnly)
{
    selectRows({"a.txt", "notes"});
    // The clicked row is outside the selection and replaces it, so the two files selected before
    // must survive the delete.
    rightClick(QStringLiteral("report.pdf"));
    vc->deleteAction();
    presented<QVTwoBtnReminderView>()->sureAction();
    ASSERT_TRUE(waitFor([this] { return lastReminder() == text("String_92"); }));
    EXPECT_EQ(tableNames(), (QStringList{"docs", "a.txt", "taken.pdf", "notes"}));
}

TEST_F(ComputerAreaTest, DragOutWritesOnlyTheComputerItemsInRowOrder)
{
    // Given out of row order and with docs twice, in two columns. The result must be two items,
    // docs first because its row is higher up.
    const QModelIndexList rows{table()->index(rowOf("report.pdf"), 0), table()->index(rowOf("docs"), 2),
                               table()->index(rowOf("docs"), 0)};
    std::unique_ptr<QMimeData> mime(table()->mimeData(rows));
    ASSERT_TRUE(mime);
    // No other format may be offered, so programs that look for a file list find none.
    EXPECT_EQ(mime->formats(), QStringList{"protectArea.to.computerArea"});
    const QCborArray items = QCborValue::fromCbor(mime->data("protectArea.to.computerArea")).toArray();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].toMap().value(QStringLiteral("path")).toString(), onDesktop(QStringLiteral("docs")));
    EXPECT_TRUE(items[0].toMap().value(QStringLiteral("isDir")).toBool());
    EXPECT_EQ(items[1].toMap().value(QStringLiteral("path")).toString(), onDesktop(QStringLiteral("report.pdf")));
    EXPECT_FALSE(items[1].toMap().value(QStringLiteral("isDir")).toBool());
}

TEST_F(ComputerAreaTest, DropRule)
{
    QVProtectItemList got;
    QVFileWrapperPtr destination;
    int calls = 0;
    vc->setDidAcceptDragFileBlock([&](const QVProtectItemList &items, const QVFileWrapperPtr &to) {
        ++calls;
        got = items;
        destination = to;
    });
    // One item in the layout the vault side writes: a map with path and isDir.
    QCborArray archive;
    QCborMap item;
    item.insert(QStringLiteral("path"), QStringLiteral("/A/b.txt"));
    item.insert(QStringLiteral("isDir"), false);
    archive.append(item);

    struct Case {
        const char *where;
        const char *type;
        int row;
        const char *onto;      // row name dropped onto, or nullptr
        const char *expected;  // destination name, or nullptr: refused
    };
    // Row -1 with a parent means onto that row, row 1 without one means between rows, and -1
    // without one is the empty area. A file cannot take a drop, so its folder does. The last two
    // are refused for their type although docs would accept a drop.
    const Case cases[] = {
        {"onto a folder row", "computerArea.to.protectArea", -1, "docs", "docs"},
        {"onto a file row", "computerArea.to.protectArea", -1, "notes", "Desktop"},
        {"between rows", "computerArea.to.protectArea", 1, nullptr, "Desktop"},
        {"on the empty area", "computerArea.to.protectArea", -1, nullptr, "Desktop"},
        {"own drag type", "protectArea.to.computerArea", -1, "docs", nullptr},
        {"file manager files", "text/uri-list", -1, "docs", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.where);
        calls = 0;
        QMimeData mime;
        mime.setData(QString::fromLatin1(c.type), QCborValue(archive).toCbor());
        const QModelIndex parent = c.onto ? table()->index(rowOf(c.onto), 0) : QModelIndex();
        // Both functions must agree: a type that is refused while hovering must not get through on
        // the drop.
        EXPECT_EQ(table()->canDropMimeData(&mime, Qt::CopyAction, c.row, -1, parent), c.expected != nullptr);
        EXPECT_EQ(table()->dropMimeData(&mime, Qt::CopyAction, c.row, -1, parent), c.expected != nullptr);
        // Stops on a mismatch, because got and destination could still hold the values of an
        // earlier case.
        ASSERT_EQ(calls, c.expected ? 1 : 0);
        if (!c.expected)
            continue;
        EXPECT_EQ(destination->fileName(), QString::fromLatin1(c.expected));
        ASSERT_EQ(got.size(), 1);
        const QVPathItem path = std::get<QVPathItem>(got[0]);
        EXPECT_EQ(path.path, QStringLiteral("/A/b.txt"));
        EXPECT_FALSE(path.isDir);
    }
}

TEST_F(ComputerAreaTest, SyntheticDragMoveAndDropOnTheTable)
{
    QVFileWrapperPtr destination;
    vc->setDidAcceptDragFileBlock([&](const QVProtectItemList &, const QVFileWrapperPtr &to) { destination = to; });
    QWidget *viewport = vc->folderSubFileTable()->viewport();
    const QPoint onDocs = pointOfRow(rowOf("docs"));

    QMimeData foreign;
    foreign.setData(QStringLiteral("text/uri-list"), "file:///tmp/x\n");
    // Sent as events to the viewport, so the view's own drag handling is tested, which the direct
    // model calls of the previous test skip.
    QDragMoveEvent refused(onDocs, Qt::CopyAction, &foreign, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &refused);
    EXPECT_FALSE(refused.isAccepted());

    QMimeData vault;
    vault.setData(QVFolderSubFileTableModel::DropInType, QCborValue(QCborArray()).toCbor());
    // Qt announces a drag with an enter event before the moves, and the test keeps that order.
    QDragEnterEvent enter(onDocs, Qt::CopyAction, &vault, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(onDocs, Qt::CopyAction, &vault, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &move);
    EXPECT_TRUE(move.isAccepted());
    // The drag must stay a copy and not turn into a move.
    EXPECT_EQ(move.dropAction(), Qt::CopyAction);
    QDropEvent drop(QPointF(onDocs), Qt::CopyAction, &vault, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &drop);
    ASSERT_TRUE(destination);
    EXPECT_EQ(destination->filePath(), onDesktop(QStringLiteral("docs")));
}

TEST_F(ComputerAreaTest, ItemsAddedThroughTheOwnerShowInTableAndTree)
{
    const QModelIndex desk = expandedDesktop();
    const QVFileWrapperPtr shown = vc->treeTableSelectedWrapper();
    // The folder is made on disk first, so the node created from its path describes something that
    // exists.
    ASSERT_TRUE(QDir(desktop()).mkdir(QStringLiteral("decoded")));
    auto made = QVFileWrapper::initWithURL(QUrl::fromLocalFile(onDesktop(QStringLiteral("decoded"))));
    QSignalSpy inserted(table(), &QAbstractItemModel::rowsInserted);
    // Goes through the manager's tree, not the controller, so table and tree have to learn of the
    // change from there.
    manager.computerTree().insertChild(shown, made, QVComputerPlacement::EvenIfHidden);
    // One insertion, not a reset, which would cost the view its selection.
    EXPECT_EQ(inserted.count(), 1);
    // Comes last although folders sort first: an added item is appended.
    EXPECT_EQ(tableNames().last(), QStringLiteral("decoded"));
    EXPECT_EQ(treeChildren(desk), (QStringList{"docs", "decoded"}));
}

TEST_F(ComputerAreaTest, ItemsMadeOrRemovedOutsideAppearAndGoWhileTheFolderIsShown)
{
    const QModelIndex desk = expandedDesktop();
    // Without the watch the changes below would never be noticed, and the waits would just run
    // out.
    ASSERT_TRUE(vc->folderWatcher()->watchedPaths().contains(desktop()));
    selectRows({"report.pdf"});

    // A folder, a file, a hidden file and a removal; the hidden one must not turn up.
    ASSERT_TRUE(QDir(desktop()).mkdir(QStringLiteral("made")));
    touch(onDesktop(QStringLiteral("new.txt")));
    touch(onDesktop(QStringLiteral(".hidden-new")));
    ASSERT_TRUE(QFile::remove(onDesktop(QStringLiteral("notes"))));
    const QStringList expected{"docs", "report.pdf", "a.txt", "taken.pdf", "made", "new.txt"};
    // The two new entries may arrive in either order, so sorted copies are compared.
    ASSERT_TRUE(waitFor([&] {
        QStringList now = tableNames();
        now.sort();
        QStringList want = expected;
        want.sort();
        return now == want;
    })) << tableNames().join(',').toStdString();
    EXPECT_TRUE(waitFor([&] { return treeChildren(desk) == QStringList{"docs", "made"}; }));
    // The rows kept keep their place and the selection.
    EXPECT_EQ(names(vc->selectedFiles()), QStringList{"report.pdf"});

    // A file written over (the folder itself does not change) shows its new
    // size once the folder is shown again, in the row it had.
    const int row = rowOf(QStringLiteral("a.txt"));
    // 3000 bytes instead of 1, so that the new size is easy to tell from the old one.
    touch(onDesktop(QStringLiteral("a.txt")), QByteArray(3000, 'x'));
    vc->loadFolderFileInfoWithOpenTreeFolder(false, false);
    EXPECT_TRUE(waitFor([&] { return table()->nodeAt(row)->fileAttributes().fileSize == 3000; }));
    // Updating the size must not move the row.
    EXPECT_EQ(rowOf(QStringLiteral("a.txt")), row);

    // A folder opened in the tree is watched too; closed, no longer.
    const QModelIndex docs = tree()->index(0, 0, desk);
    vc->computerFileTreeTable()->expand(docs);
    const QString docsPath = onDesktop(QStringLiteral("docs"));
    ASSERT_TRUE(vc->folderWatcher()->watchedPaths().contains(docsPath));
    // Made while docs is expanded but not shown in the table, so just the tree can show it.
    ASSERT_TRUE(QDir(docsPath).mkdir(QStringLiteral("deeper")));
    EXPECT_TRUE(waitFor([&] { return treeChildren(docs) == QStringList{"inner", "deeper"}; }));
    vc->computerFileTreeTable()->collapse(docs);
    EXPECT_FALSE(vc->folderWatcher()->watchedPaths().contains(docsPath));
}

TEST_F(ComputerAreaTest, ANameIsListedOnceWhenADecodeWritesItAgain)
{
    // Deleted outside, written again by a decode before the area read the
    // Desktop again: the decode's node takes the old one's row.
    const QVFileWrapperPtr shown = vc->treeTableSelectedWrapper();
    // Remembered before the file goes, to check that the new node takes over this very row.
    const int row = rowOf(QStringLiteral("a.txt"));
    ASSERT_TRUE(QFile::remove(onDesktop(QStringLiteral("a.txt"))));
    touch(onDesktop(QStringLiteral("a.txt")), "decoded");
    auto decoded = QVFileWrapper::initWithURL(QUrl::fromLocalFile(onDesktop(QStringLiteral("a.txt"))));
    manager.computerTree().insertChild(shown, decoded, QVComputerPlacement::EvenIfHidden);
    EXPECT_EQ(tableNames().count(QStringLiteral("a.txt")), 1);
    // Compares the node itself, not its name: the row must hold the inserted one.
    EXPECT_EQ(table()->nodeAt(row), decoded);
    EXPECT_EQ(names(shown->allSubFileArray()).count(QStringLiteral("a.txt")), 1);

    // A folder written over a file of its name: in the tree too, once.
    const QModelIndex desk = expandedDesktop();
    // notes was a file and so had no tree row; as a folder it must gain one while keeping a single
    // table row.
    ASSERT_TRUE(QFile::remove(onDesktop(QStringLiteral("notes"))));
    ASSERT_TRUE(QDir(desktop()).mkdir(QStringLiteral("notes")));
    auto folder = QVFileWrapper::initWithURL(QUrl::fromLocalFile(onDesktop(QStringLiteral("notes"))));
    manager.computerTree().insertChild(shown, folder, QVComputerPlacement::EvenIfHidden);
    EXPECT_EQ(tableNames().count(QStringLiteral("notes")), 1);
    EXPECT_EQ(treeChildren(desk), (QStringList{"docs", "notes"}));

    // Once the area read the Desktop again, still once each.
    QSignalSpy refreshed(vc->folderWatcher(), &QVComputerFolderWatcher::refreshed);
    vc->folderWatcher()->refresh(shown);
    ASSERT_TRUE(refreshed.wait(5000));
    EXPECT_EQ(tableNames().count(QStringLiteral("a.txt")), 1);
    EXPECT_EQ(tableNames().count(QStringLiteral("notes")), 1);
    // Reading the folder again must keep the inserted node and not put another one for the same
    // file in its place.
    EXPECT_EQ(table()->nodeAt(row), decoded);
}

TEST_F(ComputerAreaTest, AShownFolderRemovedOutsideEmptiesTheTable)
{
    const QModelIndex desk = expandedDesktop();
    vc->computerFileTreeTable()->selectionModel()->select(tree()->index(0, 0, desk),
                                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Waits until docs is shown, so that the emptying below is a real change; .git stays hidden.
    ASSERT_TRUE(waitFor([this] { return tableNames() == QStringList{"inner"}; })) << tableNames().join(',').toStdString();
    ASSERT_TRUE(QDir(onDesktop(QStringLiteral("docs"))).removeRecursively());
    EXPECT_TRUE(waitFor([this] { return tableNames().isEmpty(); }));
    EXPECT_TRUE(waitFor([&] { return treeChildren(desk).isEmpty(); }));
}

TEST_F(ComputerAreaTest, VolumesComeOnceAndGo)
{
    // Time moves only through advance, so the delay is tested without waiting.
    QVManualClock clock;
    QTemporaryDir stick;
    // The same volume is announced twice and must still become a single root.
    vc->diskDidAppear(nullptr, volume(stick.path()));
    vc->diskDidAppear(nullptr, volume(stick.path()));
    // Still three roots after 1.4 seconds and four after 1.6, so the delay before a volume is
    // shown lies between the two.
    clock.advance(1.4);
    EXPECT_EQ(tree()->rowCount(), 3);
    clock.advance(0.2);
    ASSERT_EQ(tree()->rowCount(), 4);
    EXPECT_EQ(vc->treeTableRootFileArr().last()->filePath(), stick.path());
    EXPECT_EQ(tree()->nodeAt(tree()->index(3, 0))->filePath(), stick.path());

    // Removal takes effect at once, without moving the clock.
    vc->diskDidDismiss(nullptr, volume(stick.path()));
    EXPECT_EQ(tree()->rowCount(), 3);
    EXPECT_EQ(vc->treeTableRootFileArr().size(), 3);
}

TEST_F(ComputerAreaTest, TheVaultsDriveGoingAwayQuits)
{
    QTemporaryDir drive;
    QTemporaryDir other;
    int quits = 0;
    // Counts the quit requests in place of really ending the test program.
    manager.setQuitAction([&quits] { ++quits; });
    manager.startManagerWithDiskPath(drive.path(), [](const QVDiskResultObjct &) {});
    ASSERT_EQ(manager.currentDiskPath(), drive.path());

    // A volume other than the vault's may go without consequence.
    vc->diskDidDismiss(nullptr, volume(other.path()));
    EXPECT_EQ(quits, 0);
    vc->diskDidDismiss(nullptr, volume(drive.path()));
    EXPECT_EQ(quits, 1);
    // Ends the session while the temporary drive folder still exists.
    manager.logOutComplate([](const QVDiskResultObjct &) {});
}

TEST(QVComputerFolderTreeModel, SyncFollowsTheListAndKeepsRowsItStillShows)
{
    QTemporaryDir dir;
    for (const char *name : {"b", "c", "a", "b/deep"})
        ASSERT_TRUE(QDir(dir.path()).mkpath(QString::fromLatin1(name)));
    const QVFileWrapperPtr top = QVFileWrapper::initWithURL(QUrl::fromLocalFile(dir.path()));
    // Shown first in reverse order, so the sort below moves rows.
    top->sortFile();
    // Sorted, the folders are a, b, c; the model first sees them as c, b, a.
    QVFileWrapperList reversed = top->allSubFolderFileArray();
    std::reverse(reversed.begin(), reversed.end());
    top->setAllSubFolderFileArray(reversed);
    QVComputerFolderTreeModel model;
    model.setRoots({top});
    // Children are loaded on demand, so the test has to ask for them before rows can be addressed.
    model.fetchMore(model.index(0, 0));
    const QModelIndex topIndex = model.index(0, 0);
    const QVFileWrapperList children = top->allSubFolderFileArray();
    const QVFileWrapperPtr b = *std::find_if(children.begin(), children.end(),
                                             [](const QVFileWrapperPtr &n) { return n->fileName() == "b"; });
    model.fetchMore(model.indexOfNode(b));
    // A persistent index follows its row through moves and turns invalid when the row is removed
    // or the model reset, which is how the test notices lost rows.
    const QPersistentModelIndex deep = model.index(0, 0, model.indexOfNode(b));
    ASSERT_EQ(deep.data().toString(), QStringLiteral("deep"));

    // A new order, one folder gone and one new: the rows still shown keep
    // their identity and what was read below them.
    top->sortFile();
    QVFileWrapperList list = top->allSubFolderFileArray();
    list.removeIf([](const QVFileWrapperPtr &n) { return n->fileName() == "c"; });
    // A node built in memory with no folder behind it: the model has to follow the list, not the
    // disk.
    auto made = QVFileWrapper::create();
    made->setIsDirectory(true);
    made->setFileName(QStringLiteral("new"));
    list.append(made);
    top->setAllSubFolderFileArray(list);
    // From c, b, a to a, b, new: c is removed, a moves above b, and new is added at the end.
    model.syncChildren(top);

    QStringList shown;
    for (int row = 0; row < model.rowCount(topIndex); ++row)
        shown.append(model.index(row, 0, topIndex).data().toString());
    EXPECT_EQ(shown, (QStringList{"a", "b", "new"}));
    ASSERT_TRUE(deep.isValid());
    // What was loaded below b must still hang under it after the change.
    EXPECT_EQ(deep.parent(), model.indexOfNode(b));
    EXPECT_EQ(model.indexOfNode(b).row(), 1);
}
