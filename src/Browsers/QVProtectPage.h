#pragma once
// What the three vault pages (list, thumbnails, detail list) share: the
// navigation state the tab controller hands them, the eight callbacks they
// report through, their model, the context-menu rule, double clicks, and the
// drags out and drops in.
//
// Ownership: the history, the shown-node list and the search list are the
// tab controller's own objects (QVProtectWrapperContainer), shared, never
// copied: a page that opens a folder moves the history and the shown node
// for the controller and every page at once. The root container is shared
// too. The menu is the main view's and is not owned. A page sends nothing
// to the controller except through its callbacks; a callback not set is
// skipped.
//
// The displayed node is the search node while the page's search flag is on,
// else the shown node; row r (or item r) is its child r as of the last
// loadData, kept in step with the tree owner's edits by the model.
//
// Threads: main thread only.
#include "QVMainViewControllerInterface.h"
#include "QVProtectFileModel.h"
#include "QVProtectHistory.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QAbstractItemView;
class QMenu;
class QMimeData;
class QVVaultTree;

// Where a drop lands: onto row r, or above row r (r = the row count: below
// the last row or on the empty area).
struct QVProtectDropPosition {
    int row = 0;
    bool onto = false;
};

// What the drop rule decides.
struct QVProtectDropResult {
    enum Outcome {
        Refused,         // nothing runs
        SearchNotice,    // searchDisplayModelAcceptDragFileBlock; refused
        ComputerItems,   // didAcceptDragFileBlock(computerItems, destination)
        ProtectFiles,    // didAcceptDragProtectFileBlock(protectFiles, destination)
    };
    Outcome outcome = Refused;
    QVComputerItemList computerItems;
    QVProtectFileWrapperList protectFiles;
    QVProtectFileWrapperPtr destination;
    bool accepted() const { return outcome == ComputerItems || outcome == ProtectFiles; }
};

class QVProtectPage : public QWidget
{
    Q_OBJECT

public:
    using EnterFolderBlock = std::function<void()>;
    using DoubleClickedFileBlock = std::function<void(const QVProtectFileWrapperPtr &file)>;
    using SelectedFileBlock = std::function<void(const QList<int> &rows)>;
    using DidAcceptDragFileBlock =
        std::function<void(const QVComputerItemList &items, const QVProtectFileWrapperPtr &destination)>;
    using DidAcceptDragProtectFileBlock =
        std::function<void(const QVProtectFileWrapperList &files, const QVProtectFileWrapperPtr &destination)>;
    using SearchDisplayModelAcceptDragFileBlock = std::function<void()>;
    using SortFilesBlock = std::function<void(qint64 sortType)>;
    using SendFilesOutApplicationBlock =
        std::function<void(const QVProtectFileWrapperList &files, const QString &folderPath)>;

    ~QVProtectPage() override;

    // ---- state handed by the tab controller ----
    void setHistoryShowWrappers(const QVProtectWrapperContainer &c) { m_history.setEntries(c); }
    void setCurrentshowWrapperContainer(const QVProtectWrapperContainer &c) { m_history.setShownContainer(c); }
    void setSearchResultWrapperContainer(const QVProtectWrapperContainer &c) { m_searchResultWrapperContainer = c; }
    void setRootFileWrapper(const QVProtectFileWrapperPtr &root) { m_rootFileWrapper = root; }
    void setIsDisplaySrarchResult(bool on) { m_isDisplaySearchResult = on; }
    bool isDisplaySrarchResult() const { return m_isDisplaySearchResult; }
    // The vault context menu (not owned).
    virtual void setProtectTabMenu(QMenu *menu);
    // The tree owner whose edits the rows follow; the shared manager's
    // unless set.
    void setVaultTree(QVVaultTree *tree);

