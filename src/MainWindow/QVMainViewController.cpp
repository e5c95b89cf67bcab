// The main view's shell: layout, dock bar, main-menu wiring, the context
// menu, command enabling, focus, the search hooks and teardown.
#include "QVMainViewController.h"

#include "AppDelegate.h"
#include "QVComputerFileController.h"
#include "QVCornerCustomView.h"
#include "QVDiskFileManager.h"
#include "QVDiskInfoView.h"
#include "QVDispatch.h"
#include "QVGuarded.h"
#include "QVHoverImgBtn.h"
#include "QVMainMenu.h"
#include "QVMainSplitView.h"
#include "QVNamedImage.h"
#include "QVProtectTabViewController.h"
#include "QVSearchView.h"
#include "QVTool.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace {

// One row of the dock table.
struct DockRow {
    // The first three are image names for the button's states, tipKey is looked up as a localized
    // text when the tip is shown, and action is called on the main view with the button as sender.
    const char *normal;
    const char *hover;
    const char *disabled;
    const char *tipKey;
    QVMainViewController::Command action;
};

// The position is the dock index: row i dresses and wires m_dockButtons[i], and the flags of
// enableProtectDockBar follow the same order. Row 5, for example, is copyAction and flag 5 is
// copy. Moving a row means moving its flag and its index constant too.
const DockRow kDockRows[QVMainViewController::kDockCount] = {
    {"main10", "main11", "main12", "String_57", &QVMainViewController::goBackAction},
    {"main13", "main15", "main14", "String_58", &QVMainViewController::goPreviousAction},
    {"main31", "main32", "main33", "String_59", &QVMainViewController::goRootAction},
    {"main16", "main17", "main18", "String_8", &QVMainViewController::addFile},
    {"main19", "main20", "main21", "String_7", &QVMainViewController::createDir},
    {"main22", "main23", "main24", "String_13", &QVMainViewController::copyAction},
    {"main25", "main26", "main27", "String_14", &QVMainViewController::cutAction},
    {"main28", "main29", "main30", "String_15", &QVMainViewController::pasteAction},
};

// A menu item the main view wires: its identifier, its command, whether a
// context-menu copy follows it, and whether it is on from the load on (the
// others wait for the enabling operations).
struct OwnItem {
    // Compared with the object name of the menu's action, so renaming an action in the menu cuts
    // it off from its command.
    const char *identifier;
    QVMainViewController::Command command;
    // refreshCommands touches a context-menu copy only when this is set. An item listed in
    // kCopiedItems but false here would keep the disabled state it was created with.
    bool hasCopy;
    // wireMainMenu enters these as wanted. The others have no entry until an enabling call makes
    // one, and a missing entry counts as off.
    bool fixed;
};

const OwnItem kOwnItems[] = {
    {"createDir", &QVMainViewController::createDir, true, false},
    {"addFile", &QVMainViewController::addFile, true, false},
    {"saveFileTo", &QVMainViewController::saveFileTo, true, false},
    {"copy", &QVMainViewController::copyAction, true, false},
    {"cut", &QVMainViewController::cutAction, false, false},
    {"paste", &QVMainViewController::pasteAction, true, false},
    {"delete", &QVMainViewController::deleteSelectedFiles, true, false},
    {"selecteAll", &QVMainViewController::selectedAllFiles, false, false},
    {"rename", &QVMainViewController::renameAction, true, false},
    {"attribute", &QVMainViewController::showProtectFileDetailInfo, false, false},
    {"lock", &QVMainViewController::lockAction, false, true},
    {"detailInfo", &QVMainViewController::showProtectFileWithDetailList, false, true},
    {"list", &QVMainViewController::showProtectFileWithList, false, true},
    {"thumb", &QVMainViewController::showProtectFileWithThumb, false, true},
    {"location", &QVMainViewController::showRsumeLocationSetting, false, true},
    // Every main view reaches the lock-timeout dialog, also after a lock
    // switched the item off.
    {"timeout", &QVMainViewController::showTimeoutSetting, false, true},
    {"changePW", &QVMainViewController::changePassword, false, true},
    // Its copy is on from the start too.
    {"backupData", &QVMainViewController::backUpData, true, true},
    {"restoreData", &QVMainViewController::restoreData, false, true},
    {"format", &QVMainViewController::formatVault, false, true},
};

// Null means the item belongs to someone else, such as quit: it gets no command from here, but can
// still be held while the view is covered.
const OwnItem *ownItem(const QString &identifier)
{
    for (const OwnItem &item : kOwnItems)
        if (identifier == QLatin1String(item.identifier))
            return &item;
    return nullptr;
}

