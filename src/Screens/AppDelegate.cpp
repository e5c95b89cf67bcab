/*
 * Runs the program's user interface from launch to quit: it sets the look, opens the hello window,
 * titles the main menu and cleans up with removeDecodedCopies both at launch and on aboutToQuit.
 * Windows are held in QPointer slots, and setSlot disposes of the one being replaced. The about,
 * protocol and version panels are made on demand by lazySlot and leave their slot on windowClosed.
 * reSetPageLanguage matches the menu against a fixed table of titles, and items of a listed menu
 * that the table lacks are removed.
 */
#include "AppDelegate.h"

#include "QVDiskFileManager.h"
#include "QVMainMenu.h"
#include "QVPasteProtectFileOutAppModel.h"
#include "QVSceneRegistry.h"
#include "QVTool.h"
#include "QVWindowController.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHash>
#include <QLibraryInfo>
#include <QMenu>
#include <QMimeData>
#include <QStyle>
#include <QStyleFactory>
#include <QTranslator>

#include <vector>

namespace {

AppDelegate *s_sharedDelegate = nullptr;

struct TitledItem {
    const char *identifier;
    const char *key;
};
// One top-level menu with the string keys of its title and direct items. An item added to
// buildProgramMenu needs a row here too, or reSetPageLanguage removes it. "createDir" lies one
// level deeper and is titled separately.
struct TitledMenu {
    const char *identifier;
    const char *key;
    std::vector<TitledItem> items;
};

// Every title of the main menu, by top-level menu.
const std::vector<TitledMenu> &menuTitles()
{
    static const std::vector<TitledMenu> table = {
        {"mainItemSubOne", "String_5",
         {{"create", "String_6"}, {"addFile", "String_8"}, {"saveFileTo", "String_9"}, {"lock", "String_10"},
          {"exist", "String_11"}}},
        {"mainItemSubTwo", "String_12",
         {{"copy", "String_13"}, {"cut", "String_14"}, {"paste", "String_15"}, {"rename", "String_16"},
          {"delete", "String_17"}, {"moveToDir", "String_18"}, {"selecteAll", "String_19"}}},
        {"mainItemSubThree", "String_20",
         {{"detailInfo", "String_21"}, {"list", "String_22"}, {"thumb", "String_23"}, {"attribute", "String_24"}}},
        {"mainItemSubFour", "String_25",
         {{"changePW", "String_26"}, {"backupData", "String_27"}, {"restoreData", "String_28"},
          {"format", "String_162"}, {"location", "String_29"}, {"timeout", "String_30"}}},
        {"mainItemSubFive", "String_31", {{"updata", "String_32"}, {"about", "String_33"}}},
    };
    return table;
}


// Removes an item and what it holds from every menu that shows it.
void removeItem(QMenu *menu, QAction *item)
{
    // Taken out first, then deleted; deleting a QAction removes it from any other widget that
    // shows it.
    menu->removeAction(item);
    // A submenu made with addMenu owns its menuAction, so deleting the menu deletes the item with
    // it. Deleting only the action would leave the menu behind.
    if (QMenu *sub = item->menu(); sub && sub->menuAction() == item)
        delete sub;
    else
        delete item;
}

} // namespace

AppDelegate::AppDelegate(QObject *parent) : QObject(parent)
{
    s_sharedDelegate = this;
}

AppDelegate::~AppDelegate()
{
    for (QPointer<QVWindowController> *slot : {&m_hellowWindow, &m_agreeProtocalWindow, &m_registVindow,
                                               &m_mainVindow, &m_aboutUsWindow, &m_protocalWindow,
                                               &m_checkVersionWindow}) {
        // Emptied first: a closing window's views ask for their slot, and a
        // QPointer to a window in its destructor must not be read.
        QVWindowController *window = slot->data();
        slot->clear();
        // Deleted at once, since deleteLater would wait for an event loop that may no longer be
        // running.
        delete window;
    }
    // A delegate created later may have taken over the pointer, which must then stay.
    if (s_sharedDelegate == this)
        s_sharedDelegate = nullptr;
}

AppDelegate *AppDelegate::sharedDelegate()
{
    return s_sharedDelegate;
}