    // ---- callbacks ----
    void setEnterFolderBlock(EnterFolderBlock b) { m_enterFolderBlock = std::move(b); }
    void setDoubleClickedFileBlock(DoubleClickedFileBlock b) { m_doubleClickedFileBlock = std::move(b); }
    void setSelectedFileBlock(SelectedFileBlock b) { m_selectedFileBlock = std::move(b); }
    void setDidAcceptDragFileBlock(DidAcceptDragFileBlock b) { m_didAcceptDragFileBlock = std::move(b); }
    void setDidAcceptDragProtectFileBlock(DidAcceptDragProtectFileBlock b)
    {
        m_didAcceptDragProtectFileBlock = std::move(b);
    }
    void setSearchDisplayModelAcceptDragFileBlock(SearchDisplayModelAcceptDragFileBlock b)
    {
        m_searchDisplayModelAcceptDragFileBlock = std::move(b);
    }
    // Table pages only.
    void setSortFilesBlock(SortFilesBlock b) { m_sortFilesBlock = std::move(b); }
    // Kept for the controller's wiring: no drop target of this desktop names
    // a folder for the files, so nothing runs it; a drag out hands the files
    // over through "text/uri-list" instead (QVProtectDragData).
    void setSendFilesOutApplicationBlock(SendFilesOutApplicationBlock b) { m_sendFilesOutApplicationBlock = std::move(b); }

    // ---- operations of the tab controller ----
    // Reloads the rows from the displayed node.
    void loadData();
    // Reloads only when the rows are of another node than the displayed
    // one: the controller maps selections and drops onto the displayed
    // node from the moment it changes, so the rows must show it from then
    // on too, not only after the sort that follows.
    void showDisplayedWrapperNow();
    virtual void selectedAllFile();
    virtual void deselectedAllFile();

    // ---- for the views and tests ----
    QVProtectFileWrapperPtr displayedWrapper() const;
    QVProtectFileWrapperPtr shownWrapper() const;
    QVProtectFileModel *model() const { return m_model; }
    virtual QAbstractItemView *itemView() const = 0;
    // The selected rows, ascending.
    virtual QList<int> selectedRows() const = 0;

    // The drop rule (search mode, the formats offered, the position, the
    // row's kind and the top level decide).
    static QVProtectDropResult dropResult(bool isDisplaySearchResult, const QVProtectFileWrapperPtr &shown,
                                          const QMimeData *data, const QVProtectDropPosition &position);
    // Where a drop at a point of the view's viewport lands.
    virtual QVProtectDropPosition dropPositionAt(const QPoint &point) const = 0;
    // Runs the rule for a drop and its callback; whether it was accepted.
    bool acceptDrop(const QMimeData *data, const QVProtectDropPosition &position);

    // Opens a double-clicked item: a folder moves the history, a file is opened.
    void openItem(const QVProtectFileWrapperPtr &item);

protected:
    QVProtectPage(const QStringList &columnIdentifiers, QWidget *parent);
    // Sets the view up for drags out and drops in and routes its events here.
    void adoptView(QAbstractItemView *view);
    bool eventFilter(QObject *watched, QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    // After the rows were reloaded.
    virtual void didLoadData() {}
    void reportSelection();

    QPointer<QMenu> m_protectTabMenu;

private:
    QVProtectFileModel *m_model = nullptr;
    // Shares the controller's lists once they are handed over.
    QVProtectHistory m_history{nullptr, nullptr};
    QVProtectWrapperContainer m_searchResultWrapperContainer;
    QVProtectFileWrapperPtr m_rootFileWrapper;
    bool m_isDisplaySearchResult = false;
    bool m_treeSet = false;

    EnterFolderBlock m_enterFolderBlock;
    DoubleClickedFileBlock m_doubleClickedFileBlock;
    SelectedFileBlock m_selectedFileBlock;
    DidAcceptDragFileBlock m_didAcceptDragFileBlock;
    DidAcceptDragProtectFileBlock m_didAcceptDragProtectFileBlock;
    SearchDisplayModelAcceptDragFileBlock m_searchDisplayModelAcceptDragFileBlock;

protected:
    SortFilesBlock m_sortFilesBlock;
    SendFilesOutApplicationBlock m_sendFilesOutApplicationBlock;
};