// The items each dock index switches, in the order they are switched.
QList<const char *> itemsOfDockIndex(qint64 index)
{
    // "delete" hangs on both copy and cut, so the later call decides: DockCopy on followed by
    // DockCut off leaves it off. Back and previous have no menu item and fall to the empty
    // default.
    switch (index) {
    case QVMainViewController::DockRoot: return {"createDir", "addFile", "selecteAll"};
    case QVMainViewController::DockAddFile: return {"addFile"};
    case QVMainViewController::DockAddFolder: return {"createDir"};
    case QVMainViewController::DockCopy: return {"saveFileTo", "copy", "delete"};
    case QVMainViewController::DockCut: return {"cut", "delete"};
    case QVMainViewController::DockPaste: return {"paste"};
    default: return {};
    }
}

// Items copied into the context menu, with their tags.
struct CopiedItem {
    const char *identifier;
    // Decides the place in the context menu, lowest first, and is stored as the copied action's
    // data.
    int tag;
};
// An identifier added here needs a row in kOwnItems with hasCopy set, or its copy never gets a
// command.
const CopiedItem kCopiedItems[] = {
    {"copy", 0}, {"paste", 1}, {"backupData", 3}, {"addFile", 4},
    {"saveFileTo", 5}, {"createDir", 6}, {"rename", 7}, {"delete", 8},
};

QLabel *makeLabel(QWidget *parent, const QColor &color, int pointSize)
{
    auto *label = new QLabel(parent);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    QFont font = label->font();
    font.setPointSize(pointSize);
    label->setFont(font);
    return label;
}

// Without auto fill a plain widget would not paint its Window colour. Child widgets inherit the
// palette but fill their own background only if they ask for it too.
void paintBackground(QWidget *widget, const QColor &color)
{
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
}

// One area's pane: a rounded header with the area's title above what the
// caller adds to layout.
// The rounded band under each area's panel.
constexpr int kAreaFooterHeight = 10;

// The three out pointers must not be null; they receive objects owned by the pane. The header is
// already in the layout on return, so what the caller adds next lands below it: first the area
// with stretch 1, then the footer.
QWidget *makeAreaPane(QWidget *parent, QVBoxLayout **layout, QVCornerCustomView **header, QLabel **title)
{
    auto *pane = new QWidget(parent);
    *layout = new QVBoxLayout(pane);
    (*layout)->setContentsMargins(0, 0, 0, 0);
    (*layout)->setSpacing(0);
    *header = new QVCornerCustomView(pane);
    (*header)->setFixedHeight(34);
    auto *row = new QHBoxLayout(*header);
    row->setContentsMargins(14, 0, 14, 0);
    *title = makeLabel(*header, QColor(51, 51, 51), 11);
    row->addWidget(*title);
    (*layout)->addWidget(*header);
    return pane;
}

} // namespace

QVMainViewController::QVMainViewController(QWidget *parent) : QVBaseViewController(parent)
{
    setObjectName(QStringLiteral("QVMainViewController"));
    // Must come before buildLayout, which hands this manager to both areas as it creates them.
    m_manager = &QVDiskFileManager::shareDiskFileManager();
    // The areas are there before the load step runs, as embedded children.
    buildLayout();
    makeTransferRunner();
}

void QVMainViewController::setDiskFileManager(QVDiskFileManager *manager)
{
    // Meant for the time before the view loads: viewDidLoad connects to the driveChanged signal of
    // the manager held at that moment, and a later swap does not move that connection.
    m_manager = manager;
    m_protectTabVC->setDiskFileManager(manager);
    m_computerFileVC->setDiskFileManager(manager);
}

