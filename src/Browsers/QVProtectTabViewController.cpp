#include "QVProtectTabViewController.h"

#include "QVActivityIndicator.h"
#include "QVBaseViewController.h"
#include "QVDiskFileManager.h"
#include "QVDiskResultObjct.h"
#include "QVDispatch.h"
#include "QVFolderDetailInfoView.h"
#include "QVGuarded.h"
#include "QVPresentAnimator.h"
#include "QVProtectDetailListViewController.h"
#include "QVProtectListViewController.h"
#include "QVProtectMainViewController.h"
#include "QVProtectPage.h"
#include "QVProtectThumbViewController.h"
#include "QVReminderView.h"
#include "QVTool.h"
#include "QVVaultTree.h"

#include <QAction>
#include <QDesktopServices>
#include <QMenu>
#include <QStackedWidget>
#include <QVBoxLayout>


namespace {

constexpr int kIndicatorSide = 30;


} // namespace

QVProtectTabViewController::QVProtectTabViewController(QWidget *parent) : QVViewController(parent)
{
    setObjectName(QStringLiteral("QVProtectTabViewController"));
    m_manager = &QVDiskFileManager::shareDiskFileManager();
    m_fileOpener = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    m_searchResultWrapperContainer = std::make_shared<QVProtectFileWrapperList>();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_tabView = new QStackedWidget(this);
    layout->addWidget(m_tabView);
    m_tabView->addWidget(new QVProtectMainViewController);
    m_tabView->addWidget(new QVProtectListViewController);
    m_tabView->addWidget(new QVProtectThumbViewController);
    m_tabView->addWidget(new QVProtectDetailListViewController);
}

QVProtectTabViewController::~QVProtectTabViewController()
{
    qInfo("QVProtectTabViewController dealloc");
}

QVProtectPage *QVProtectTabViewController::protectPage(qint64 index) const
{
    // The placeholder is no QVProtectPage, so it must be kept out of the cast below; callers get
    // null for it and for any number outside the range.
    if (index < PageList || index > PageDetailList)
        return nullptr;
    return static_cast<QVProtectPage *>(m_tabView->widget(int(index)));
}

void QVProtectTabViewController::handStateToPage(qint64 index)
{
    QVProtectPage *page = protectPage(index);
    page->setVaultTree(&m_manager->vaultTree());
    page->setHistoryShowWrappers(m_history.entries());
    page->setCurrentshowWrapperContainer(m_history.shownContainer());
    page->setRootFileWrapper(m_rootProtectFileWrapper);
    page->setProtectTabMenu(m_mainVC ? m_mainVC->protectTabMenu() : nullptr);
    page->setIsDisplaySrarchResult(m_isDisplaySearchResult);
    page->setSearchResultWrapperContainer(m_searchResultWrapperContainer);

    // Every callback holds the controller weakly.
    QPointer<QVProtectTabViewController> w(this);
    page->setDidAcceptDragProtectFileBlock([w](const QVProtectFileWrapperList &files,
                                               const QVProtectFileWrapperPtr &destination) {
        if (w)
            w->acceptDroppedProtectFiles(files, destination);
    });
    page->setEnterFolderBlock([w, index] {
        if (w)
            w->enterFolderReaction(index);
    });
    page->setSearchDisplayModelAcceptDragFileBlock([w] {
        if (w)
            w->acceptDropWhileSearching();
    });
    page->setSendFilesOutApplicationBlock([w](const QVProtectFileWrapperList &files, const QString &folderPath) {
        if (w)
            w->sendFilesOutApplication(files, folderPath);
    });
    if (index != PageThumb)
        page->setSortFilesBlock([w, index](qint64 type) {
            if (w)
                w->sortProtectFileWithType(type, index);
        });
    page->setDidAcceptDragFileBlock([w](const QVComputerItemList &items, const QVProtectFileWrapperPtr &destination) {
        if (w)
            w->acceptDroppedComputerItems(items, destination);
    });
    page->setDoubleClickedFileBlock([w](const QVProtectFileWrapperPtr &file) {
        if (w)
            w->openFile(file);
    });
    page->setSelectedFileBlock([w](const QList<int> &rows) {
        if (w)
            w->selectionReaction(rows);
    });
}

