/*
 * Drives one application delegate through menu titling, launch, window slots and termination, and
 * reads the results back from the menu tree, the windows, the clipboard and the disk. The
 * language, the scene registry, the clipboard and the quit setting belong to the whole process, so
 * what a test leaves in them reaches the next one. Windows are deleted later rather than at once,
 * so a test flushes the deferred deletions before it checks that a window is gone.
 */
#include "ShellTestSupport.h"

#include "QVMainMenu.h"
#include "QVPasteProtectFileOutAppModel.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QMenu>
#include <QMimeData>
#include <QPointer>

using namespace shell_test;

namespace {

// The program's menu with extras the walk must remove or leave alone.
QMenu *fixtureMenu()
{
    // The root is returned without an owner and the caller must delete it. The submenus added here
    // hang under it and go with it.
    QMenu *root = QVMainMenu::buildProgramMenu();
    QMenu *app = new QMenu(QStringLiteral("app"), root);
    app->menuAction()->setObjectName(QStringLiteral("appMenu"));
    app->addAction(QStringLiteral("Preferences"))->setObjectName(QStringLiteral("prefs"));
    // Placed in front of the first program menu, it shifts the others by one, so a walk that went
    // by position would title the wrong menus.
    root->insertMenu(root->actions().first(), app);

    QMenu *file = qobject_cast<QMenu *>(QVMainMenu::findItem(root, QStringLiteral("mainItemSubOne"))->menu());
    // This separator becomes the trailing dash expected of "mainItemSubOne" below. The two entries
    // after it must disappear.
    file->addSeparator();
    file->addAction(QStringLiteral("extra"))->setObjectName(QStringLiteral("extraItem"));
    file->addMenu(QStringLiteral("extra menu"))->menuAction()->setObjectName(QStringLiteral("extraMenu"));
    QMenu *create = QVMainMenu::findItem(root, QStringLiteral("create"))->menu();
    create->addAction(QStringLiteral("inner"))->setObjectName(QStringLiteral("createOther"));
    // A copy item where it does not belong is removed too.
    QVMainMenu::findItem(root, QStringLiteral("mainItemSubThree"))
        ->menu()
        ->addAction(QStringLiteral("copy"))
        ->setObjectName(QStringLiteral("copy"));
    return root;
}

// Lists a menu's entries in order, by object name or as a dash for a separator, so one comparison
// checks content, order and grouping.
QStringList shown(const QMenu *menu)
{
    QStringList ids;
    for (QAction *a : menu->actions())
        ids << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
    return ids;
}

} // namespace

TEST_F(ScreensTest, MenuWalkTitlesTheTableAndRemovesTheRest)
{
    std::unique_ptr<QMenu> root(fixtureMenu());
    // Both languages run on the same tree, so the second pass meets a menu that is already pruned
    // and must retitle it without losing further entries.
    for (const char *language : {"en", "zh-Hans"}) {
        QVTool::shareTool().setLanguageName(QString::fromLatin1(language));
        delegate.reSetPageLanguage(root.get());  // the second call finds "moveToDir" gone

        // The id must name an item that has a submenu, since the result is used without a null
        // check.
        auto menu = [&](const char *id) { return QVMainMenu::findItem(root.get(), QString::fromLatin1(id))->menu(); };
        EXPECT_EQ(shown(menu("mainItemSubOne")),
                  (QStringList{"create", "addFile", "saveFileTo", "-", "lock", "-", "exist", "-"}));
        EXPECT_EQ(shown(menu("mainItemSubTwo")),
                  (QStringList{"copy", "cut", "paste", "-", "rename", "delete", "-", "selecteAll"}));
        EXPECT_EQ(shown(menu("mainItemSubThree")), (QStringList{"detailInfo", "list", "thumb", "-", "attribute"}));
        EXPECT_EQ(shown(menu("mainItemSubFive")), (QStringList{"updata", "about"}));
        // Inside "create" only "createDir" is titled; the extra stays untitled.
        EXPECT_EQ(shown(menu("create")), (QStringList{"createDir", "createOther"}));
        EXPECT_EQ(QVMainMenu::findItem(root.get(), QStringLiteral("createOther"))->text(), QStringLiteral("inner"));
        // A menu not of the five is left alone.
        EXPECT_EQ(shown(menu("appMenu")), QStringList{"prefs"});
        EXPECT_EQ(menu("appMenu")->title(), QStringLiteral("app"));

        const struct {
            const char *id;
            const char *key;
        } titles[] = {{"mainItemSubOne", "String_5"}, {"create", "String_6"},  {"createDir", "String_7"},
                      {"exist", "String_11"},         {"mainItemSubTwo", "String_12"}, {"selecteAll", "String_19"},
                      {"mainItemSubFour", "String_25"}, {"format", "String_162"}, {"timeout", "String_30"},
                      {"mainItemSubFive", "String_31"}, {"about", "String_33"}};
        for (const auto &t : titles) {
            QAction *item = QVMainMenu::findItem(root.get(), QString::fromLatin1(t.id));
            // An item with a submenu shows the menu's title, a plain one its action's text.
            const QString title = item->menu() ? item->menu()->title() : item->text();
            EXPECT_EQ(title, text(t.key)) << language << " " << t.id;
        }
    }
    // Proves that the lookup gives a real string. If it handed back the key, the title comparisons
    // could match without any translation.
    EXPECT_NE(text("String_5"), QStringLiteral("String_5"));
    // "about" reaches the delegate.
    EXPECT_EQ(QVMainMenu::itemTarget(QVMainMenu::findItem(root.get(), QStringLiteral("about"))), &delegate);
}