QVMainViewController::~QVMainViewController()
{
    qInfo("QVMainViewController dealloc");
    // Clearing our clipboard entry below must not call back into a view going away.
    disconnect(QGuiApplication::clipboard(), nullptr, this, nullptr);
    // The areas die after this body; nothing of theirs may call back in.
    m_protectTabVC->setMainVC(nullptr);
    // With the back pointer gone, clipboardChanged's test of mainVC also fails from here on.
    m_computerFileVC->setMainVC(nullptr);

    // Another program's data stays; only our own entries go (the shell's rule).
    AppDelegate::clearOwnPasteboard();

    // The center is a static object that outlives this view. Releasing the items below must not
    // lead to a refresh that wires them to this view again, so both the connection and the flag
    // that lets refreshCommands run go first.
    disconnect(&QVPresentationCenter::shared(), nullptr, this, nullptr);
    m_commandsWired = false;
    // Whatever this view held is free again.
    for (const QMenu *menu : mainMenus())
        for (QAction *item : menuItems(menu))
            QVMainMenu::setItemHeld(item, false);

    // The sign-in page's menus offer no vault commands.
    for (const QString &top : {QStringLiteral("mainItemSubOne"), QStringLiteral("mainItemSubTwo"),
                               QStringLiteral("mainItemSubThree"), QStringLiteral("mainItemSubFour")}) {
        // A menu list set for this view need not contain all four menus, so a missing one is
        // passed over.
        QMenu *menu = mainMenuWithId(top);
        if (!menu)
            continue;
        for (QAction *item : menuItems(menu)) {
            const QString id = item->objectName();
            if (item->isSeparator() || id == QLatin1String("exist") || id == QLatin1String("create"))
                continue;
            // With on false the item's action is cleared, whatever the command, so null will do.
            // This also drops the link to this view before it is gone.
            switchMenuItem(item, false, nullptr);
        }
    }
}

// ---- layout ----

void QVMainViewController::buildLayout()
{
    // A column of three: the 40-point band, the 1-point line, and the split view, which is added
    // last with stretch 1 and so takes all remaining height.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Dark top band: the lock button and its caption on the right.
    m_topBarView = new QWidget(this);
    m_topBarView->setObjectName(QStringLiteral("topBarView"));
    m_topBarView->setFixedHeight(40);
    auto *top = new QHBoxLayout(m_topBarView);
    top->setContentsMargins(16, 4, 16, 4);
    top->setSpacing(6);
    top->addStretch();
    m_lockBtn = new QVHoverImgBtn(m_topBarView);
    m_lockBtn->setObjectName(QStringLiteral("lockBtn"));
    m_lockBtn->setFixedSize(26, 26);
    top->addWidget(m_lockBtn);
    m_lockLab = makeLabel(m_topBarView, Qt::white, 10);
    top->addWidget(m_lockLab);
    outer->addWidget(m_topBarView);

    m_lineView = new QWidget(this);
    m_lineView->setObjectName(QStringLiteral("lineView"));
    m_lineView->setFixedHeight(1);
    outer->addWidget(m_lineView);

    // The split view: the dock bar above, the two areas and the drive panel
    // below; the dock bar's tips float over the edge between them.
    m_splitView = new QVMainSplitView(this);
    m_splitView->setObjectName(QStringLiteral("splitView"));

    // Made without a parent because addWidget on the split view takes ownership. It has to go in
    // before the body, as the split view treats its first widget as the upper pane and its second
    // as the lower.
    m_topNextBarView = new QWidget;
    m_topNextBarView->setObjectName(QStringLiteral("topNextBarView"));
    m_topNextBarView->setFixedHeight(48);
    auto *dock = new QHBoxLayout(m_topNextBarView);
    dock->setContentsMargins(16, 6, 16, 6);
    dock->setSpacing(14);
    // Names run from dockButton0 upwards and carry the dock index, in the order of kDockRows.
    for (qint64 i = 0; i < kDockCount; ++i) {
        m_dockButtons[i] = new QVHoverImgBtn(m_topNextBarView);
        m_dockButtons[i]->setObjectName(QStringLiteral("dockButton%1").arg(i));
        m_dockButtons[i]->setFixedSize(30, 30);
        dock->addWidget(m_dockButtons[i]);
    }
    // Takes up the free width, keeping the buttons at the left and the search field at the right
    // edge.
    dock->addStretch();
    m_searchView = new QVSearchView(m_topNextBarView);
    m_searchView->setObjectName(QStringLiteral("searchView"));
    m_searchView->setFixedSize(260, 28);
    dock->addWidget(m_searchView);
    m_splitView->addWidget(m_topNextBarView);

    // Both areas, each under its rounded header.
    auto *body = new QWidget;
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(10, 10, 10, 8);
    bodyLayout->setSpacing(8);
    m_areaSplitter = new QSplitter(Qt::Horizontal, body);
    // Dragging the handle stops at a pane's minimum width instead of hiding the pane.
    m_areaSplitter->setChildrenCollapsible(false);
    m_areaSplitter->setHandleWidth(10);

    QVBoxLayout *protectLayout = nullptr;
    QWidget *protectPane = makeAreaPane(m_areaSplitter, &protectLayout, &m_protectFileHeaderView, &m_protectTitleLab);
    m_protectTabVC = new QVProtectTabViewController(protectPane);
    // Given before the area loads its contents, which viewDidLoad triggers only at its end.
    m_protectTabVC->setDiskFileManager(m_manager);
    paintBackground(m_protectTabVC, Qt::white);
    protectLayout->addWidget(m_protectTabVC, 1);
    // The footer closes the vault area's panel as its header opens it.
    m_protectFileFooderView = new QVCornerCustomView(protectPane);
    m_protectFileFooderView->setFixedHeight(kAreaFooterHeight);
    protectLayout->addWidget(m_protectFileFooderView);

    QVBoxLayout *computerLayout = nullptr;
    QWidget *computerPane =
        makeAreaPane(m_areaSplitter, &computerLayout, &m_computerFileHeaderView, &m_computerTitleLab);
    m_computerFileVC = new QVComputerFileController(computerPane);
    m_computerFileVC->setDiskFileManager(m_manager);
    paintBackground(m_computerFileVC, Qt::white);
    computerLayout->addWidget(m_computerFileVC, 1);
    // The computer area's panel ends the same way, so the two panels stand
    // side by side alike rather than one with a strip beneath it.
    m_computerFileFooderView = new QVCornerCustomView(computerPane);
    m_computerFileFooderView->setFixedHeight(kAreaFooterHeight);
    computerLayout->addWidget(m_computerFileFooderView);

    // The order of these two calls puts the vault area left and the computer area right. The panes
    // already have the splitter as parent; adding them again just fixes their position.
    m_areaSplitter->addWidget(protectPane);
    m_areaSplitter->addWidget(computerPane);
    // Equal factors share later width changes evenly. The starting sizes act as a ratio: in a
    // splitter 1210 wide the handle takes 10, and 500 to 500 becomes 600 each, as far as the
    // minimum widths allow.
    m_areaSplitter->setStretchFactor(0, 1);
    m_areaSplitter->setStretchFactor(1, 1);
    // Both areas alike at first: the computer area holds its tree beside
    // its table.
    m_areaSplitter->setSizes({500, 500});
    bodyLayout->addWidget(m_areaSplitter, 1);

    m_bottomBarView = new QVDiskInfoView(body);
    m_bottomBarView->setObjectName(QStringLiteral("bottomBarView"));
    // Room for the drive's name on two lines and both texts beside it.
    m_bottomBarView->setFixedHeight(QVDiskInfoView::kPreferredHeight);
    bodyLayout->addWidget(m_bottomBarView);
    m_splitView->addWidget(body);
    // Index 1 is the body: extra height goes to the areas, while the dock bar stays at its fixed
    // 48.
    m_splitView->setStretchFactor(1, 1);
    outer->addWidget(m_splitView, 1);
}