QWidget *QVProtectTabViewController::page(qint64 index) const
{
    if (index < 0 || index >= m_tabView->count())
        return nullptr;
    return m_tabView->widget(int(index));
}

// ---- load ----

void QVProtectTabViewController::viewDidLoad()
{
    m_sortType = 0;
    m_history.reset(nullptr);
    showActivityIndicatorOnView(this);

    // Taken out at the parent's "about to" signal, while the links from the
    // removed folders' subtrees still lead up to them.
    connect(&m_manager->vaultTree(), &QVVaultTree::childrenAboutToBeRemoved, this,
            [this](const QVProtectFileWrapperPtr &parent, int first, int last) {
                if (parent)
                    forgetRemovedFolders(parent->allSubFileArray().mid(first, last - first + 1));
            });

    const auto loaded = guarded(this, [this](bool success, const QVProtectFileWrapperPtr &root, const QString &tips) {
        stopActivityIndicator();
        if (success && root) {
            m_manager->vaultTree().resetTree(root);
            m_rootProtectFileWrapper = root;
            m_history.reset(root);
            showWithIndex(PageDetailList);
        } else {
            presentReminder(this, tips, QVReminderView::Failure);
        }
        emit treeLoaded(success && root);
    });
    QVDiskFileManager *manager = m_manager;
    dispatchGlobal([loaded, manager] {
        manager->acquireProtectFileWithComplate([loaded](const QVDiskResultObjct &result) {
            const bool success = result.isSuccess();
            const QVProtectFileWrapperPtr root = result.successValue();
            const QString tips = result.errorDic().value(DiskErrorTipsKey).toString();
            dispatchMain([loaded, success, root, tips] { loaded(success, root, tips); });
        });
    });
}

// ---- state ----

void QVProtectTabViewController::setSearchResultWrapperContainer(const QVProtectWrapperContainer &container)
{
    // A null container becomes an empty list, which keeps the size tests in this class valid.
    m_searchResultWrapperContainer = container ? container : std::make_shared<QVProtectFileWrapperList>();
}

QVProtectFileWrapperPtr QVProtectTabViewController::currentProtectFileWrapper() const
{
    return m_history.shown();
}

QVProtectFileWrapperPtr QVProtectTabViewController::searchWrapper() const
{
    return m_searchResultWrapperContainer->size() == 1 ? m_searchResultWrapperContainer->first() : nullptr;
}

QVProtectFileWrapperPtr QVProtectTabViewController::displayedWrapper() const
{
    if (m_isDisplaySearchResult)
        return m_searchResultWrapperContainer->isEmpty() ? nullptr : m_searchResultWrapperContainer->first();
    return currentProtectFileWrapper();
}

QString QVProtectTabViewController::currentFolderPath() const
{
    const QVProtectFileWrapperPtr shown = currentProtectFileWrapper();
    // The root container, the vault root and an unloaded tree all read as "/"; only deeper nodes
    // give their own path.
    if (!shown || shown->isRootWrapper() || shown->isRootContainerWrapper())
        return QStringLiteral("/");
    return shown->filePath();
}

bool QVProtectTabViewController::isEnterUSB() const
{
    const QVProtectFileWrapperPtr shown = currentProtectFileWrapper();
    // True once a node below the loaded top is shown; the add buttons depend on it and, outside
    // search, so does the selection.
    return shown && shown != m_rootProtectFileWrapper && !shown->isRootContainerWrapper();
}

qint64 QVProtectTabViewController::currentHistoryPosition() const
{
    return m_history.position();
}

