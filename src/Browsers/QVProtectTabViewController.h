#pragma once
// The vault area: a stack of four pages (0 placeholder, 1 list, 2 thumbnails,
// 3 detail list) showing the children of one vault folder at a time. It
// loads the vault tree once when its view loads, owns the navigation state
// (shown node, history, search state, selection, sort type), hands that
// state to the page it shows, and turns what the pages report into calls on
// the main view controller (mainVC) and into the state of the dock bar and
// the menus.
//
// Shared lists: the history, the one-element list holding the shown node and
// the list holding the search node are each ONE object (a
// QVProtectWrapperContainer) held by the controller and by every page, so a
// page that moves the history or replaces the shown node changes it for all.
// The history's steps are QVProtectHistory's; folders taken out of the vault
// leave it.
//
// Threads: every member runs on the main thread. The tree load, the sorts
// and the decoding of a file to open run on the global queue; their results
// come back through the main queue. A sort works on copies of the child
// lists and swaps the sorted order in on the main thread, so a page never
// reads a list while a worker reorders it.
#include "QVMainViewControllerInterface.h"
#include "QVProtectFileWrapper.h"
#include "QVProtectHistory.h"
#include "QVViewController.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QStackedWidget;
class QVActivityIndicator;
class QVDiskFileManager;
class QVProtectPage;

class QVProtectTabViewController : public QVViewController
{
    Q_OBJECT

public:
    enum PageIndex : qint64 {
        PagePlaceholder = 0,
        PageList = 1,
        PageThumb = 2,
        PageDetailList = 3,
    };
    // Opens a file with the desktop's default program; true when started.
    using QVFileOpener = std::function<bool(const QUrl &url)>;

    explicit QVProtectTabViewController(QWidget *parent = nullptr);
    ~QVProtectTabViewController() override;

    // ---- set by the main view controller ----
    // Not owned; null after lock, and then every call that would reach the
    // main view controller does nothing.
    QVMainViewControllerInterface *mainVC() const { return m_mainVC; }
    void setMainVC(QVMainViewControllerInterface *mainVC) { m_mainVC = mainVC; }
    // The session the tree is read from and files are decoded through: the
    // shared one unless set before the view loads.
    QVDiskFileManager *diskFileManager() const { return m_manager; }
    void setDiskFileManager(QVDiskFileManager *manager) { m_manager = manager; }
    // The desktop's opener by default (QDesktopServices::openUrl).
    void setFileOpener(QVFileOpener opener) { m_fileOpener = std::move(opener); }

    // ---- navigation state ----
    // The root container of the loaded tree (null until it loaded).
    QVProtectFileWrapperPtr rootProtectFileWrapper() const { return m_rootProtectFileWrapper; }
    const QVProtectWrapperContainer &currentShowWrapperContainer() const { return m_history.shownContainer(); }
    const QVProtectWrapperContainer &historyShowWrappers() const { return m_history.entries(); }
    // The history the pages share with the controller.
    const QVProtectHistory &history() const { return m_history; }
    // Empty, or holding the one search node whose children are the results.
    QVProtectWrapperContainer searchResultWrapperContainer() const { return m_searchResultWrapperContainer; }
    void setSearchResultWrapperContainer(const QVProtectWrapperContainer &container);
    bool isDisplaySrarchResult() const { return m_isDisplaySearchResult; }
    void setIsDisplaySrarchResult(bool isDisplaySearchResult) { m_isDisplaySearchResult = isDisplaySearchResult; }
    // The selected items; switches rename and the folder detail menu.
    QVProtectFileWrapperList selectedFiles() const { return m_selectedFiles; }
    void setSelectedFiles(const QVProtectFileWrapperList &selectedFiles);
    qint64 sortType() const { return m_sortType; }
    qint64 currentPageIndex() const { return m_currentPageIndex; }

