#pragma once
// The computer area: a folder tree of the computer (Desktop, Downloads,
// Documents and the accepted USB volumes) beside a table of the folder
// chosen in it. Files open with the desktop's default program; items are
// renamed and deleted from the table's context menu, dragged onto the vault
// area (which encodes them), and vault items dropped on the table are handed
// to the main view, which decodes them into the folder they were dropped on.
//
// It is the volume detector's delegate: volume roots come and go with the
// volumes, and the vault's drive going away ends the program.
//
// The area is live: the shown folder and the folders open in the tree are
// read again when they change on disk, and when they are shown or opened
// again (QVComputerFolderWatcher).
//
// Threads: every field and view is used on the main thread. Roots are read,
// folders read from disk and items deleted on the global queue; a worker
// only touches the disk and new nodes of its own, and the lists the views
// show are swapped in on the main thread through the models.
#include "QVBaseViewController.h"
#include "QVDiskTool.h"
#include "QVFileWrapper.h"
#include "QVMainViewControllerInterface.h"

#include <QModelIndex>
#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QSplitter;
class QTableView;
class QVComputerFolderTreeModel;
class QVComputerFolderWatcher;
class QVDiskFileManager;
class QVFolderSubFileTableModel;
class QVOutlineView;
namespace Ui { class QVComputerFileController; }

class QVComputerFileController : public QVBaseViewController, public QVDiskToolDelegate
{
    Q_OBJECT

public:
    // Vault items dropped on the table, as the drag named them ({"path",
    // "isDir"} in drag order), and the folder they go to.
    using QVDidAcceptDragFileBlock =
        std::function<void(const QVProtectItemList &items, const QVFileWrapperPtr &destination)>;
    // Opens a file with the desktop's default program; true when one started.
    using QVOpenFileAction = std::function<bool(const QString &path)>;

    explicit QVComputerFileController(QWidget *parent = nullptr);
    ~QVComputerFileController() override;

    // ---- called by the main view controller ----
    // Clears the table's selection and shows the shown folder's list again
    // (after a decode added to it).
    void reloadData();
    // Clears the table's selection.
    void deselectedAllFile();
    QVFileWrapperList treeTableRootFileArr() const { return m_treeTableRootFileArr; }
    // The folder the table shows; null before any folder was chosen.
    QVFileWrapperPtr treeTableSelectedWrapper() const { return m_treeTableSelectedWrapper; }
    QVFileWrapperList selectedFiles() const { return m_selectedFiles; }
    QVMainViewControllerInterface *mainVC() const { return m_mainVC; }
    void setMainVC(QVMainViewControllerInterface *mainVC) { m_mainVC = mainVC; }
    void setDidAcceptDragFileBlock(QVDidAcceptDragFileBlock block);

    // ---- volume detector ----
    void diskDidAppear(QVDiskTool *tool, const QVDiskDescription &disk) override;
    void diskDidDismiss(QVDiskTool *tool, const QVDiskDescription &disk) override;
    void diskDidModify(QVDiskTool *tool, const QVDiskDescription &disk) override;

    // ---- actions of the views and the context menu ----
    void fileTreeTableDoubleClicked();
    void folderSubFileTableDoubleClicked();
    // Before the table's context menu opens at position (viewport
    // coordinates): the clicked row outside the selection becomes the
    // selection alone, and the menu's items act on the clicked row.
    void menuWillOpen(const QPoint &position);
    void renameAction();
    void deleteAction();
    // Shows the folder selected in the tree; open expands it, sort sorts it first.
    void loadFolderFileInfoWithOpenTreeFolder(bool open, bool autoSort);
    // Adds a volume root unless a root of that path is there already.
    void delayAddDisk(const QString &volumePath);

    // The new name of a rename: a file keeps its extension unless the typed
    // name already ends in it.
    static QString renamedFileName(const QVFileWrapper &node, const QString &typed);

    // ---- seams, set before the view loads ----
    // The detector and the session; the shared ones by default.
    void setDiskTool(QVDiskTool *tool) { m_diskTool = tool; }
    void setDiskFileManager(QVDiskFileManager *manager) { m_manager = manager; }
    // The Desktop, Downloads and Documents folders by default.
    void setStandardFolderPaths(const QStringList &paths) { m_standardFolderPaths = paths; }
    static QStringList defaultStandardFolderPaths();
    // Replaces how files are opened (tests); an empty action restores the default.
    static void setOpenFileAction(QVOpenFileAction action);

    // ---- views ----
    QVOutlineView *computerFileTreeTable() const;
    QTableView *folderSubFileTable() const;
    QSplitter *splitView() const;
    QMenu *tableMenu() const { return m_menu; }
    QVComputerFolderTreeModel *treeModel() const { return m_treeModel; }
    QVFolderSubFileTableModel *tableModel() const { return m_tableModel; }
    // Keeps the shown and the open folders in step with the disk.
    QVComputerFolderWatcher *folderWatcher() const { return m_folderWatcher; }

signals:
    // The roots were read and shown (once, after the view loads).
    void rootsLoaded();

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    void showRoots(const QVFileWrapperList &roots);
    void tableViewSelectionDidChange();
    // The selected table rows, ascending.
    QList<int> selectedRows() const;
    // Present a message over the main view (or this area without one).
    void presentReminder(const QString &key, qint64 type, std::function<void()> sure = {});
    void presentOnMain(QVViewController *dialog);
    void renameNode(const QVFileWrapperPtr &node, const QString &typed);
    void finishDelete(const QVFileWrapperPtr &folder, const QVFileWrapperList &removed,
                      const QVFileWrapperList &failed);
    // Selects node's row in the tree alone.
    void selectTreeNode(const QVFileWrapperPtr &node);

    std::unique_ptr<Ui::QVComputerFileController> m_ui;
    QVComputerFolderTreeModel *m_treeModel = nullptr;
    QVFolderSubFileTableModel *m_tableModel = nullptr;
    QVComputerFolderWatcher *m_folderWatcher = nullptr;
    QMenu *m_menu = nullptr;
    QAction *m_renameItem = nullptr;
    QAction *m_deleteItem = nullptr;
    // The row the context menu was opened on, while it is open; -1 otherwise.
    int m_clickedRow = -1;
    bool m_selectingTreeNode = false;

    QVFileWrapperList m_selectedFiles;
    QVFileWrapperList m_treeTableRootFileArr;
    QVMainViewControllerInterface *m_mainVC = nullptr;
    QVFileWrapperPtr m_treeTableSelectedWrapper;
    QVDidAcceptDragFileBlock m_didAcceptDragFileBlock;

    QVDiskTool *m_diskTool = nullptr;
    QVDiskFileManager *m_manager = nullptr;
    QStringList m_standardFolderPaths;
};