void QVProtectTabViewController::setSelectedFiles(const QVProtectFileWrapperList &selectedFiles)
{
    m_selectedFiles = selectedFiles;
    if (!m_mainVC)
        return;
    // Rename needs exactly one item, and the attribute entry needs that item to be a folder,
    // matching the test in showProtectFileDetailInfo().
    if (selectedFiles.size() == 1) {
        m_mainVC->enableRenameMenu(true);
        m_mainVC->enableFileAttributeMenu(selectedFiles.first()->isDirectory());
    } else {
        m_mainVC->enableRenameMenu(false);
        m_mainVC->enableFileAttributeMenu(false);
    }
}

// ---- pages ----

void QVProtectTabViewController::showWithIndex(qint64 index)
{
    m_currentPageIndex = index;
    if (index == PagePlaceholder) {
        m_tabView->setCurrentIndex(0);
        return;
    }
    if (index < PageList || index > PageDetailList)
        return;
    m_tabView->setCurrentIndex(int(index));
    handStateToPage(index);

    if (index == PageThumb) {
        // The thumbnail page has no header: it is sorted before each reload.
        protectPage(index)->showDisplayedWrapperNow();
        showActivityIndicatorOnView(this);
        sortChildrenInBackground({currentProtectFileWrapper()}, m_sortType, 0, guarded(this, [this, index] {
            stopActivityIndicator();
            loadPage(index);
        }));
    } else {
        sortProtectFileWithType(m_sortType, index);
    }
}

void QVProtectTabViewController::loadPage(qint64 index)
{
    if (index >= PageList && index <= PageDetailList)
        protectPage(index)->loadData();
}

void QVProtectTabViewController::reloadData()
{
    showWithIndex(m_currentPageIndex);
}

void QVProtectTabViewController::insertFileWrappers(const QVProtectFileWrapperList &wrappers)
{
    // The owner sets each node's parent: delete and move find a node's
    // folder through that link, so a new folder deleted later leaves the list.
    m_manager->vaultTree().insertChildren(currentProtectFileWrapper(), wrappers);
    // Showing the page again sorts the new nodes in among the others by the current order.
    showWithIndex(m_currentPageIndex);
}

void QVProtectTabViewController::selectedAllFile()
{
    if (m_currentPageIndex >= PageList && m_currentPageIndex <= PageDetailList)
        protectPage(m_currentPageIndex)->selectedAllFile();
}

void QVProtectTabViewController::deselectedAllFile()
{
    if (m_currentPageIndex >= PageList && m_currentPageIndex <= PageDetailList)
        protectPage(m_currentPageIndex)->deselectedAllFile();
}

// ---- dock ----

void QVProtectTabViewController::enableDockBar()
{
    if (!m_mainVC)
        return;
    const QVProtectFileWrapperPtr cur = currentProtectFileWrapper();
    const QVProtectWrapperContainer &history = m_history.entries();
    const qint64 n = history->size();
    const bool isFirst = n > 0 && history->first() == cur;
    const bool isLast = n > 0 && history->last() == cur;
    bool back = true, forward = true, root = true;
    if (isFirst) {
        back = false;
        forward = n >= 2;
        root = false;
    } else if (isLast) {
        back = n >= 2;
        forward = false;
        root = n >= 2;
    }
    m_mainVC->enableWithIndex(QVMainViewControllerInterface::DockBack, back);
    m_mainVC->enableWithIndex(QVMainViewControllerInterface::DockForward, forward);
    m_mainVC->enableWithIndex(QVMainViewControllerInterface::DockRoot, root);
    m_mainVC->enableWithIndex(QVMainViewControllerInterface::DockAddFile, isEnterUSB());
    m_mainVC->enableWithIndex(QVMainViewControllerInterface::DockAddFolder, isEnterUSB());
    m_mainVC->enableWithIndex(QVMainViewControllerInterface::DockPaste, QVMainViewControllerInterface::pasteboardHoldsVaultClipboard());
}

// ---- history ----

