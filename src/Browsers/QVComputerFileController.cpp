/*
 * Runs the computer side of the main window: a folder tree beside a table of the chosen folder,
 * both showing nodes of the manager's computer tree. A choice in the tree goes through
 * loadFolderFileInfoWithOpenTreeFolder(), which gives the table its folder and tells the watcher
 * what is shown. Reading the roots, reading a folder before a sort, and deleting run on a worker,
 * and their results are brought back to the main thread before any model changes. Rename and
 * delete change the disk first, then the folder's child lists, then tree and table.
 */
#include "QVComputerFileController.h"

#include "QVComputerFolderTreeModel.h"
#include "QVComputerFolderWatcher.h"
#include "QVComputerTree.h"
#include "QVDiskFileManager.h"
#include "QVDispatch.h"
#include "QVFileTreeCellView.h"
#include "QVFolderSubFileDateCellView.h"
#include "QVFolderSubFileNameCellView.h"
#include "QVFolderSubFileSizeCellView.h"
#include "QVFolderSubFileTableModel.h"
#include "QVGuarded.h"
#include "QVMainViewControllerInterface.h"
#include "QVOutlineView.h"
#include "QVPresentAnimator.h"
#include "QVReminderView.h"
#include "QVSingleInputAlertView.h"
#include "QVTableHeaderView.h"
#include "QVTool.h"
#include "QVTwoBtnReminderView.h"
#include "QVVolumeMonitor.h"
#include "ui_QVComputerFileController.h"

#include <QDesktopServices>
#include <QFontMetrics>
#include <QHeaderView>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QScopedValueRollback>
#include <QStandardPaths>
#include <QUrl>
#include <QtDebug>

#include <algorithm>

namespace {

// One action for the whole program, not one per controller. While it is empty, a double click on a
// file goes to the desktop's own handler.
QVComputerFileController::QVOpenFileAction &openFileAction()
{
    static QVComputerFileController::QVOpenFileAction action;
    return action;
}

// The text after the last "." of a name, "" when there is none or the dot
// leads the name (".profile" has no extension).
QString extensionOf(const QString &name)
{
    // "a.tar.gz" gives "gz". A name that ends in its dot gives an empty text, the same answer as
    // for no extension.
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot <= 0 ? QString() : name.mid(dot + 1);
}

// Works on its own copy of the list and looks for the very same node object, not for an equal
// path. A list without the node comes back unchanged, so the caller can pass each of a folder's
// lists without asking which of them hold it.
QVFileWrapperList replacedIn(QVFileWrapperList list, const QVFileWrapperPtr &old, const QVFileWrapperPtr &node)
{
    const qsizetype at = list.indexOf(old);
    if (at >= 0)
        list[at] = node;
    return list;
}

QVFileWrapperList removedFrom(QVFileWrapperList list, const QVFileWrapperList &gone)
{
    // Nodes are compared by pointer, so gone must hold the same objects as the list; a node newly
    // made for the same path would not match.
    list.removeIf([&gone](const QVFileWrapperPtr &node) { return gone.contains(node); });
    return list;
}

// Removes the item at path for good (not to a trash); true when nothing is
// left there.
bool removeItemAtPath(const QString &path)
{
    const QFileInfo info(path);
    // isDir() follows links, so a link to a folder needs the second test. Without it the contents
    // of the folder behind the link would be deleted; QFile::remove() takes away just the link.
    if (info.isDir() && !info.isSymLink())
        QDir(path).removeRecursively();
    else
        QFile::remove(path);
    const QFileInfo after(path);
    // The answer comes from a new look at the disk, so an item that was already gone counts as
    // removed. exists() follows links and is false for a dangling one, which isSymLink() still
    // finds.
    return !after.exists() && !after.isSymLink();
}

} // namespace

QVComputerFileController::QVComputerFileController(QWidget *parent)
    : QVBaseViewController(parent), m_diskTool(&QVDiskTool::shareDiskTool()),
      m_manager(&QVDiskFileManager::shareDiskFileManager()), m_standardFolderPaths(defaultStandardFolderPaths())
{
}

QVComputerFileController::~QVComputerFileController()
{
    // Another controller may have made itself the delegate since, and must then keep the role; a
    // pointer to this object must not stay behind.
    if (m_diskTool && m_diskTool->diskToolDelegate() == this)
        m_diskTool->setDiskToolDelegate(nullptr);
    qInfo() << "QVComputerFileController dealloc";
}