// ---- load ----

void QVMainViewController::viewDidLoad()
{
    QVBaseViewController::viewDidLoad();
    // The areas need the way back to this view before they load at the end of this method.
    m_protectTabVC->setMainVC(this);
    // One container serves all searches: startSearch refills it and endSearch empties it, while
    // the area keeps the same shared pointer.
    m_protectTabVC->setSearchResultWrapperContainer(std::make_shared<QVProtectFileWrapperList>());
    m_protectTabVC->setIsDisplaySrarchResult(false);
    m_computerFileVC->setMainVC(this);
    // Vault items dropped on the computer area are decoded into the folder
    // they were dropped on.
    m_computerFileVC->setDidAcceptDragFileBlock(
        guarded(this, [this](const QVProtectItemList &items, const QVFileWrapperPtr &destination) {
            decodeSelectedProtectWrapper(items, destination);
        }));

    // Paste follows files copied in another program while we were away.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *window) {
        // The window is null when the whole program loses focus, and then there is nothing to look
        // at.
        if (window)
            windowBecomeKey(window);
    });
    // ... and files another program offers while the window stays in front.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &QVMainViewController::clipboardChanged);

    // Both hooks hold the controller weakly.
    m_searchView->setStartSearchBlock(guarded(this, [this](const QString &text) { startSearch(text); }));
    m_searchView->setEndSearchBlock(guarded(this, [this] { endSearch(); }));

    // Starts with nothing selected in either area, since this value deselects both.
    setFocusLocation(FocusNone);

    m_lockBtn->setNormalImg(QVNamedImage::icon("main6"));
    m_lockBtn->setHoverImg(QVNamedImage::icon("main7"));
    // It looks the same while a dialog keeps it from acting.
    m_lockBtn->setDisableImg(QVNamedImage::icon("main6"));
    m_lockBtn->setBtnTaget(this);
    m_lockBtn->setBtnAction(guarded(this, [this](QVHoverImgBtn *sender) { lockAction(sender); }));
    m_lockBtn->setIsEnable(true);

    m_lockLab->setText(QVTool::localized("String_10"));
    m_protectTitleLab->setText(QVTool::localized("String_53"));
    m_computerTitleLab->setText(QVTool::localized("String_54"));

    m_protectFileFooderView->setCornerValue(20, QColor(229, 229, 229), 10);
    m_computerFileFooderView->setCornerValue(20, QColor(229, 229, 229), 10);
    m_protectFileHeaderView->setCornerValue(20, QColor(229, 229, 229), 5);
    m_computerFileHeaderView->setCornerValue(20, QColor(229, 229, 229), 5);

    m_bottomBarView->diskNameLab()->setText(QVTool::localized("String_55"));
    m_bottomBarView->protectTypeLab()->setText(QVTool::localized("String_56"));
    m_bottomBarView->usedStateLab()->setText(m_manager->diskUsedStateString());
    // Read again whenever a run may have changed what the drive holds.
    connect(m_manager, &QVDiskFileManager::driveChanged, this,
            [this] { m_bottomBarView->usedStateLab()->setText(m_manager->diskUsedStateString()); });

    // The dock buttons get their actions and images before wireMainMenu, which ends with the first
    // refresh over buttons and items together.
    wireDockBar();
    wireMainMenu();

    // The colours of the bars.
    paintBackground(this, QColor(245, 246, 248));
    paintBackground(m_lineView, QColor(58, 58, 58));
    paintBackground(m_topNextBarView, QColor(28, 28, 28));
    paintBackground(m_topBarView, Qt::black);

    // The vault area loads its tree now, behind its own spinner; the
    // computer area reads its roots.
    m_protectTabVC->loadViewIfNeeded();
    // Both areas load last, once the back pointers, the search container and the command wiring
    // stand. An enabling call made during their loading then takes effect at once; before the
    // wiring, refreshCommands would have returned without doing anything.
    m_computerFileVC->loadViewIfNeeded();
}