void QVProtectTabViewController::goBack()
{
    m_history.goBack();
    showWithIndex(m_currentPageIndex);
    enableDockBar();
}

void QVProtectTabViewController::goPrevious()
{
    m_history.goForward();
    showWithIndex(m_currentPageIndex);
    enableDockBar();
}

void QVProtectTabViewController::goRoot()
{
    m_history.reset(m_rootProtectFileWrapper);
    showWithIndex(m_currentPageIndex);
    enableDockBar();
}

void QVProtectTabViewController::forgetRemovedFolders(const QVProtectFileWrapperList &removed)
{
    const bool shownGone = m_history.forget(removed);
    enableDockBar();
    if (!shownGone)
        return;
    // Shown again once the removal is over: the pages' models are inside it.
    dispatchMain(guarded(this, [this] { showWithIndex(m_currentPageIndex); }));
}

// ---- page reports ----

void QVProtectTabViewController::enterFolderReaction(qint64 pageIndex)
{
    enableDockBar();
    if (m_mainVC) {
        m_mainVC->enableWithIndex(QVMainViewControllerInterface::DockCopy, false);
        m_mainVC->enableWithIndex(QVMainViewControllerInterface::DockCut, false);
        m_mainVC->enableRenameMenu(false);
        if (QVMainViewControllerInterface::pasteboardHoldsFileUrls())
            m_mainVC->enableWithIndex(QVMainViewControllerInterface::DockPaste, true);
        m_mainVC->registSearchFirstRespond();
    }
    // The reporting page keeps its own copy of the flag: it must show the
    // folder it just entered, not the results.
    m_isDisplaySearchResult = false;
    if (QVProtectPage *page = protectPage(pageIndex))
        page->setIsDisplaySrarchResult(false);
    sortProtectFileWithType(m_sortType, pageIndex);
}

void QVProtectTabViewController::selectionReaction(const QList<int> &rows)
{
    QVProtectFileWrapperPtr node;
    if (m_isDisplaySearchResult)
        node = displayedWrapper();
    else if (isEnterUSB() && !rows.isEmpty())
        node = currentProtectFileWrapper();

    if (node) {
        // A page may still show an older reload: rows past the end name nothing.
        const QVProtectFileWrapperList children = node->allSubFileArray();
        QVProtectFileWrapperList selected;
        for (int row : rows)
            if (row >= 0 && row < children.size())
                selected.append(children.at(row));
        setSelectedFiles(selected);
        if (m_mainVC) {
            m_mainVC->enableWithIndex(QVMainViewControllerInterface::DockCopy, true);
            m_mainVC->enableWithIndex(QVMainViewControllerInterface::DockCut, true);
            m_mainVC->setFocusLocation(QVMainViewControllerInterface::FocusProtectArea);
        }
        return;
    }
    setSelectedFiles({});
    if (!m_mainVC)
        return;
    m_mainVC->enableWithIndex(QVMainViewControllerInterface::DockCopy, false);
    m_mainVC->enableWithIndex(QVMainViewControllerInterface::DockCut, false);
    m_mainVC->enableRenameMenu(false);
    const QVProtectFileWrapperPtr shown = currentProtectFileWrapper();
    if (shown && shown->isRootContainerWrapper() && !rows.isEmpty())
        m_mainVC->setFocusLocation(QVMainViewControllerInterface::FocusProtectArea);
}

void QVProtectTabViewController::openFile(const QVProtectFileWrapperPtr &file)
{
    if (!m_mainVC || !file)
        return;
    m_mainVC->mainViewController()->showActivityIndicatorOnView(m_mainVC->mainViewController());
    const auto open = guarded(this, [this](const QString &path) {
        if (!m_mainVC)
            return;
        QVBaseViewController *main = m_mainVC->mainViewController();
        main->stopActivityIndicator();
        if (path.isEmpty())
            presentReminder(main, QVTool::localized("String_101"), QVReminderView::Failure);
        else if (!m_fileOpener(QUrl::fromLocalFile(path)))
            // Without a program for it the desktop opens nothing and says nothing.
            presentReminder(main, QVTool::localized("String_190"), QVReminderView::Failure);
    });
    QVDiskFileManager *manager = m_manager;
    dispatchGlobal([open, manager, file] {
        const QString path = manager->cacheFileToComputer(file);
        dispatchMain([open, path] { open(path); });
    });
}