QStringList QVComputerFileController::defaultStandardFolderPaths()
{
    // The order matters: these come before the volumes as roots of the tree, and the first root
    // that exists is the one chosen at the start. A location may be empty here, since
    // viewDidLoad() filters the list.
    return {QStandardPaths::writableLocation(QStandardPaths::DesktopLocation),
            QStandardPaths::writableLocation(QStandardPaths::DownloadLocation),
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)};
}

void QVComputerFileController::setOpenFileAction(QVOpenFileAction action)
{
    openFileAction() = std::move(action);
}

// These three accessors give null until loadView() has built the form.
QVOutlineView *QVComputerFileController::computerFileTreeTable() const { return m_ui ? m_ui->computerFileTreeTable : nullptr; }
QTableView *QVComputerFileController::folderSubFileTable() const { return m_ui ? m_ui->folderSubFileTable : nullptr; }
QSplitter *QVComputerFileController::splitView() const { return m_ui ? m_ui->splitView : nullptr; }

void QVComputerFileController::setDidAcceptDragFileBlock(QVDidAcceptDragFileBlock block)
{
    m_didAcceptDragFileBlock = std::move(block);
}

void QVComputerFileController::loadView()
{
    m_ui = std::make_unique<Ui::QVComputerFileController>();
    m_ui->setupUi(this);
}