TEST_F(ScreensTest, EveryLaunchStartsInEnglishWithTheStartUpWindow)
{
    // Starting from Chinese makes the check for "en" meaningful: only the launch can have switched
    // it back.
    QVTool::shareTool().setLanguageName(QStringLiteral("zh-Hans"));
    delegate.applicationDidFinishLaunching();
    EXPECT_EQ(QVTool::shareTool().languageName(), QStringLiteral("en"));
    QMenu *file = QVMainMenu::sharedMainMenu().topLevelMenus().first();
    EXPECT_EQ(file->title(), text("String_5"));
    EXPECT_EQ(QVMainMenu::sharedMainMenu().itemWithIdentifier(QStringLiteral("moveToDir")), nullptr);
    ASSERT_NE(delegate.hellowWindow(), nullptr);
    EXPECT_TRUE(delegate.hellowWindow()->isVisible());
    EXPECT_TRUE(AppDelegate::applicationShouldTerminateAfterLastWindowClosed());
    // The setting is application-wide and outlasts this test. With false, closing the last window
    // in a later test does not ask the application to quit.
    QGuiApplication::setQuitOnLastWindowClosed(false);
}

TEST_F(ScreensTest, SlotsHoldOneWindowEachAndMakeANewOneOnceCleared)
{
    int made = 0;
    // The factory refers to a local counter, so it must be replaced in the registry before this
    // test returns.
    QVSceneRegistry::registerScene(QStringLiteral("aboutUs"), [&made] {
        ++made;
        return new QVWindowController(new QWidget);
    });
    delegate.aboutUs();
    // A QPointer turns null when its window is deleted, which is how the test sees the deletion.
    QPointer<QVWindowController> first = delegate.aboutUsWindow();
    delegate.aboutUs();
    EXPECT_EQ(made, 1);
    EXPECT_TRUE(first && first->isVisible());

    delegate.setAboutUsWindow(nullptr);
    // No event loop runs here, so deferred deletions have to be delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    delegate.aboutUs();
    EXPECT_EQ(made, 2);
    registerScreensScenes();  // the real about window again

    // The agreement-text window empties its own slot when it closes.
    QPointer<QVWindowController> text = delegate.protocalWindow();
    ASSERT_NE(text, nullptr);
    text->makeKeyAndOrderFront();
    text->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(text.isNull());
    // Asking for the window fills an empty slot again, so a new one appears after the close.
    EXPECT_NE(delegate.protocalWindow(), nullptr);
}

TEST_F(ScreensTest, TerminationClearsOnlyOurOwnClipboardAndRemovesTheCaches)
{
    // The data is built by a function because the clipboard takes ownership of what it is given,
    // so each round needs a fresh object.
    const struct {
        const char *name;
        std::function<QMimeData *()> make;
        bool cleared;
    } cases[] = {
        {"another program's text", [] {
             auto *d = new QMimeData;
             d->setText(QStringLiteral("copied elsewhere"));
             return d;
         }, false},
        {"the vault clipboard", [] {
             auto *d = new QMimeData;
             d->setData(QStringLiteral("protectArea.to.protectArea"), QByteArray("x"));
             return d;
         }, true},
        {"our export", [] { return new QVPasteProtectFileOutAppModel; }, true},
    };
    for (const auto &c : cases) {
        QGuiApplication::clipboard()->setMimeData(c.make());
        delegate.applicationWillTerminate();
        const QMimeData *now = QGuiApplication::clipboard()->mimeData();
        // Some platforms may give no data object and others one without formats; both count as
        // cleared.
        const bool empty = !now || now->formats().isEmpty();
        EXPECT_EQ(empty, c.cleared) << c.name;
    }
    QGuiApplication::clipboard()->clear();

    const QString decoded = QVDiskFileManager::cacheFolderPath();
    const QString pasted = QVPasteProtectFileOutAppModel::pasteCacheFolderPath();
    // Both folders must exist first, or their absence afterwards would prove nothing.
    ASSERT_TRUE(QDir().mkpath(decoded) && QDir().mkpath(pasted));
    delegate.applicationWillTerminate();
    EXPECT_FALSE(QFileInfo::exists(pasted));
    // The paste folder has to be gone when the call returns, while the decoded one is allowed some
    // time.
    EXPECT_TRUE(waitFor([&] { return !QFileInfo::exists(decoded); }));
}