void QVProtectTabViewController::acceptDroppedComputerItems(const QVComputerItemList &items,
                                                            const QVProtectFileWrapperPtr &destination)
{
    if (m_mainVC)
        m_mainVC->encodeSelectedComputerFiles(items, destination);
}

void QVProtectTabViewController::acceptDroppedProtectFiles(const QVProtectFileWrapperList &files,
                                                           const QVProtectFileWrapperPtr &destination)
{
    // The move itself runs on a worker of the main view's runner.
    if (m_mainVC)
        m_mainVC->operateDiskWithSelectedFiles(files, destination, false);
}

void QVProtectTabViewController::acceptDropWhileSearching()
{
    if (m_mainVC)
        presentReminder(m_mainVC->mainViewController(), QVTool::localized("String_100"), QVReminderView::Notice);
}

void QVProtectTabViewController::sendFilesOutApplication(const QVProtectFileWrapperList &files,
                                                         const QString &folderPath)
{
    if (!m_mainVC)
        return;
    QVProtectItemList items;
    for (const QVProtectFileWrapperPtr &file : files)
        items.append(file);
    m_mainVC->decodeSelectedProtectFiles(items, folderPath);
}

// ---- sorting ----

void QVProtectTabViewController::sortChildrenInBackground(const QVProtectFileWrapperList &nodes, qint64 type,
                                                          double delay, std::function<void()> done)
{
    // The sorted orders reach the tree on the main thread, announced, in one
    // step each.
    const auto reorder = guarded(this, [this, nodes, done](const QList<QVProtectFileWrapperList> &sorted) {
        for (qsizetype i = 0; i < nodes.size(); ++i)
            m_manager->vaultTree().reorderChildren(nodes.at(i), sorted.at(i));
        done();
    });
    dispatchGlobal([reorder, nodes, type, delay] {
        QList<QVProtectFileWrapperList> sorted;
        for (const QVProtectFileWrapperPtr &node : nodes) {
            QVProtectFileWrapperList children = node ? node->allSubFileArray() : QVProtectFileWrapperList();
            QVProtectFileWrapper::sortFileArray(children, type);
            sorted.append(children);
        }
        auto swapIn = [reorder, sorted] { reorder(sorted); };
        if (delay > 0)
            dispatchAfter(delay, QVQueue::Main, swapIn);
        else
            dispatchMain(swapIn);
    });
}

void QVProtectTabViewController::sortProtectFileWithType(qint64 type, qint64 index)
{
    m_sortType = type;
    // The rows follow the new order in place when it is swapped in.
    if (QVProtectPage *page = protectPage(index))
        page->showDisplayedWrapperNow();
    showActivityIndicatorOnView(this);
    QVProtectFileWrapperList nodes{currentProtectFileWrapper()};
    if (const QVProtectFileWrapperPtr search = searchWrapper())
        nodes.append(search);
    sortChildrenInBackground(nodes, type, kSortReloadDelay, guarded(this, [this, index] {
        stopActivityIndicator();
        loadPage(index);
    }));
}

// ---- view modes ----