void QVComputerFileController::viewDidLoad()
{
    QVOutlineView *tree = m_ui->computerFileTreeTable;
    QTableView *table = m_ui->folderSubFileTable;

    m_ui->splitView->setStretchFactor(0, 0);
    m_ui->splitView->setStretchFactor(1, 1);
    m_ui->splitView->setSizes({90, std::max(1, width() - 90)});
    m_ui->splitView->setSizes({100, std::max(1, width() - 100)});

    if (m_diskTool)
        m_diskTool->setDiskToolDelegate(this);

    // The list selection colour, also where the style paints it itself
    // (the tree's indentation).
    for (QAbstractItemView *view : {static_cast<QAbstractItemView *>(tree), static_cast<QAbstractItemView *>(table)}) {
        QPalette palette = view->palette();
        palette.setColor(QPalette::Highlight, QColor(254, 242, 244));
        palette.setColor(QPalette::HighlightedText, QColor(51, 51, 51));
        view->setPalette(palette);
    }

    m_treeModel = new QVComputerFolderTreeModel(this);
    tree->setModel(m_treeModel);
    // The tree's column is the 100 points of the divider: a sidebar's smaller
    // type, slim marks and slim cell margins let the root names show whole.
    auto *treeCells = new QVFileTreeCellView(tree);
    treeCells->setCompact(true);
    tree->setItemDelegate(treeCells);
    tree->setIndentation(14);
    QFont treeFont = tree->font();
    treeFont.setPixelSize(11);
    tree->setFont(treeFont);
    m_treeModel->followTree(&m_manager->computerTree());
    m_folderWatcher = new QVComputerFolderWatcher(&m_manager->computerTree(), this);

    m_tableModel = new QVFolderSubFileTableModel(this);
    m_tableModel->followTree(&m_manager->computerTree());
    // The table does no copying of its own. The block is looked up at the moment of the drop, so
    // it can be set or replaced after the view has loaded.
    m_tableModel->setDropBlock([this](const QVProtectItemList &items, const QVFileWrapperPtr &destination) {
        if (m_didAcceptDragFileBlock)
            m_didAcceptDragFileBlock(items, destination);
    });
    auto *header = new QVTableHeaderView(table);
    table->setHorizontalHeader(header);
    table->setModel(m_tableModel);
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(24);
    // The name takes the room the date and the size leave, so all three
    // columns stand in the area's width as in the vault area.
    header->setStretchLastSection(false);
    // A header has sections only once it has a model, so the settings for single columns must come
    // after the table's setModel().
    header->setSectionResizeMode(QVFolderSubFileTableModel::NameColumn, QHeaderView::Stretch);
    header->setMinimumSectionSize(40);
    const QFontMetrics cellText(table->font());
    header->resizeSection(QVFolderSubFileTableModel::DateColumn,
                          cellText.horizontalAdvance(QStringLiteral("0000-00-00 00:00:00")) + 16);
    header->resizeSection(QVFolderSubFileTableModel::SizeColumn,
                          cellText.horizontalAdvance(QStringLiteral("1023bytes")) + 16);
    table->setItemDelegateForColumn(QVFolderSubFileTableModel::NameColumn, new QVFolderSubFileNameCellView(table));
    table->setItemDelegateForColumn(QVFolderSubFileTableModel::DateColumn, new QVFolderSubFileDateCellView(table));
    table->setItemDelegateForColumn(QVFolderSubFileTableModel::SizeColumn, new QVFolderSubFileSizeCellView(table));

    connect(tree, &QTreeView::doubleClicked, this, [this] { fileTreeTableDoubleClicked(); });
    connect(table, &QTableView::doubleClicked, this, [this] { folderSubFileTableDoubleClicked(); });
    // The selection model is created by setModel(), so this connection has to come after it. The
    // same holds for the table's connection below.
    connect(tree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] {
                if (!m_selectingTreeNode)
                    loadFolderFileInfoWithOpenTreeFolder(false, false);
            });
    connect(tree, &QTreeView::collapsed, this, [this](const QModelIndex &index) {
        m_folderWatcher->setOpenInTree(m_treeModel->nodeAt(index), false);
        // The load runs after the tree has finished folding and goes by whatever row is selected
        // then, not by the row that was collapsed.
        dispatchAfter(this, 0.1, QVQueue::Main, [this] { loadFolderFileInfoWithOpenTreeFolder(false, false); });
    });
    // A folder opened again is read again; opened the first time, its
    // children are read as the tree fetches them.
    connect(tree, &QTreeView::expanded, this, [this](const QModelIndex &index) {
        const QVFileWrapperPtr node = m_treeModel->nodeAt(index);
        if (!node)
            return;
        // Asked before anything else touches the node: once its children have been read, a folder
        // opened for the first time could not be told from one opened again, and would be read
        // twice.
        const bool readBefore = node->hasSubFileLists();
        m_folderWatcher->setOpenInTree(node, true);
        if (readBefore)
            m_folderWatcher->refresh(node);
    });
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { tableViewSelectionDidChange(); });

    m_menu = new QMenu(this);
    m_renameItem = m_menu->addAction(QVTool::localized("String_16"), this, [this] { renameAction(); });
    m_renameItem->setObjectName(QStringLiteral("rename"));
    m_deleteItem = m_menu->addAction(QVTool::localized("String_17"), this, [this] { deleteAction(); });
    m_deleteItem->setObjectName(QStringLiteral("delete"));
    connect(table, &QWidget::customContextMenuRequested, this, [this](const QPoint &position) {
        menuWillOpen(position);
        m_menu->exec(m_ui->folderSubFileTable->viewport()->mapToGlobal(position));
        // exec() returns after the chosen action has run, so the action still sees the clicked
        // row. Cleared here, the number cannot reach a later call, when the row may hold another
        // item.
        m_clickedRow = -1;
    });

    // The roots are read off the main thread; the nodes are new, no view has them yet.
    const QStringList standard = m_standardFolderPaths;
    // Paths and disks are copied on the main thread, so the worker needs no member of the
    // controller.
    const QMap<QString, QVDiskDescription> disks = m_diskTool ? m_diskTool->loadedDisk() : QMap<QString, QVDiskDescription>();
    const auto show = guarded(this, [this](const QVFileWrapperList &roots) { showRoots(roots); });
    dispatchGlobal([show, standard, disks] {
        QVFileWrapperList roots;
        for (const QString &path : standard) {
            // A folder the desktop does not have is left out.
            if (path.isEmpty() || !QFileInfo(path).isDir())
                continue;
            roots.append(QVFileWrapper::initWithURL(QUrl::fromLocalFile(path)));
        }
        for (const QVDiskDescription &disk : disks) {
            // A disk whose description has no volume path gives an empty string and gets no root.
            const QString path = disk.value(QVDiskVolumePathKey).toString();
            if (!path.isEmpty())
                roots.append(QVFileWrapper::initWithURL(QUrl::fromLocalFile(path)));
        }
        // The first folder shown is read here rather than on the main thread.
        if (!roots.isEmpty())
            roots.first()->subFileCounts();
        dispatchMain([show, roots] { show(roots); });
    });
}