void QVMainViewController::wireDockBar()
{
    for (qint64 i = 0; i < kDockCount; ++i) {
        QVHoverImgBtn *btn = m_dockButtons[i];
        const DockRow &row = kDockRows[i];
        btn->setBtnTaget(this);
        // Copied so the lambda holds the member pointer itself. The index i is captured by value
        // below for the same reason: each button keeps its own.
        const Command action = row.action;
        btn->setBtnAction(guarded(this, [this, action](QVHoverImgBtn *sender) { (this->*action)(sender); }));
        btn->setNormalImg(QVNamedImage::icon(row.normal));
        btn->setHoverImg(QVNamedImage::icon(row.hover));
        btn->setDisableImg(QVNamedImage::icon(row.disabled));
        btn->setMouseHoverBlock(guarded(this, [this, i] { showDockTip(i); }));
        btn->setMouseOutBlock(guarded(this, [this] { hideDockTip(); }));
    }
}

void QVMainViewController::wireMainMenu()
{
    // Pairs a main-menu action with its tag while the copies are collected; nothing of it remains
    // after this method.
    struct Copy {
        QAction *item;
        int tag;
    };
    QList<Copy> copies;
    for (const QMenu *menu : mainMenus()) {
        if (!menu)
            continue;
        for (QAction *item : menuItems(menu)) {
            const QString id = item->objectName();
            // Entered only for items that really occur in the menus; the refresh at the end of
            // this method then gives them their commands.
            if (const OwnItem *own = ownItem(id); own && own->fixed)
                m_itemWanted.insert(id, true);
            for (const CopiedItem &copied : kCopiedItems)
                if (id == QLatin1String(copied.identifier))
                    copies.append({item, copied.tag});
        }
    }

    // The copies were found in menu order, and the tags put them in context-menu order: createDir
    // (6), addFile (4), copy (0) become copy, addFile, createDir. Items with equal tags keep their
    // menu order.
    std::stable_sort(copies.begin(), copies.end(), [](const Copy &a, const Copy &b) { return a.tag < b.tag; });
    m_protectTabMenu = new QMenu(this);
    m_protectTabMenu->setObjectName(QStringLiteral("protectTabMenu"));
    for (const Copy &copy : copies) {
        auto *item = new QAction(m_protectTabMenu);
        // The copy shares its original's object name, so one entry in m_itemWanted and one row in
        // kOwnItems govern both.
        item->setObjectName(copy.item->objectName());
        // The shortcut is shown as text only: the main menu's item owns it.
        QString title = copy.item->text();
        const QKeySequence shortcut = copy.item->shortcut();
        if (!shortcut.isEmpty())
            title += QLatin1Char('\t') + shortcut.toString(QKeySequence::NativeText);
        item->setText(title);
        item->setData(copy.tag);
        // Off until refreshCommands finds the item wanted.
        item->setEnabled(false);
        m_protectTabMenu->addAction(item);
    }

    // From here on every change of what is shown over the view is looked at.
    m_commandsWired = true;
    connect(&QVPresentationCenter::shared(), &QVPresentationCenter::presentationChanged, this,
            &QVMainViewController::refreshCommands);
    // All dock buttons start off, along with the six items this call covers. The fixed items
    // entered above are not among those, so this same call's refresh switches them on.
    enableProtectDockBar(false, false, false, false, false, false, false, false);
}

