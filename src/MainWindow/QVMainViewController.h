#pragma once
// The content of the main window after sign-in: the vault area on the left,
// the computer area on the right, the dock bar of eight buttons above the
// vault area, the lock button, the titles, the search field and the drive
// panel. It wires the shared main menu to its commands by item identifier,
// builds the vault area's context menu from copies of menu items, and is the
// one place where commands are switched on and off.
//
// A menu item is "on" when its QAction is connected to this controller's
// command and enabled, "off" when it is disconnected and disabled. A dock
// button's "enabled" is its own drawn flag (QVHoverImgBtn::setIsEnable), not
// QWidget::setEnabled, so a disabled button still shows its tip.
//
// Its operations are written in several files, one per family:
//   QVMainViewController.cpp             shell: layout, dock bar, menus, enabling, focus,
//                                        search hooks, teardown
//   QVMainViewControllerCommands.cpp     vault commands and the vault clipboard
//   QVMainViewControllerTransfer.cpp     transfer runner and conflict prompt
//   QVMainViewControllerMaintenance.cpp  lock, account and maintenance commands
// Each family keeps its declarations inside its own block below.
//
// Threads: main thread only; its workers reach it only through callbacks
// guarded on the main thread (QVGuarded.h). Made anew for every sign-in; deleting it is the
// teardown after lock.
#include "QVBaseViewController.h"
#include "QVMainViewControllerInterface.h"
#include "QVPasteProtectFileOutAppModel.h"
#include "QVTransferRunner.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QSplitter;
class QVClockTimer;
class QVComputerFileController;
class QVDiskFileManager;
class QVCornerCustomView;
class QVDiskInfoView;
class QVHoverImgBtn;
class QVMainSplitView;
class QVProgressAlertView;
class QVProtectTabViewController;
class QVSearchView;
class QWindow;

class QVMainViewController : public QVBaseViewController, public QVMainViewControllerInterface
{
    Q_OBJECT

public:
    explicit QVMainViewController(QWidget *parent = nullptr);
    ~QVMainViewController() override;

    // ---- shell (QVMainViewController.cpp) ----
    using DismissBlock = std::function<void()>;
    // A command a menu item or dock button runs; the sender is the QAction
    // or the QVHoverImgBtn (null when called from code).
    using Command = void (QVMainViewController::*)(QObject *sender);

    // The five top-level menus the controller wires: those of the shared
    // main menu (QVMainMenu) unless others are set before the view loads.
    void setMainMenus(const QList<QMenu *> &menus) { m_mainMenus = menus; }
    QList<QMenu *> mainMenus() const;

    // Set by the sign-in page; run by the lock command.
    DismissBlock dismissBlock() const { return m_dismissBlock; }
    void setDismissBlock(DismissBlock block) { m_dismissBlock = std::move(block); }

    qint64 focusLocation() const { return m_focusLocation; }
    void setFocusLocation(qint64 focusLocation) override;

    QMenu *protectTabMenu() const override { return m_protectTabMenu; }
    QVSearchView *searchView() const { return m_searchView; }
    QVMainSplitView *splitView() const { return m_splitView; }
    QVDiskInfoView *bottomBarView() const { return m_bottomBarView; }
    QVHoverImgBtn *lockBtn() const { return m_lockBtn; }
    QLabel *lockLab() const { return m_lockLab; }
    QLabel *protectTitleLab() const { return m_protectTitleLab; }
    QLabel *computerTitleLab() const { return m_computerTitleLab; }
    // The dock button at a dock index, null outside 0 to 7.
    QVHoverImgBtn *dockButton(qint64 index) const;
    QVProtectTabViewController *protectTabVC() const { return m_protectTabVC; }
    QVComputerFileController *computerFileVC() const { return m_computerFileVC; }

    // The first context-menu item with that identifier, or null.
    QAction *acquireProtectMenuItemWithId(const QString &identifier) const;
    // The first main-menu item with that identifier (in the five menus and
    // their submenus), or null.
    QAction *acquireMainMenuItemWithId(const QString &identifier) const;