void QVComputerFileController::showRoots(const QVFileWrapperList &roots)
{
            m_treeTableRootFileArr = roots;
            // The model must know the roots before one is selected, as selectTreeNode() asks it
            // for the node's index.
            m_treeModel->setRoots(roots);
            // Like an outline that allows no empty selection: the first root is chosen.
            if (!roots.isEmpty())
                selectTreeNode(roots.first());
            // With roots present this load ends on a later pass of the event loop, so a receiver
            // of rootsLoaded() can count on the tree's roots and the selection, but not yet on the
            // table's rows.
            loadFolderFileInfoWithOpenTreeFolder(false, true);
            emit rootsLoaded();
}

void QVComputerFileController::selectTreeNode(const QVFileWrapperPtr &node)
{
    // Only the user's own choice in the tree shows a folder at once; the
    // program's choice is followed by a load of its own.
    const QScopedValueRollback<bool> quiet(m_selectingTreeNode, true);
    const QModelIndex index = m_treeModel->indexOfNode(node);
    // Whole rows are selected because the loads ask for selectedRows(), which reports a row only
    // when all its columns are selected.
    if (index.isValid())
        m_ui->computerFileTreeTable->selectionModel()->select(
            index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_ui->computerFileTreeTable->setCurrentIndex(index);
}

// Shows the folder selected in the tree in the table. With open the folder is also unfolded in the
// tree. With autoSort it is read on a worker, sorted on the main thread and then shown; otherwise
// it is shown at once in the order it has. With nothing selected the table keeps what it shows.
void QVComputerFileController::loadFolderFileInfoWithOpenTreeFolder(bool open, bool autoSort)
{
    if (!m_ui)
        return;
    const QModelIndexList selected = m_ui->computerFileTreeTable->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return;
    const QVFileWrapperPtr node = m_treeModel->nodeAt(selected.first());
    if (!node)
        return;
    // diskDidDismiss() uses this node to tell whether the folder on show lay on the volume that
    // went away.
    m_treeTableSelectedWrapper = node;
    // A folder shown before is read again: things may have come and gone.
    const bool readBefore = node->hasSubFileLists();

    // readBefore is captured by value, as it stood before the worker reads the folder. Asked
    // inside the block, a folder just read for the first time would count as known and be read
    // again by the watcher.
    auto show = [this, node, open, readBefore] {
        if (!node->isDirectory())
            return;
        // The index is looked up when the block runs. In the sorted case the tree may have changed
        // since the call, and a model index must not be kept across such changes.
        const QModelIndex index = m_treeModel->indexOfNode(node);
        if (open && index.isValid() && m_treeModel->hasChildren(index))
            m_ui->computerFileTreeTable->expand(index);
        // Cleared while the old folder is still set, since selected row numbers mean nothing in
        // the new one. This also empties m_selectedFiles through the selection signal.
        m_ui->folderSubFileTable->clearSelection();
        m_tableModel->setFolder(node);
        m_folderWatcher->setShownFolder(node);
        if (readBefore)
            m_folderWatcher->refresh(node);
    };
    if (!autoSort) {
        show();
        return;
    }
    // The worker only reads the folder from disk; the sort itself goes
    // through the owner on the main thread, which tells both models.
    const auto sortAndShow = guarded(this, [this, node, show] {
        m_manager->computerTree().sortChildren(node);
        show();
    });
    dispatchGlobal([sortAndShow, node] {
        node->subFileCounts();
        dispatchMain(sortAndShow);
    });
}

void QVComputerFileController::reloadData()
{
    if (!m_ui)
        return;
    m_ui->folderSubFileTable->clearSelection();
    m_tableModel->reload();
    if (const QVFileWrapperPtr folder = m_tableModel->folder())
        m_treeModel->syncChildren(folder);
}

void QVComputerFileController::deselectedAllFile()
{
    if (m_ui)
        m_ui->folderSubFileTable->clearSelection();
}

QList<int> QVComputerFileController::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex &index : m_ui->folderSubFileTable->selectionModel()->selectedRows())
        rows.append(index.row());
    // The selection model gives no promise of row order; sorted, the first entry that callers take
    // is the topmost selected row.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void QVComputerFileController::tableViewSelectionDidChange()
{
    m_selectedFiles.clear();
    for (int row : selectedRows())
        if (const QVFileWrapperPtr node = m_tableModel->nodeAt(row))
            m_selectedFiles.append(node);
    // An emptied selection does not claim the focus, so deselectedAllFile() or a reload leaves the
    // focus where it is.
    if (!m_selectedFiles.isEmpty() && m_mainVC)
        m_mainVC->setFocusLocation(QVMainViewControllerInterface::FocusComputerArea);
    m_deleteItem->setEnabled(!m_selectedFiles.isEmpty());
    m_renameItem->setEnabled(m_selectedFiles.size() == 1);
}