void QVProtectTabViewController::switchViewMode(QObject *sender, const QString &on, qint64 index)
{
    auto *action = qobject_cast<QAction *>(sender);
    if (!action)
        return;
    QMenu *menu = nullptr;
    // An action can be attached to several objects; the first menu among them is the one whose
    // mode items are updated.
    for (QObject *object : action->associatedObjects())
        if ((menu = qobject_cast<QMenu *>(object)))
            break;
    if (!menu)
        return;
    // An item's state is kept apart from Qt's check mark, which a trigger
    // toggles before the command runs; the mark only shows the state.
    static const char *const stateProperty = "qvItemState";
    static const QStringList modes = {QStringLiteral("detailInfo"), QStringLiteral("list"), QStringLiteral("thumb")};
    auto setState = [](QAction *item, bool on) {
        item->setProperty(stateProperty, on);
        item->setCheckable(true);
        // setChecked() emits toggled() but not triggered(), so updating a mark does not count as
        // choosing the item.
        item->setChecked(on);
    };
    for (QAction *item : menu->actions()) {
        const QString id = item->objectName();
        if (!modes.contains(id))
            continue;
        // The stored state, not the check mark, tells whether the mode was active. Choosing the
        // active mode again therefore restores its mark without a reload, while a new one is
        // marked and shown.
        const bool wasOn = item->property(stateProperty).toBool();
        if (id == on) {
            setState(item, true);
            if (!wasOn)
                showWithIndex(index);
        } else if (wasOn || item->isChecked()) {
            setState(item, false);
        }
    }
}

void QVProtectTabViewController::showProtectFileWithDetailList(QObject *sender)
{
    switchViewMode(sender, QStringLiteral("detailInfo"), PageDetailList);
}

void QVProtectTabViewController::showProtectFileWithList(QObject *sender)
{
    switchViewMode(sender, QStringLiteral("list"), PageList);
}

void QVProtectTabViewController::showProtectFileWithThumb(QObject *sender)
{
    switchViewMode(sender, QStringLiteral("thumb"), PageThumb);
}

void QVProtectTabViewController::showProtectFileDetailInfo(QObject *)
{
    if (!m_mainVC || m_selectedFiles.size() != 1 || !m_selectedFiles.first()->isDirectory())
        return;
    m_mainVC->mainViewController()->presentViewController(
        new QVFolderDetailInfoView(m_selectedFiles.first(), m_manager), new QVPresentAnimator);
}

// ---- spinner and dialogs ----

QVActivityIndicator *QVProtectTabViewController::activityIndicator()
{
    // One spinner serves the controller; showActivityIndicatorOnView() moves it between views
    // instead of making more.
    if (!m_activityIndicator) {
        m_activityIndicator = new QVActivityIndicator(this);
        m_activityIndicator->setColor(Qt::gray);
        m_activityIndicator->hide();
    }
    return m_activityIndicator;
}

void QVProtectTabViewController::showActivityIndicatorOnView(QWidget *view)
{
    if (!view)
        return;
    QVActivityIndicator *indicator = activityIndicator();
    // setParent() hides the widget, so show() has to follow.
    if (indicator->parentWidget() != view)
        indicator->setParent(view);
    // Centred: in a view of 800 by 600, a side of 30 puts the corner at (385, 285).
    indicator->setGeometry(view->width() / 2 - kIndicatorSide / 2, view->height() / 2 - kIndicatorSide / 2,
                           kIndicatorSide, kIndicatorSide);
    indicator->raise();
    indicator->show();
    indicator->startAnimation();
}

void QVProtectTabViewController::stopActivityIndicator()
{
    if (m_activityIndicator)
        m_activityIndicator->stopAnimation();
}

void QVProtectTabViewController::resizeEvent(QResizeEvent *event)
{
    QVViewController::resizeEvent(event);
    // Only a spinner lying on this controller is moved; on another view its position depends on
    // that view's size.
    if (m_activityIndicator && m_activityIndicator->parentWidget() == this)
        m_activityIndicator->move(width() / 2 - kIndicatorSide / 2, height() / 2 - kIndicatorSide / 2);
}

void QVProtectTabViewController::presentReminder(QVViewController *on, const QString &text, qint64 type)
{
    if (!on)
        return;
    on->presentViewController(new QVReminderView(text, type), new QVPresentAnimator);
}