// ---- menus ----

QList<QMenu *> QVMainViewController::mainMenus() const
{
    // A list set for this view takes precedence; an empty one falls back to the program's shared
    // main menu.
    return m_mainMenus.isEmpty() ? QVMainMenu::sharedMainMenu().topLevelMenus() : m_mainMenus;
}

QList<QAction *> QVMainViewController::menuItems(const QMenu *menu)
{
    // Flattens the menu depth first, with a submenu's own action before its contents: New, Recent
    // (A, B), Quit gives New, Recent, A, B, Quit. Separators are included, so callers have to skip
    // them. A null menu gives an empty list.
    QList<QAction *> items;
    if (!menu)
        return items;
    for (QAction *item : menu->actions()) {
        items.append(item);
        if (const QMenu *sub = item->menu())
            items.append(menuItems(sub));
    }
    return items;
}

QMenu *QVMainViewController::mainMenuWithId(const QString &identifier) const
{
    // The identifier may sit on the menu or on the action that opens it. Submenus are not
    // searched.
    for (QMenu *menu : mainMenus())
        if (menu && (menu->objectName() == identifier || menu->menuAction()->objectName() == identifier))
            return menu;
    return nullptr;
}

QAction *QVMainViewController::acquireMainMenuItemWithId(const QString &identifier) const
{
    // Searches submenus too and returns the first match in menu order.
    for (const QMenu *menu : mainMenus())
        for (QAction *item : menuItems(menu))
            if (item->objectName() == identifier)
                return item;
    return nullptr;
}

QAction *QVMainViewController::acquireProtectMenuItemWithId(const QString &identifier) const
{
    if (!m_protectTabMenu)
        return nullptr;
    // One level is enough, as wireMainMenu builds this menu flat.
    for (QAction *item : m_protectTabMenu->actions())
        if (item->objectName() == identifier)
            return item;
    return nullptr;
}

void QVMainViewController::switchMenuItem(QAction *item, bool on, Command command)
{
    if (!item)
        return;
    // A null command counts as off, even with on set, and clears the item.
    if (on && command) {
        // An identifier has one command: an item already ours stays as it is.
        if (QVMainMenu::itemTarget(item) == this)
            return;
        // The action may be deleted before the closure runs; the command then gets a null sender
        // instead of a dangling one.
        QPointer<QAction> sender(item);
        QVMainMenu::setItemAction(item, this, [this, sender, command] { (this->*command)(sender.data()); });
    } else {
        QVMainMenu::clearItemAction(item);
    }
}

QVHoverImgBtn *QVMainViewController::dockButton(qint64 index) const
{
    if (index < 0 || index >= kDockCount)
        return nullptr;
    return m_dockButtons[index];
}

void QVMainViewController::enableWithIndex(qint64 index, bool enable)
{
    if (index < 0 || index >= kDockCount)
        return;
    // Records the wish, not the state on screen. While something covers the view the button stays
    // off, and the wish takes effect when the cover goes.
    m_dockWanted[index] = enable;
    // Menu items only: DockRoot switches the items createDir and addFile, but the dock buttons for
    // those two keep their own flags.
    for (const char *id : itemsOfDockIndex(index))
        m_itemWanted.insert(QString::fromLatin1(id), enable);
    refreshCommands();
}