void QVComputerFileController::menuWillOpen(const QPoint &position)
{
    QTableView *table = m_ui->folderSubFileTable;
    // Below the last row the index is invalid and its row is -1. That is never in the selection,
    // so the selection is cleared and no row is chosen in its place.
    const int row = table->indexAt(position).row();
    // The menu acts on the clicked row: outside the selection it becomes the
    // selection alone.
    if (!selectedRows().contains(row)) {
        table->clearSelection();
        if (row >= 0)
            table->selectRow(row);
    }
    m_clickedRow = row;
}

void QVComputerFileController::fileTreeTableDoubleClicked()
{
    QVOutlineView *tree = m_ui->computerFileTreeTable;
    const QModelIndexList selected = tree->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return;
    tree->setExpanded(selected.first(), !tree->isExpanded(selected.first()));
}

void QVComputerFileController::folderSubFileTableDoubleClicked()
{
    const QList<int> rows = selectedRows();
    const QVFileWrapperPtr node = rows.isEmpty() ? nullptr : m_tableModel->nodeAt(rows.first());
    // No selected row, or a row without a node, ends here.
    if (!node)
        return;
    if (!node->isDirectory()) {
        const QString path = node->filePath();
        // An action that has been set replaces the desktop's handler entirely; there is no second
        // try with the desktop when it returns false.
        const bool opened = openFileAction() ? openFileAction()(path) : QDesktopServices::openUrl(QUrl::fromLocalFile(path));
        if (!opened)
            presentReminder(QVTool::localized("String_190"), QVReminderView::Failure);
        return;
    }
    // The shown folder is expanded first because the tree fetches children on opening, and
    // selectTreeNode() can select just a node the tree model already has.
    const QModelIndex shown = m_treeModel->indexOfNode(m_tableModel->folder());
    if (shown.isValid() && !m_ui->computerFileTreeTable->isExpanded(shown))
        m_ui->computerFileTreeTable->expand(shown);
    selectTreeNode(node);
    // selectTreeNode() keeps the selection signal from loading, so this is the one load for the
    // step into the folder.
    loadFolderFileInfoWithOpenTreeFolder(true, true);
}

void QVComputerFileController::presentOnMain(QVViewController *dialog)
{
    // The dialog is presented by the main view's controller when there is one, and by this
    // controller when it stands alone.
    QVViewController *presenter = m_mainVC ? m_mainVC->mainViewController() : nullptr;
    (presenter ? presenter : this)->presentViewController(dialog, new QVPresentAnimator);
}

void QVComputerFileController::presentReminder(const QString &text, qint64 type, std::function<void()> sure)
{
    auto *reminder = new QVReminderView(text, type);
    if (sure)
        reminder->setSureBlock(std::move(sure));
    presentOnMain(reminder);
}

// Keeps a file's extension: for "a.pdf", typing "b" or "b.pdf" gives "b.pdf", and "b.txt" gives
// "b.txt.pdf". The comparison minds case, so "b.PDF" becomes "b.PDF.pdf". Folders and files
// without an extension take the typed name as it is.
QString QVComputerFileController::renamedFileName(const QVFileWrapper &node, const QString &typed)
{
    if (node.isDirectory())
        return typed;
    const QString extension = extensionOf(node.fileName());
    if (extension.isEmpty() || extensionOf(typed) == extension)
        return typed;
    // One arg() call replaces both markers at once; in chained calls a "%2" in the typed name
    // would be taken for a marker.
    return QStringLiteral("%1.%2").arg(typed, extension);
}