void AppDelegate::applicationDidFinishLaunching()
{
    // The light look whatever the desktop's theme.
    if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
        // The application takes ownership of the style, and the pointer remains good for reading
        // the palette.
        QApplication::setStyle(fusion);
        QApplication::setPalette(fusion->standardPalette());
    }
    QGuiApplication::setQuitOnLastWindowClosed(applicationShouldTerminateAfterLastWindowClosed());
    // The unique connection keeps a repeated launch call from running the cleanup twice at quit.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &AppDelegate::applicationWillTerminate,
            Qt::UniqueConnection);
    // The menu's one connection to the delegate that the code does not make
    // in reSetPageLanguage.
    QVMainMenu::setItemAction(QVMainMenu::sharedMainMenu().itemWithIdentifier(QStringLiteral("updata")), this,
                              [this] { checkUpdata(); });

    setHellowWindow(QVSceneRegistry::instantiate<QVWindowController>(QStringLiteral("QVHelloWindowController")));
    // The slot is empty when the scene is not registered or is of another class.
    if (m_hellowWindow)
        m_hellowWindow->makeKeyAndOrderFront();

    removeDecodedCopies();
    // Must come before reSetPageLanguage, which reads the language name to choose the toolkit's
    // texts.
    QVTool::shareTool().setLanguageName(QStringLiteral("en"));
    reSetPageLanguage();
}

void AppDelegate::applicationWillTerminate()
{
    removeDecodedCopies();
}

void AppDelegate::reSetPageLanguage()
{
    reSetPageLanguage(QVMainMenu::sharedMainMenu().mainMenu());
    followLanguageInToolkitTexts();
}