void QVMainViewController::enableProtectDockBar(bool back, bool previous, bool home, bool addFile, bool addFolder,
                                                bool copy, bool cut, bool paste)
{
    // The order has to match kDockRows, because these flags are copied by position.
    const bool flags[kDockCount] = {back, previous, home, addFile, addFolder, copy, cut, paste};
    std::copy(std::begin(flags), std::end(flags), std::begin(m_dockWanted));
    // "delete" and "selecteAll" are left out and keep their last wish; those change through
    // enableWithIndex. With copy true and cut false, saveFileTo and copy go on, cut goes off, and
    // delete stays as it was.
    const std::pair<const char *, bool> items[] = {
        {"createDir", addFolder}, {"addFile", addFile}, {"saveFileTo", copy},
        {"copy", copy},           {"cut", cut},         {"paste", paste},
    };
    for (const auto &[id, on] : items)
        m_itemWanted.insert(QString::fromLatin1(id), on);
    refreshCommands();
}

void QVMainViewController::enableRenameMenu(bool enable)
{
    m_itemWanted.insert(QStringLiteral("rename"), enable);
    refreshCommands();
}

void QVMainViewController::enableFileAttributeMenu(bool enable)
{
    m_itemWanted.insert(QStringLiteral("attribute"), enable);
    refreshCommands();
}

void QVMainViewController::setItemWanted(QObject *sender, bool wanted)
{
    // A null sender, a dock button or an item without a row in kOwnItems is ignored, so a command
    // can pass on whatever started it.
    const auto *item = qobject_cast<const QAction *>(sender);
    if (!item || !ownItem(item->objectName()))
        return;
    m_itemWanted.insert(item->objectName(), wanted);
    refreshCommands();
}

bool QVMainViewController::isCommandWanted(const QString &identifier) const
{
    // An identifier nobody has switched yet counts as not wanted.
    return m_itemWanted.value(identifier, false);
}

bool QVMainViewController::isCovered() const
{
    // True while anything should keep the commands from starting: a lock under way, the password
    // window, a presented panel or a spinner, here, in an area or on the page below. A panel being
    // dismissed has already left its presenter's list, so it stops counting when its dismissal
    // begins.
    if (m_isLocking || m_changePWWindow)
        return true;
    if (!presentedViewControllers().isEmpty() || isActivityIndicatorShown())
        return true;
    for (const QVViewController *area : {static_cast<const QVViewController *>(m_protectTabVC),
                                         static_cast<const QVViewController *>(m_computerFileVC)})
        if (area && !area->presentedViewControllers().isEmpty())
            return true;
    // The sign-in page under this view: what it shows besides this view.
    if (const QVViewController *signIn = presentingViewController()) {
        // This view is itself in the presenter's list and must not count, or the commands would
        // stay off for as long as it is shown.
        for (const QVViewController *vc : signIn->presentedViewControllers())
            if (vc != this)
                return true;
        if (const auto *page = qobject_cast<const QVBaseViewController *>(signIn); page && page->isActivityIndicatorShown())
            return true;
    }
    return false;
}

void QVMainViewController::refreshCommands()
{
    // Wishes may arrive before the menus are wired and after teardown began; they are stored, but
    // nothing is switched.
    if (!m_commandsWired)
        return;
    // Worked out once, so buttons and items all follow the same answer. With paste wanted, opening
    // a dialog turns its button off and holds its item; closing it brings both back without anyone
    // asking again.
    const bool covered = isCovered();
    for (qint64 i = 0; i < kDockCount; ++i)
        m_dockButtons[i]->setIsEnable(m_dockWanted[i] && !covered);
    // The lock button has no wish of its own; a cover is the one thing that switches it off here.
    m_lockBtn->setIsEnable(!covered);

    // Each item by what was asked for; every item held while covered,
    // those of others (quit, about) too.
    const auto apply = [this, covered](QAction *item) {
        // The action that opens a submenu is skipped, since menuItems lists the submenu's contents
        // separately.
        if (!item || item->isSeparator() || item->menu())
            return;
        const QString id = item->objectName();
        if (const OwnItem *own = ownItem(id))
            switchMenuItem(item, isCommandWanted(id), own->command);
        // Holding is kept apart from the command: a wanted item keeps its action while covered, so
        // lifting the hold is enough to restore it.
        QVMainMenu::setItemHeld(item, covered);
    };
    for (const QMenu *menu : mainMenus())
        for (QAction *item : menuItems(menu))
            apply(item);
    if (m_protectTabMenu)
        for (QAction *item : m_protectTabMenu->actions())
            if (const OwnItem *own = ownItem(item->objectName()); own && own->hasCopy)
                apply(item);
}

// ---- focus ----