    // The enabling operations record what the areas and the commands ask
    // for and then run refreshCommands, which sets every dock button, the
    // lock button and every menu item from that and from isCovered.
    void enableWithIndex(qint64 index, bool enable) override;
    void enableProtectDockBar(bool back, bool previous, bool home, bool addFile, bool addFolder, bool copy,
                              bool cut, bool paste);
    void enableRenameMenu(bool enable) override;
    void enableFileAttributeMenu(bool enable) override;

    // The one place where commands are switched: a dock button or an item
    // is on when it was asked for and nothing covers the view; while covered
    // every item of the menu is held (those of others too), so neither a
    // click nor a shortcut starts anything. Runs whenever a controller is
    // presented or dismissed or a busy cover comes or goes.
    void refreshCommands();
    // A dialog, a progress, a prompt or the busy cover lies over this view
    // or the sign-in page under it, the change-password window is open, or
    // a lock is under way.
    bool isCovered() const;
    // Whether the enabling operations (or the load, for the fixed items)
    // asked for the item with this identifier.
    bool isCommandWanted(const QString &identifier) const;

    // Paste when the main window becomes key (never turns it off).
    void windowBecomeKey(QWindow *window);
    // Paste follows the clipboard: on for files or the vault clipboard while
    // a vault folder is shown, off otherwise.
    void clipboardChanged();

    // The session read by the drive panel and the search: the shared one
    // unless set before the view loads.
    void setDiskFileManager(QVDiskFileManager *manager);


    // The search field's two hooks.
    void startSearch(const QString &keyString);
    void endSearch();

    QVBaseViewController *mainViewController() override { return this; }
    void registSearchFirstRespond() override;

    // ---- end of shell ----

    // ---- vault commands and clipboard (QVMainViewControllerCommands.cpp) ----
    void goBackAction(QObject *sender);
    void goPreviousAction(QObject *sender);
    void goRootAction(QObject *sender);
    void copyAction(QObject *sender);
    void cutAction(QObject *sender);
    void pasteAction(QObject *sender);
    void createDir(QObject *sender);
    void addFile(QObject *sender);
    void saveFileTo(QObject *sender);
    void deleteSelectedFiles(QObject *sender);
    void renameAction(QObject *sender);
    void selectedAllFiles(QObject *sender);
    // Forward the sender (a menu item) to the vault area.
    void showProtectFileWithDetailList(QObject *sender);
    void showProtectFileWithList(QObject *sender);
    void showProtectFileWithThumb(QObject *sender);
    void showProtectFileDetailInfo(QObject *sender);
    // What the OK of the add-files picker and of the save-to panel does with
    // their choice (the panels call them; tests call them directly).
    void addFilesWithUrls(const QList<QUrl> &urls);
    void saveSelectedFilesToPath(const QString &path);
    // The export object of the last copy or cut, while the clipboard holds it.
    QVPasteProtectFileOutAppModel *privateModel() const { return m_privateModel; }

    // ---- end of vault commands and clipboard ----

    // ---- transfer runner (QVMainViewControllerTransfer.cpp) ----
    virtual void decodeSelectedProtectWrapper(const QVProtectItemList &items, const QVFileWrapperPtr &destanceWrapper);
    void decodeSelectedProtectFiles(const QVProtectItemList &items, const QString &computerPath) override;
    void encodeSelectedComputerFiles(const QVComputerItemList &items,
                                     const QVProtectFileWrapperPtr &destanceWrapper) override;
    void operateDiskWithSelectedFiles(const QVProtectFileWrapperList &files,
                                      const QVProtectFileWrapperPtr &destanceWrapper, bool isCopy) override;
    QVTransferRunner *transferRunner() const { return m_transferRunner; }
    // What the runner asks of the session: the shared one unless set before
    // the first transfer (tests put their own in).
    void setTransferSession(std::shared_ptr<QVTransferRunner::Session> session);

    // ---- end of transfer runner ----

    // ---- lock, account and maintenance (QVMainViewControllerMaintenance.cpp) ----
    void lockAction(QObject *sender);
    void changePassword(QObject *sender);
    void backUpData(QObject *sender);
    void restoreData(QObject *sender);
    void formatVault(QObject *sender);
    void showRsumeLocationSetting(QObject *sender);
    void showTimeoutSetting(QObject *sender);
    // What confirming the format's result runs: the program's quit unless
    // set (tests put their own in).
    using TerminateBlock = std::function<void()>;
    void setTerminateBlock(TerminateBlock block) { m_terminateBlock = std::move(block); }