void AppDelegate::followLanguageInToolkitTexts()
{
    const bool chinese = QVTool::shareTool().languageName() == QLatin1String("zh-Hans");
    // Loaded once and kept. If loading fails the translator stays empty, so later calls return
    // below without trying or logging again.
    if (!m_toolkitTexts) {
        m_toolkitTexts = new QTranslator(this);
        if (!m_toolkitTexts->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            qInfo("The toolkit's Chinese texts are not installed; its panels stay in English");
    }
    // Only a change between Chinese and another language goes on, so the translator is not
    // installed twice.
    if (m_toolkitTexts->isEmpty() || chinese == m_toolkitTextsInstalled)
        return;
    m_toolkitTextsInstalled = chinese;
    if (chinese)
        QCoreApplication::installTranslator(m_toolkitTexts);
    else
        QCoreApplication::removeTranslator(m_toolkitTexts);
}

void AppDelegate::reSetPageLanguage(QMenu *mainMenu)
{
    if (!mainMenu)
        return;
    QHash<QString, const TitledMenu *> menus;
    // The stored pointers stay valid because the table is a static constant.
    for (const TitledMenu &m : menuTitles())
        menus.insert(QString::fromLatin1(m.identifier), &m);

    for (QAction *top : mainMenu->actions()) {
        const TitledMenu *titled = menus.value(top->objectName());
        QMenu *menu = top->menu();
        // A top-level item that is unknown or has no menu is left as it is, unlike an unknown item
        // inside a listed menu, which is removed.
        if (!titled || !menu)
            continue;
        menu->setTitle(QVTool::localized(titled->key));
        // actions() returns a copy of the list, so items can be removed during the loop.
        for (QAction *item : menu->actions()) {
            // Separators have no row in the table and would otherwise be removed as unknown.
            if (item->isSeparator())
                continue;
            const char *key = nullptr;
            for (const TitledItem &t : titled->items) {
                if (item->objectName() == QLatin1String(t.identifier))
                    key = t.key;
            }
            if (!key) {
                removeItem(menu, item);
                continue;
            }
            item->setText(QVTool::localized(key));
            // "create" takes String_6 like any listed item; the entry inside its submenu takes
            // String_7 here.
            if (item->objectName() == QLatin1String("create")) {
                if (QAction *createDir = QVMainMenu::findItem(item->menu(), QStringLiteral("createDir")))
                    createDir->setText(QVTool::localized("String_7"));
            } else if (item->objectName() == QLatin1String("about")) {
                // Bound again on each language change. setItemAction drops the earlier binding, so
                // one trigger still opens the panel once.
                QVMainMenu::setItemAction(item, this, [this] { aboutUs(); });
            }
        }
    }

    // The table lists "moveToDir", so the loop above keeps and titles it; this pass takes it out.
    // The bars share the menu, so it goes from all windows, and a later call finds nothing to
    // remove.
    for (QAction *top : mainMenu->actions()) {
        if (top->objectName() != QLatin1String("mainItemSubTwo") || !top->menu())
            continue;
        for (QAction *item : top->menu()->actions()) {
            if (item->objectName() == QLatin1String("moveToDir"))
                removeItem(top->menu(), item);
        }
    }
}

void AppDelegate::aboutUs()
{
    // Null when the scene cannot be made; the menu item then does nothing.
    if (QVWindowController *window = aboutUsWindow())
        window->makeKeyAndOrderFront();
}

void AppDelegate::checkUpdata()
{
    if (QVWindowController *window = checkVersionWindow())
        window->makeKeyAndOrderFront();
}

void AppDelegate::setSlot(QPointer<QVWindowController> &slot, QVWindowController *window)
{
    // The slot gets its new value before the old window is disposed of. deleteLater is needed
    // because the call may come from that window's own windowClosed signal, while its closeEvent
    // is still running. Setting the same window again changes nothing.
    QVWindowController *old = slot;
    slot = window;
    if (old && old != window)
        old->deleteLater();
}

QVWindowController *AppDelegate::lazySlot(QPointer<QVWindowController> &slot, const char *identifier)
{
    // A second request returns the open panel. Once it is closed, releaseWindow empties the slot,
    // and the next request makes a new one.
    if (!slot) {
        QVWindowController *window = QVSceneRegistry::instantiate<QVWindowController>(QString::fromLatin1(identifier));
        setSlot(slot, window);
        // These panels are released when their own OK or close control closes them.
        if (window)
            connect(window, &QVWindowController::windowClosed, this, [this, window] { releaseWindow(window); });
    }
    return slot;
}

void AppDelegate::setHellowWindow(QVWindowController *window) { setSlot(m_hellowWindow, window); }
void AppDelegate::setAgreeProtocalWindow(QVWindowController *window) { setSlot(m_agreeProtocalWindow, window); }
void AppDelegate::setRegistVindow(QVWindowController *window) { setSlot(m_registVindow, window); }
void AppDelegate::setMainVindow(QVWindowController *window) { setSlot(m_mainVindow, window); }
void AppDelegate::setAboutUsWindow(QVWindowController *window) { setSlot(m_aboutUsWindow, window); }
void AppDelegate::setProtocalWindow(QVWindowController *window) { setSlot(m_protocalWindow, window); }
void AppDelegate::setCheckVersionWindow(QVWindowController *window) { setSlot(m_checkVersionWindow, window); }

QVWindowController *AppDelegate::aboutUsWindow() { return lazySlot(m_aboutUsWindow, "aboutUs"); }
QVWindowController *AppDelegate::protocalWindow() { return lazySlot(m_protocalWindow, "protocalWindow"); }
QVWindowController *AppDelegate::checkVersionWindow() { return lazySlot(m_checkVersionWindow, "checkVersion"); }

void AppDelegate::releaseWindow(const QWidget *window)
{
    for (QPointer<QVWindowController> *slot : {&m_hellowWindow, &m_agreeProtocalWindow, &m_registVindow,
                                               &m_mainVindow, &m_aboutUsWindow, &m_protocalWindow,
                                               &m_checkVersionWindow}) {
        // A null window would match the empty slots, hence the first test. A window held in no
        // slot is left alone.
        if (window && slot->data() == window)
            setSlot(*slot, nullptr);
    }
}

const QStringList &AppDelegate::ownPasteboardTypes()
{
    // Formats that mark clipboard content as the program's own; clearOwnPasteboard compares
    // against them.
    static const QStringList types{
        QStringLiteral("computerArea.to.protectArea"),    QStringLiteral("protectArea.to.computerArea"),
        QStringLiteral("protectArea.to.protectArea"),     QStringLiteral("dragProtectArea.to.protectArea"),
        QVPasteProtectFileOutAppModel::CustomWriteType,
    };
    return types;
}

void AppDelegate::removeDecodedCopies()
{
    // The export folder goes first: a cut waiting for its delivery then
    // takes the clipboard's change for no delivery.
    QVPasteProtectFileOutAppModel::cleanCacheFiles();
    QVDiskFileManager::shareDiskFileManager().cleanCacheFiles();
    clearOwnPasteboard();
}

bool AppDelegate::clearOwnPasteboard()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    // True for whatever this process last put on the clipboard, plain text included.
    bool own = clipboard->ownsClipboard();
    if (const QMimeData *data = clipboard->mimeData(); data && !own) {
        // Content left by an earlier run is not owned by this process, but one of the listed
        // formats still gives it away. Another program's plain text has none of them and stays.
        for (const QString &format : data->formats())
            own = own || ownPasteboardTypes().contains(format);
    }
    if (own)
        clipboard->clear();
    return own;
}