void QVComputerFileController::renameAction()
{
    int row = m_clickedRow;
    // With no row from the context menu, the topmost selected row is renamed.
    if (row < 0) {
        const QList<int> rows = selectedRows();
        row = rows.isEmpty() ? -1 : rows.first();
    }
    const QVFileWrapperPtr node = m_tableModel->nodeAt(row);
    if (!node)
        return;
    auto *input = new QVSingleInputAlertView;
    input->setPleaseHolderString(QVTool::localized("String_95"));
    // The node is captured, not its row, because the table may be reloaded or show another folder
    // while the input is open.
    input->setSureBlock(guarded(this, [this, node](const QString &text) { renameNode(node, text); }));
    presentOnMain(input);
}

void QVComputerFileController::renameNode(const QVFileWrapperPtr &node, const QString &typed)
{
    // The typed name is checked before an extension is added to it: an
    // empty name must not become ".pdf".
    if (typed.isEmpty()) {
        presentReminder(QVTool::localized("String_99"), QVReminderView::Notice);
        return;
    }
    const QString newName = renamedFileName(*node, typed);
    // The name is checked with its extension added, as this is the name that goes to the disk.
    if (!QVTool::checkFileName(newName)) {
        presentReminder(QVTool::localized("String_98"), QVReminderView::Notice);
        return;
    }
    const QString newPath = QVFileWrapper::joinComputerPath(node->parentFolderPath(), newName);
    const QFileInfo target(newPath);
    // exists() is false for a dangling link, so the link test is needed to see that the name is
    // taken. Typing the item's present name ends here too, since its own path exists.
    if (target.exists() || target.isSymLink()) {
        presentReminder(QVTool::localized("String_69"), QVReminderView::Notice);
        return;
    }
    // The disk goes first: when it refuses, no list or model has been changed yet.
    if (!QDir().rename(node->filePath(), newPath)) {
        presentReminder(QVTool::localized("String_97"), QVReminderView::Notice);
        return;
    }

    const QVFileWrapperPtr renamed = QVFileWrapper::initWithURL(QUrl::fromLocalFile(newPath));
    if (const QVFileWrapperPtr folder = m_tableModel->folder()) {
        // The node can stand in several of these lists, so all three are patched before the tree
        // and the table are told.
        folder->setAllWithoutHiddenFileSubFileArray(replacedIn(folder->allWithoutHiddenFileSubFileArray(), node, renamed));
        folder->setAllSubFileArray(replacedIn(folder->allSubFileArray(), node, renamed));
        folder->setAllSubFolderFileArray(replacedIn(folder->allSubFolderFileArray(), node, renamed));
        // A renamed folder takes its old place in the tree, under its new path.
        m_treeModel->syncChildren(folder);
    }
    m_ui->folderSubFileTable->clearSelection();
    m_tableModel->reload();
    presentReminder(QVTool::localized("String_96"), QVReminderView::Success);
}

void QVComputerFileController::deleteAction()
{
    const QList<int> rows = selectedRows();
    QList<int> chosen;
    // With rows 2, 3 and 5 selected, a click on 3 takes all three, while a click on 7 would take 7
    // alone.
    if (m_clickedRow >= 0)
        chosen = rows.contains(m_clickedRow) ? rows : QList<int>{m_clickedRow};
    // Rows become nodes before the question is shown, so the answer applies to the items the user
    // saw even if the rows have moved by then.
    QVFileWrapperList nodes;
    for (int row : std::as_const(chosen))
        if (const QVFileWrapperPtr node = m_tableModel->nodeAt(row))
            nodes.append(node);
    if (nodes.isEmpty())
        return;

    auto *question = new QVTwoBtnReminderView;
    question->setTitleString(QVTool::localized("String_94"));
    // Kept together with the nodes: the table may show another folder when the worker is done, and
    // the lists to change are those of the folder the items came from.
    const QVFileWrapperPtr folder = m_tableModel->folder();
    const auto finish = guarded(this, [this, folder](const QVFileWrapperList &removed, const QVFileWrapperList &failed) {
        finishDelete(folder, removed, failed);
    });
    question->setSureBlock(guarded(this, [finish, nodes] {
        // The worker touches only the disk; the lists change on the main thread.
        dispatchGlobal([finish, nodes] {
            QVFileWrapperList removed;
            QVFileWrapperList failed;
            // A failure does not stop the loop; each item is tried and ends in exactly one of the
            // two lists.
            for (const QVFileWrapperPtr &node : nodes)
                (removeItemAtPath(node->filePath()) ? removed : failed).append(node);
            dispatchMain([finish, removed, failed] { finish(removed, failed); });
        });
    }));
    presentOnMain(question);
}