void QVMainViewController::setFocusLocation(qint64 focusLocation)
{
    // Giving one area the focus clears the selection in the other, so at most one side holds a
    // selection the commands could act on. A value outside the three cases is stored and changes
    // no selection.
    m_focusLocation = focusLocation;
    switch (focusLocation) {
    case FocusNone:
        m_computerFileVC->deselectedAllFile();
        m_protectTabVC->deselectedAllFile();
        break;
    case FocusProtectArea:
        m_computerFileVC->deselectedAllFile();
        break;
    case FocusComputerArea:
        m_protectTabVC->deselectedAllFile();
        break;
    default:
        break;
    }
}

// ---- dock tips ----

void QVMainViewController::showDockTip(qint64 index)
{
    QVHoverImgBtn *btn = dockButton(index);
    if (!btn)
        return;
    // The tip wants the button's centre in the split view's coordinates. With a left margin of 16,
    // buttons 30 wide and gaps of 14, the first centre lies at 16 + 15 = 31 and the second at 16 +
    // 30 + 14 + 15 = 75, if the bar starts at the left edge.
    const QPoint centre = btn->mapTo(m_splitView, QPoint(btn->width() / 2, 0));
    m_splitView->showTipViewWithString(QVTool::localized(kDockRows[index].tipKey), centre.x());
}

void QVMainViewController::hideDockTip()
{
    m_splitView->hideTipView();
}

// ---- clipboard ----

void QVMainViewController::windowBecomeKey(QWindow *window)
{
    // Dialogs and other windows of the program raise the same signal; only the window holding this
    // view counts.
    if (!window || window != this->window()->windowHandle())
        return;
    // This can only switch paste on. Switching it off is left to clipboardChanged, so coming back
    // to the window does not undo a paste already offered for vault items.
    if (pasteboardHoldsFileUrls() && m_protectTabVC && m_protectTabVC->isEnterUSB())
        enableWithIndex(DockPaste, true);
}

void QVMainViewController::clipboardChanged()
{
    // The area has a main view from viewDidLoad until teardown; outside that span a clipboard
    // change is ignored. Within it paste goes on or off by the new contents, and off whenever
    // isEnterUSB is false.
    if (m_protectTabVC && m_protectTabVC->mainVC())
        enableWithIndex(DockPaste, (pasteboardHoldsVaultClipboard() || pasteboardHoldsFileUrls())
                                       && m_protectTabVC->isEnterUSB());
}

// ---- search ----

void QVMainViewController::startSearch(const QString &keyString)
{
    if (!m_protectTabVC)
        return;
    // Covers the view until the result is back; the closure below takes the spinner down before
    // anything else, so it goes even if there is no area to fill.
    showActivityIndicatorOnView(this);
    // Read here on the main thread, together with the manager pointer, so the background job uses
    // its own copies and does not reach into the controller.
    const QVProtectFileWrapperPtr shown = m_protectTabVC->currentProtectFileWrapper();
    QVDiskFileManager *manager = m_manager;
    const auto show = guarded(this, [this](const QVProtectFileWrapperPtr &search) {
        stopActivityIndicator();
        QVProtectTabViewController *tab = m_protectTabVC;
        if (!tab)
            return;
        tab->setIsDisplaySrarchResult(true);
        if (const QVProtectWrapperContainer &container = tab->searchResultWrapperContainer()) {
            container->clear();
            // The list gets a single entry, the made-up folder whose children are the hits.
            container->append(search);
        }
        // Comes last, when both the flag and the container already describe the search.
        tab->reloadData();
    });
    dispatchGlobal([show, manager, shown, keyString] {
        auto search = QVProtectFileWrapper::create();
        // Stands in for a real folder so that the area can show the hits like any folder's
        // contents. With nothing shown to search in, it stays without children and an empty result
        // is displayed.
        search->setIsDirectory(true);
        if (shown)
            search->setAllSubFileArray(manager->searchFileWithKeyString(keyString, shown));
        // The widgets may be touched only on the main thread, so the finished result goes back
        // there.
        dispatchMain([show, search] { show(search); });
    });
}

void QVMainViewController::endSearch()
{
    if (!m_protectTabVC)
        return;
    // Emptied rather than replaced, as the area keeps this container for the next search.
    if (const QVProtectWrapperContainer &container = m_protectTabVC->searchResultWrapperContainer())
        container->clear();
    // Switched off before the reload, so the area does not rebuild from the search list just
    // emptied.
    m_protectTabVC->setIsDisplaySrarchResult(false);
    m_protectTabVC->reloadData();
}

void QVMainViewController::registSearchFirstRespond()
{
    m_searchView->registFirstRespond();
}