    // The shown node (null before the tree loaded).
    QVProtectFileWrapperPtr currentProtectFileWrapper() const;
    // "/" at the top level and in the vault root, else the shown node's vault path.
    QString currentFolderPath() const;
    // False while the top level (the root container) is shown.
    bool isEnterUSB() const;
    // The index of the first history entry that is the shown node, or -1.
    qint64 currentHistoryPosition() const;

    // ---- driven by the main view controller ----
    void reloadData();
    // Appends nodes to the shown node's children (as their parent) and re-shows.
    void insertFileWrappers(const QVProtectFileWrapperList &wrappers);
    void goBack();
    void goPrevious();
    void goRoot();
    // The view modes; sender: the menu item ("detailInfo", "list", "thumb").
    void showProtectFileWithDetailList(QObject *sender);
    void showProtectFileWithList(QObject *sender);
    void showProtectFileWithThumb(QObject *sender);
    // The folder detail panel of the one selected folder.
    void showProtectFileDetailInfo(QObject *sender);
    // Acts on the shown page only.
    void selectedAllFile();
    void deselectedAllFile();

    // ---- own operations ----
    void showWithIndex(qint64 index);
    void enableDockBar();
    void sortProtectFileWithType(qint64 type, qint64 index);

    // ---- what the pages report (their callbacks end here) ----
    void enterFolderReaction(qint64 pageIndex);
    // Rows (child indexes of the displayed node) the page reports selected.
    void selectionReaction(const QList<int> &rows);
    void openFile(const QVProtectFileWrapperPtr &file);
    void acceptDroppedComputerItems(const QVComputerItemList &items, const QVProtectFileWrapperPtr &destination);
    void acceptDroppedProtectFiles(const QVProtectFileWrapperList &files, const QVProtectFileWrapperPtr &destination);
    void acceptDropWhileSearching();
    void sendFilesOutApplication(const QVProtectFileWrapperList &files, const QString &folderPath);

    // ---- pages and spinner ----
    QStackedWidget *tabView() const { return m_tabView; }
    QWidget *page(qint64 index) const;
    QVActivityIndicator *activityIndicator();
    void showActivityIndicatorOnView(QWidget *view);
    void stopActivityIndicator();

    // The delay between a sort and the page's reload; 150 ms.
    static constexpr double kSortReloadDelay = 0.15;

signals:
    // The tree load ended (tests and the screenshot tool wait on it).
    void treeLoaded(bool success);

protected:
    void viewDidLoad() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The node the pages show: the search node in search mode, else the shown node.
    QVProtectFileWrapperPtr displayedWrapper() const;
    QVProtectFileWrapperPtr searchWrapper() const;
    void loadPage(qint64 index);
    // The page at a page index 1 to 3, null for any other.
    QVProtectPage *protectPage(qint64 index) const;
    // Hands a page the shared state and the callbacks back to the controller.
    void handStateToPage(qint64 index);
    void switchViewMode(QObject *sender, const QString &on, qint64 index);
    // Sorts copies of the nodes' children on the global queue, swaps the
    // orders in on the main thread after delay, then runs done.
    void sortChildrenInBackground(const QVProtectFileWrapperList &nodes, qint64 type, double delay,
                                  std::function<void()> done);
    void presentReminder(QVViewController *on, const QString &text, qint64 type);
    // Folders taken out of the vault leave the history.
    void forgetRemovedFolders(const QVProtectFileWrapperList &removed);

    QVMainViewControllerInterface *m_mainVC = nullptr;
    QVDiskFileManager *m_manager = nullptr;
    QVFileOpener m_fileOpener;

    QVProtectFileWrapperPtr m_rootProtectFileWrapper;
    QVProtectHistory m_history;
    QVProtectWrapperContainer m_searchResultWrapperContainer;
    bool m_isDisplaySearchResult = false;
    QVProtectFileWrapperList m_selectedFiles;
    qint64 m_sortType = 0;
    qint64 m_currentPageIndex = 0;

    QStackedWidget *m_tabView = nullptr;
    QPointer<QVActivityIndicator> m_activityIndicator;
};