void QVComputerFileController::finishDelete(const QVFileWrapperPtr &folder, const QVFileWrapperList &removed,
                                            const QVFileWrapperList &failed)
{
    // Items removed from the vault's drive free space on it.
    if (!removed.isEmpty())
        m_manager->noteComputerItemChanged(removed.first()->filePath());
    // Just the nodes that are really gone leave the lists; when nothing was removed the tree needs
    // no update.
    if (folder && !removed.isEmpty()) {
        folder->setAllWithoutHiddenFileSubFileArray(removedFrom(folder->allWithoutHiddenFileSubFileArray(), removed));
        folder->setAllSubFileArray(removedFrom(folder->allSubFileArray(), removed));
        folder->setAllSubFolderFileArray(removedFrom(folder->allSubFolderFileArray(), removed));
        m_treeModel->syncChildren(folder);
    }
    m_ui->folderSubFileTable->clearSelection();
    m_tableModel->reload();
    if (failed.isEmpty()) {
        presentReminder(QVTool::localized("String_92"), QVReminderView::Success);
        return;
    }
    // Whatever could not be removed stays listed, and is named.
    QStringList names;
    for (const QVFileWrapperPtr &node : failed)
        names.append(node->fileName());
    presentReminder(QStringLiteral("%1\n%2").arg(QVTool::localized("String_93"), names.join(QStringLiteral(", "))),
                    QVReminderView::Failure);
}

void QVComputerFileController::diskDidAppear(QVDiskTool *, const QVDiskDescription &disk)
{
    const QString path = disk.value(QVDiskVolumePathKey).toString();
    // The path is copied because the description is a reference that need not last until the timer
    // fires. delayAddDisk() then looks again whether the volume is there, as it may have gone in
    // the meantime.
    dispatchAfter(this, 1.5, QVQueue::Main, [this, path] { delayAddDisk(path); });
}

void QVComputerFileController::delayAddDisk(const QString &volumePath)
{
    // The tree model exists from viewDidLoad() on.
    if (volumePath.isEmpty() || !m_treeModel)
        return;
    // The detector may report one volume several times: one root per path.
    for (const QVFileWrapperPtr &root : std::as_const(m_treeTableRootFileArr))
        if (root->filePath() == volumePath)
            return;
    const QVFileWrapperPtr root = QVFileWrapper::initWithURL(QUrl::fromLocalFile(volumePath));
    if (!root->fileAttributes().exists)
        return;
    // The controller's list and the model's roots must stay in step: the duplicate test above and
    // diskDidDismiss() go by this list, the tree by the model.
    m_treeTableRootFileArr.append(root);
    m_treeModel->appendRoot(root);
}

void QVComputerFileController::diskDidDismiss(QVDiskTool *, const QVDiskDescription &disk)
{
    const QString path = disk.value(QVDiskVolumePathKey).toString();
    for (qsizetype i = 0; i < m_treeTableRootFileArr.size(); ++i) {
        // Copied out of the list, because the node is still needed for removeRoot() after its
        // entry has been removed.
        const QVFileWrapperPtr root = m_treeTableRootFileArr[i];
        if (root->filePath() != path)
            continue;
        m_treeTableRootFileArr.removeAt(i);
        if (m_treeModel)
            m_treeModel->removeRoot(root);
        break;
    }
    // A folder of the gone volume is no longer shown, nor a place to drop on.
    if (m_treeTableSelectedWrapper) {
        const QString shown = m_treeTableSelectedWrapper->filePath();
        // The prefix goes through joinComputerPath() because the bare path would match too much:
        // "/media/a" also begins "/media/ab". An empty path is ruled out first.
        if (!path.isEmpty() && (shown == path || shown.startsWith(QVFileWrapper::joinComputerPath(path, QString())))) {
            m_treeTableSelectedWrapper.reset();
            if (m_tableModel)
                m_tableModel->setFolder(nullptr);
        }
    }
    // Ends the program when it was the vault's drive.
    m_manager->diskRemoved(path);
}

// Roots are told apart by path alone, so a change in a disk's description alters nothing here.
void QVComputerFileController::diskDidModify(QVDiskTool *, const QVDiskDescription &) {}