    // ---- end of lock, account and maintenance ----

protected:
    void viewDidLoad() override;

private:
    // ---- shell state ----
    void buildLayout();
    void wireDockBar();
    void wireMainMenu();
    void showDockTip(qint64 index);
    void hideDockTip();
    // The main-menu items of a menu and its submenus, depth first.
    static QList<QAction *> menuItems(const QMenu *menu);
    QMenu *mainMenuWithId(const QString &identifier) const;
    // Switches a menu item on (this controller as its one target, command as
    // its action, with the item as sender) or off. A null item is skipped.
    void switchMenuItem(QAction *item, bool on, Command command);
    // A settings dialog takes its menu item (the sender) while it is open.
    void setItemWanted(QObject *sender, bool wanted);

    // What the enabling operations asked for, by dock index and by item.
    bool m_dockWanted[kDockCount] = {};
    QHash<QString, bool> m_itemWanted;
    // Set once the menus are wired; until then nothing is switched.
    bool m_commandsWired = false;

    QVDiskFileManager *m_manager = nullptr;
    QList<QMenu *> m_mainMenus;
    DismissBlock m_dismissBlock;
    qint64 m_focusLocation = 0;
    QMenu *m_protectTabMenu = nullptr;
    QVSearchView *m_searchView = nullptr;
    QVMainSplitView *m_splitView = nullptr;
    QSplitter *m_areaSplitter = nullptr;
    QVDiskInfoView *m_bottomBarView = nullptr;
    QWidget *m_topBarView = nullptr;
    QWidget *m_topNextBarView = nullptr;
    QWidget *m_lineView = nullptr;
    QVHoverImgBtn *m_lockBtn = nullptr;
    QLabel *m_lockLab = nullptr;
    QLabel *m_protectTitleLab = nullptr;
    QLabel *m_computerTitleLab = nullptr;
    QVCornerCustomView *m_protectFileHeaderView = nullptr;
    QVCornerCustomView *m_protectFileFooderView = nullptr;
    QVCornerCustomView *m_computerFileFooderView = nullptr;
    QVCornerCustomView *m_computerFileHeaderView = nullptr;
    QVHoverImgBtn *m_dockButtons[kDockCount] = {};
    QVProtectTabViewController *m_protectTabVC = nullptr;
    QVComputerFileController *m_computerFileVC = nullptr;

    // ---- end of shell state ----

    // ---- vault commands state ----
    // The export object of the last copy or cut; the clipboard owns it.
    QPointer<QVPasteProtectFileOutAppModel> m_privateModel;
    void writeVaultClipboard(bool isCut);
    void exportFinished(bool isCut, const QVProtectFileWrapperList &failedFiles);
    void leaveSearch();
    // The dock after a step back or forward: nothing is selected in the folder now shown.
    void dockAfterHistoryStep();
    // A reminder whose closing runs sureBlock.
    void presentReminder(const QString &text, qint64 type, std::function<void()> sureBlock);

    // ---- end of vault commands state ----

    // ---- transfer runner state ----
    // Made with the controller: a worker may start a copy or move at once.
    void makeTransferRunner(std::shared_ptr<QVTransferRunner::Session> session = nullptr);
    QVTransferRunner *m_transferRunner = nullptr;

    // ---- end of transfer runner state ----

    // ---- maintenance state ----
    // From the first lock request until the view goes: one lock per lock.
    bool m_isLocking = false;
    // The change-password window while it is open.
    QPointer<QWidget> m_changePWWindow;
    void presentReminder(const QString &message, qint64 type);
    void showBackupProgress(QVProgressAlertView *progress, int &counter, quint64 total, quint64 done);
    void tickFormat(qint64 target);
    void finishFormat();
    // The format's tick source while its progress runs.
    QPointer<QVClockTimer> m_timer;
    QPointer<QVProgressAlertView> m_formatProgress;
    qint64 m_formatTick = 0;
    TerminateBlock m_terminateBlock;

    // ---- end of maintenance state ----
};
