// The main view's shell: the state right after load, the context menu, the
// enabling table by dock index, tips, focus, the search hooks, teardown.
#include "QVClock.h"
#include "QVComputerFileController.h"
#include "QVDiskInfoView.h"
#include "QVDiskResultObjct.h"
#include "QVFolderDetailInfoView.h"
#include "QVHoverImgBtn.h"
#include "QVMainMenu.h"
#include "QVMainSplitTipView.h"
#include "QVMainSplitView.h"
#include "QVMainViewController.h"
#include "QVProtectTabViewController.h"
#include "QVSearchView.h"
#include "QVTool.h"
#include "MainViewTestSupport.h"
#include "temporary_home.h"
#include "trial_vault.h"
#include "wait_for.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCborArray>
#include <QCborMap>
#include <QDir>
#include <QFile>
#include <QClipboard>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QTableView>
#include <QThreadPool>
#include <QUrl>
#include <QWindow>

#include <memory>

namespace {

// Fixture for the main view over a temporary home. Members are destroyed in reverse order, so the
// view goes first, then the menu, then the home. The view's teardown still switches menu items
// off, so the menu has to outlive it.
class MainViewTest : public ::testing::Test
{
protected:
    // The computer area shows this home's Desktop, Downloads and Documents.
    TemporaryHome home;
    ProgramMenu menu;
    std::unique_ptr<QVMainViewController> view;

    void SetUp() override { makeView(); }

    // The menus are handed over before the load, since the tests expect the items to be wired and
    // in their starting state right after it. To rebuild, call view.reset() first: the assignment
    // alone would construct the new view before the old one is torn down, and both would work on
    // the same menu for a moment.
    void makeView()
    {
        view = std::make_unique<QVMainViewController>();
        view->setMainMenus(menu.list());
        view->resize(1200, 760);
        view->loadViewIfNeeded();
    }

    // An item counts as on when it is enabled and also has a target. An id that is not found gives
    // false, so an EXPECT_FALSE(on(...)) with a mistyped id passes unnoticed.
    bool on(const char *id) const
    {
        QAction *a = menu.find(QString::fromLatin1(id));
        return a && a->isEnabled() && QVMainMenu::itemTarget(a);
    }
    // Looks at the context menu's copy of an item, where the enabled flag is enough and no target
    // is asked for. A missing copy gives false here too.
    bool copyOn(const char *id) const
    {
        QAction *a = view->acquireProtectMenuItemWithId(QString::fromLatin1(id));
        return a && a->isEnabled();
    }
    // Enabled states in dock index order, so a whole dock can be compared with one list.
    QList<bool> dock() const
    {
        QList<bool> out;
        for (qint64 i = 0; i < QVMainViewController::kDockCount; ++i)
            out.append(view->dockButton(i)->isEnable());
        return out;
    }
};

TEST_F(MainViewTest, RightAfterLoadTheDockIsOffAndTheFixedItemsAreOn)
{
    // The literal 8 also pins the number of buttons: with another kDockCount the lists would
    // differ in length and the comparison would fail.
    EXPECT_EQ(dock(), QList<bool>(8, false));
    for (const char *id : {"createDir", "addFile", "saveFileTo", "copy", "cut", "paste"})
        EXPECT_FALSE(on(id)) << id;
    // "timeout" is wired in every main view, so it works again after a lock.
    for (const char *id : {"lock", "detailInfo", "list", "thumb", "location", "timeout", "changePW", "backupData",
                           "restoreData", "format"})
        EXPECT_TRUE(on(id)) << id;
}

TEST_F(MainViewTest, ContextMenuHoldsEightCopiesInTagOrderWithShortcutsAsTextOnly)
{
    QMenu *context = view->protectTabMenu();
    ASSERT_NE(context, nullptr);
    QStringList ids;
    for (QAction *a : context->actions()) {
        ids.append(a->objectName());
        // Qt sees the shortcut only on the main-menu item.
        EXPECT_TRUE(a->shortcut().isEmpty()) << a->objectName().toStdString();
    }
    EXPECT_EQ(ids, (QStringList{"copy", "paste", "backupData", "addFile", "saveFileTo", "createDir", "rename",
                                "delete"}));
    QAction *copy = view->acquireProtectMenuItemWithId(QStringLiteral("copy"));
    // Qt's menus draw the part of the text after a tab in the shortcut column. The copy can thus
    // show the key without registering it, because two enabled actions with the same shortcut
    // would make the key ambiguous and neither would trigger.
    EXPECT_EQ(copy->text(), menu.find(QStringLiteral("copy"))->text() + QLatin1Char('\t')
                                + menu.find(QStringLiteral("copy"))->shortcut().toString(QKeySequence::NativeText));
    // The tag is the copy's position in the list above, so "copy", which comes first, has 0.
    EXPECT_EQ(copy->data().toInt(), 0);
    // Backing up works before anything is selected; the others wait.
    EXPECT_TRUE(copyOn("backupData"));
    EXPECT_FALSE(copyOn("copy"));
    EXPECT_FALSE(copyOn("delete"));
}

TEST_F(MainViewTest, EnablingByDockIndexSwitchesTheButtonAndItsItems)
{
    struct Row {
        qint64 index;
        QStringList mainItems;
        QStringList copies;
    };
    // Rows overlap: "createDir" belongs to indexes 2 and 4, "addFile" to 2 and 3, "delete" to 5
    // and 6. The copies are fewer than the main items where the context menu has no such entry, as
    // with "cut" and "selecteAll".
    const Row rows[] = {
        {0, {}, {}},
        {1, {}, {}},
        {2, {"createDir", "addFile", "selecteAll"}, {"createDir", "addFile"}},
        {3, {"addFile"}, {"addFile"}},
        {4, {"createDir"}, {"createDir"}},
        {5, {"saveFileTo", "copy", "delete"}, {"saveFileTo", "copy", "delete"}},
        {6, {"cut", "delete"}, {"delete"}},
        {7, {"paste"}, {"paste"}},
    };
    // "rename" and "attribute" are in no row. They are watched to show that no dock index touches
    // them.
    const QStringList watched = {"createDir", "addFile", "saveFileTo", "copy", "cut", "paste", "delete",
                                 "selecteAll", "rename", "attribute"};
    for (const Row &row : rows) {
        for (const bool enable : {true, false}) {
            // Start each case from the opposite state of every watched item.
            for (qint64 i = 0; i < 8; ++i)
                view->enableWithIndex(i, !enable);
            // These two items have their own switches, so the loop over the dock indexes does not
            // set them to the opposite state.
            view->enableRenameMenu(!enable);
            view->enableFileAttributeMenu(!enable);

            view->enableWithIndex(row.index, enable);
            // Checks the neighbours as well. For index 6 switched on, button 6 must be on and the
            // other seven must still be off, as the loop before left them.
            for (qint64 i = 0; i < 8; ++i)
                EXPECT_EQ(view->dockButton(i)->isEnable(), i == row.index ? enable : !enable)
                    << "index " << row.index << " button " << i;
            for (const QString &id : watched) {
                // An item outside the row must keep the opposite state. With index 6 and enable
                // true, "cut" and "delete" are on, while "copy" stays off although it sits beside
                // "delete" in row 5.
                EXPECT_EQ(menu.find(id)->isEnabled(), row.mainItems.contains(id) ? enable : !enable)
                    << "index " << row.index << " item " << id.toStdString();
                // Ids without a context-menu copy, such as "cut", are skipped here; the main-menu
                // check above has covered them.
                if (QAction *copy = view->acquireProtectMenuItemWithId(id)) {
                    EXPECT_EQ(copy->isEnabled(), row.copies.contains(id) ? enable : !enable)
                        << "index " << row.index << " copy " << id.toStdString();
                }
            }
        }
    }
}

TEST_F(MainViewTest, IndexesOutsideTheDockChangeNothingAndTheLastCallWins)
{
    for (qint64 i = 0; i < 8; ++i)
        view->enableWithIndex(i, true);
    // One past the last button and one before the first. Both calls ask for false while everything
    // is on, so a wrongly accepted index would show up as a changed button.
    for (const qint64 outside : {qint64(8), qint64(-1)}) {
        view->enableWithIndex(outside, false);
        EXPECT_EQ(dock(), QList<bool>(8, true)) << outside;
        EXPECT_TRUE(on("delete"));
    }
    // "delete" is shared by indexes 5 and 6 and keeps no count of who enabled it: 6 on, then 5
    // off, leaves it off. "cut" belongs to 6 alone and stays on.
    view->enableWithIndex(6, true);
    view->enableWithIndex(5, false);
    EXPECT_FALSE(on("delete"));
    EXPECT_FALSE(copyOn("delete"));
    EXPECT_TRUE(on("cut"));
}

TEST_F(MainViewTest, TeardownSwitchesTheCommandsOffAndLeavesExistAndTheLastMenu)
{
    for (qint64 i = 0; i < 8; ++i)
        view->enableWithIndex(i, true);
    // on() also asks for a target, so "about" and "updata" are given one that does not belong to
    // the view. The delegate is local to the test and lives through the checks after the teardown.
    QObject delegate;
    QVMainMenu::setItemAction(menu.find(QStringLiteral("about")), &delegate, [] {});
    QVMainMenu::setItemAction(menu.find(QStringLiteral("updata")), &delegate, [] {});
    // Destroying the view is the step under test. Everything it wired must be off at once, as no
    // events are processed before the checks.
    view.reset();
    for (const char *id : {"lock", "createDir", "addFile", "saveFileTo", "copy", "cut", "paste", "rename", "delete",
                           "selecteAll", "detailInfo", "list", "thumb", "attribute", "location", "timeout",
                           "changePW", "backupData", "restoreData", "format"})
        EXPECT_FALSE(on(id)) << id;
    EXPECT_TRUE(on("exist"));
    EXPECT_TRUE(on("about"));
    EXPECT_TRUE(on("updata"));

    // The next main view switches "timeout" on again.
    makeView();
    EXPECT_TRUE(on("timeout"));
}

TEST_F(MainViewTest, TeardownClearsTheClipboardOnlyWhenItHoldsOurEntries)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    struct Case {
        const char *name;
        QString format;
        bool cleared;
    };
    const Case cases[] = {
        {"another program's text", QStringLiteral("text/plain"), false},
        {"our vault clipboard", QStringLiteral("protectArea.to.protectArea"), true},
        {"our export", QStringLiteral("customWrite.to.pasteboard"), true},
    };
    for (const Case &c : cases) {
        // The clipboard takes ownership of the mime object, so it is not deleted here and must not
        // be used after setMimeData.
        auto *mime = new QMimeData;
        mime->setData(c.format, QByteArray("x"));
        clipboard->setMimeData(mime);
        view.reset();
        const QMimeData *after = clipboard->mimeData();
        // The format still being there must be the opposite of "cleared". A null mime object
        // counts as cleared, as does one that no longer has the format.
        EXPECT_EQ(after && after->hasFormat(c.format), !c.cleared) << c.name;
        // The next case needs a live view to tear down.
        makeView();
    }
    // The clipboard belongs to the application, not to the fixture, so the last content would
    // otherwise be seen by the next test.
    clipboard->clear();
}

TEST_F(MainViewTest, EachDockButtonHasTheImagesAndTipOfItsRow)
{
    struct Row {
        const char *normal, *hover, *disabled, *tipKey;
    };
    // Indexed by dock position. The second row breaks the run of numbers: its hover image is
    // main15 and its disabled image main14.
    const Row rows[QVMainViewController::kDockCount] = {
        {"main10", "main11", "main12", "String_57"}, {"main13", "main15", "main14", "String_58"},
        {"main31", "main32", "main33", "String_59"}, {"main16", "main17", "main18", "String_8"},
        {"main19", "main20", "main21", "String_7"},  {"main22", "main23", "main24", "String_13"},
        {"main25", "main26", "main27", "String_14"}, {"main28", "main29", "main30", "String_15"},
    };
    // QIcon has no equality operator, so both icons are rendered at 24 pixels and the images
    // compared. The null check keeps a button without an icon from matching a file that renders to
    // nothing.
    auto same = [](const QIcon &icon, const char *name) {
        const QIcon named(QStringLiteral(":/images/%1.svg").arg(QLatin1String(name)));
        return !icon.isNull() && icon.pixmap(24).toImage() == named.pixmap(24).toImage();
    };
    view->show();
    for (qint64 i = 0; i < QVMainViewController::kDockCount; ++i) {
        QVHoverImgBtn *btn = view->dockButton(i);
        EXPECT_TRUE(same(btn->normalImg(), rows[i].normal)) << i;
        EXPECT_TRUE(same(btn->hoverImg(), rows[i].hover)) << i;
        EXPECT_TRUE(same(btn->disableImg(), rows[i].disabled)) << i;
        const QPointF inside(1, 1);
        // The event is sent straight to the button, so the test does not depend on where the real
        // pointer is. The leave event below ends the hover before the next button gets its own.
        QEnterEvent enter(inside, btn->mapToGlobal(inside), btn->mapToGlobal(inside));
        QCoreApplication::sendEvent(btn, &enter);
        EXPECT_EQ(view->splitView()->tipView()->tipString(),
                  QVTool::shareTool().acquireLocallizedStringFromKey(QLatin1String(rows[i].tipKey)))
            << i;
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(btn, &leave);
    }
    // kDockCount is 8, so 8 is the first index past the end. Both ends give null rather than
    // another button.
    EXPECT_EQ(view->dockButton(8), nullptr);
    EXPECT_EQ(view->dockButton(-1), nullptr);
}

TEST_F(MainViewTest, ADisabledDockButtonStillShowsItsTipAndLeavingHidesIt)
{
    view->show();
    QVHoverImgBtn *addFile = view->dockButton(QVMainViewController::DockAddFile);
    // Precondition of the test: nothing has enabled the button since the load, so the tip below
    // comes from a disabled one.
    ASSERT_FALSE(addFile->isEnable());
    const QPointF inside(1, 1);
    QEnterEvent enter(inside, addFile->mapToGlobal(inside), addFile->mapToGlobal(inside));
    QCoreApplication::sendEvent(addFile, &enter);
    QVMainSplitView *split = view->splitView();
    ASSERT_TRUE(split->isTipShown());
    EXPECT_EQ(split->tipView()->tipString(), QVTool::shareTool().acquireLocallizedStringFromKey("String_8"));
    // Centred under the button.
    const int buttonCentre = addFile->mapTo(split, QPoint(addFile->width() / 2, 0)).x();
    // One pixel of slack for the integer halves: an even width has no middle pixel, so the two
    // centres may round differently.
    EXPECT_NEAR(split->tipView()->geometry().center().x(), buttonCentre, 1);

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(addFile, &leave);
    EXPECT_FALSE(split->isTipShown());
}

// The main view over a trial vault.
class MainViewVaultTest : public MainViewTest
{
protected:
    // The vault and the clock belong to this derived fixture and are destroyed before the base's
    // view, which uses both. TearDown therefore has to release the view itself.
    TrialVault vault;
    std::unique_ptr<QVManualClock> clock;

    // Replaces the base SetUp instead of calling it, so exactly one view is built, and over the
    // vault. The files in the vault and on the Desktop are written first, so that the load finds
    // them.
    void SetUp() override
    {
        ASSERT_TRUE(vault.mkdir("/A") && vault.putFile("/A/bee.txt", "bee") && vault.putFile("/A/sea.png", "png")
                    && vault.putFile("/top.txt", "top"))
            << qPrintable(vault.failure());
        QDir(home.path(QString())).mkpath(QStringLiteral("Desktop"));
        for (const char *name : {"one.txt", "two.txt"}) {
            QFile file(home.path(QStringLiteral("Desktop/") + QLatin1String(name)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        // Files left on the clipboard by an earlier test could turn Paste on in the new view and
        // spoil the expected dock states.
        QGuiApplication::clipboard()->clear();
        clock = std::make_unique<QVManualClock>();
        view = std::make_unique<QVMainViewController>();
        ASSERT_TRUE(loadOverVault(*view, menu.list(), vault.manager, *clock));
    }
    void TearDown() override
    {
        // A worker still running would schedule into the next test's clock.
        QThreadPool::globalInstance()->waitForDone();
        // Must come after the workers are done and before the fixture's members go: the view still
        // refers to the clock and the vault manager here.
        view.reset();
        QGuiApplication::clipboard()->clear();
    }

    QVProtectTabViewController *tab() const { return view->protectTabVC(); }
    // The assertion returns from this helper alone. A caller goes on after a failure, though the
    // test is already marked as failed.
    void finishSort() { ASSERT_TRUE(runSortReload(*clock)); }
    // Entering a folder leaves a sort waiting on the manual clock. Until it has run, rows and dock
    // may not be in their final state, so tests enter folders through this helper.
    void open(const QVProtectFileWrapperPtr &folder)
    {
        enterVaultFolder(tab(), folder);
        finishSort();
    }
    QVProtectFileWrapperPtr vaultRoot() const { return vaultRootFolder(tab()); }
};

TEST_F(MainViewVaultTest, TheFirstDockRefreshFollowsTheTreeLoad)
{
    open(vaultRoot());
    // With nothing selected and the clipboard cleared in SetUp, the buttons for saving, deleting
    // and pasting (5 to 7) are off, while those that add to the open folder (2 to 4) are on.
    EXPECT_EQ(dock(), (QList<bool>{true, false, true, true, true, false, false, false}));
    EXPECT_TRUE(on("addFile"));
    EXPECT_TRUE(on("createDir"));
    EXPECT_TRUE(on("selecteAll"));
}

TEST_F(MainViewVaultTest, TheDrivePanelIsReadAgainAfterARunThatChangesTheDrive)
{
    QLabel *usage = view->bottomBarView()->usedStateLab();
    // A text the drive panel would not produce itself. Finding the real usage text later proves
    // that the label was written again.
    usage->setText(QStringLiteral("stale"));
    QVProtectFileWrapperPtr top;
    for (const QVProtectFileWrapperPtr &child : vaultRoot()->allSubFileArray())
        if (child->fileName() == QLatin1String("top.txt"))
            top = child;
    ASSERT_TRUE(top);
    bool removed = false;
    vault.manager.removeProtectedFiles({top}, [&](const QVDiskResultObjct &r) { removed = r.isSuccess(); });
    // Checked without waiting, so the result callback has to arrive before removeProtectedFiles
    // returns. That also keeps the captured reference to "removed" valid.
    ASSERT_TRUE(removed);
    EXPECT_EQ(usage->text(), vault.manager.diskUsedStateString());
}

TEST_F(MainViewVaultTest, FocusOnOneAreaClearsTheOthersSelection)
{
    open(vaultRoot());
    QTableView *computerTable = view->computerFileVC()->folderSubFileTable();
    // The computer area fills in the background. The two rows are the files SetUp put on the
    // Desktop, and selectAll before that would select nothing.
    ASSERT_TRUE(waitFor([computerTable] { return computerTable->model()->rowCount() == 2; }));
    struct Case {
        qint64 focus;
        bool vaultCleared;
        bool computerCleared;
    };
    // Focus 1 keeps the vault's selection and 2 the computer's, 0 clears both. An unknown value
    // such as 7 clears neither, yet is still stored and returned.
    const Case cases[] = {{1, false, true}, {2, true, false}, {0, true, true}, {7, false, false}};
    for (const Case &c : cases) {
        // Each area's selection takes the focus from the other: select both
        // with the computer area's report held back.
        tab()->selectedAllFile();
        {
            // With its signals blocked, the selection model does not tell the computer area, which
            // would move the focus and clear the vault's selection. The inner scope ends the block
            // before setFocusLocation runs.
            const QSignalBlocker quiet(computerTable->selectionModel());
            computerTable->selectAll();
        }
        ASSERT_FALSE(tab()->selectedFiles().isEmpty());
        ASSERT_TRUE(computerTable->selectionModel()->hasSelection());
        view->setFocusLocation(c.focus);
        EXPECT_EQ(view->focusLocation(), c.focus);
        EXPECT_EQ(tab()->selectedFiles().isEmpty(), c.vaultCleared) << c.focus;
        EXPECT_EQ(!computerTable->selectionModel()->hasSelection(), c.computerCleared) << c.focus;
    }

    // Through the areas' own reports: a selection in one clears the other.
    view->setFocusLocation(0);
    tab()->selectedAllFile();
    computerTable->selectAll();
    EXPECT_EQ(view->focusLocation(), 2);
    EXPECT_TRUE(tab()->selectedFiles().isEmpty());
    tab()->selectedAllFile();
    EXPECT_EQ(view->focusLocation(), 1);
    EXPECT_FALSE(computerTable->selectionModel()->hasSelection());
}

TEST_F(MainViewVaultTest, TheMainWindowBecomingKeyTurnsPasteOnOnlyForFilesInsideTheVault)
{
    view->show();
    // The window handle exists once the widget has been shown, so show() has to come first.
    QWindow *window = view->window()->windowHandle();
    auto fileUrls = [this] {
        auto *mime = new QMimeData;
        mime->setUrls({QUrl::fromLocalFile(home.path("x.txt"))});
        mime->setData("x-special/gnome-copied-files", "copy\nfile:///x.txt");
        QGuiApplication::clipboard()->setMimeData(mime);
    };
    auto vaultClipboard = [] {
        auto *mime = new QMimeData;
        // The view's own clipboard format: a CBOR array with one map per entry, here a single
        // entry with its path.
        mime->setData(QVMainViewController::VaultClipboardType,
                      QCborValue(QCborArray{QCborMap{{QStringLiteral("path"), QStringLiteral("/top.txt")}}}).toCbor());
        QGuiApplication::clipboard()->setMimeData(mime);
    };

    fileUrls();  // at the top level
    view->windowBecomeKey(window);
    EXPECT_FALSE(view->dockButton(QVMainViewController::DockPaste)->isEnable());

    open(vaultRoot());
    vaultClipboard();
    // Sets a known state after the clipboard change, which can switch Paste by itself. What the
    // button shows next is then the work of windowBecomeKey alone.
    view->enableWithIndex(QVMainViewController::DockPaste, false);
    view->windowBecomeKey(window);
    EXPECT_FALSE(view->dockButton(QVMainViewController::DockPaste)->isEnable());

    fileUrls();
    view->enableWithIndex(QVMainViewController::DockPaste, false);
    QWindow other;
    // Another window becoming key must be ignored even though the clipboard now holds files. The
    // same state then turns Paste on for the main window.
    view->windowBecomeKey(&other);
    EXPECT_FALSE(view->dockButton(QVMainViewController::DockPaste)->isEnable());
    view->windowBecomeKey(window);
    EXPECT_TRUE(view->dockButton(QVMainViewController::DockPaste)->isEnable());
    EXPECT_TRUE(on("paste"));
}

// Files another program offers turn Paste on while a vault folder is shown,
// in either of a file manager's formats, without the window losing the focus.
TEST_F(MainViewVaultTest, PasteFollowsTheClipboard)
{
    const QString desktop = home.path(QStringLiteral("Desktop"));
    const QByteArray spaced = QUrl::fromLocalFile(desktop + QStringLiteral("/风景 图片.jpg")).toEncoded();
    // Makes sure the sample really is percent-encoded, with the space as %20 and the first
    // character as its three UTF-8 bytes. Otherwise the encoded rows would test the same thing as
    // the unescaped one.
    ASSERT_TRUE(spaced.contains("%20") && spaced.contains("%E9%A3%8E"));
    auto offer = [](const QList<std::pair<QString, QByteArray>> &formats) {
        auto *mime = new QMimeData;
        for (const auto &[format, data] : formats)
            mime->setData(format, data);
        QGuiApplication::clipboard()->setMimeData(mime);
    };
    const struct {
        const char *what;
        QList<std::pair<QString, QByteArray>> formats;
        bool paste;
    } cases[] = {
        {"uri list alone", {{"text/uri-list", spaced + "\r\n"}}, true},
        {"copied files alone", {{"x-special/gnome-copied-files", "copy\n" + spaced}}, true},
        {"unescaped name", {{"text/uri-list", "file://" + desktop.toUtf8() + "/风景 图片.jpg\r\n"}}, true},
        {"text", {{"text/plain", "hello"}}, false},
        {"web address", {{"text/uri-list", "https://example.org/a.txt\r\n"}}, false},
    };
    open(vaultRoot());
    for (const auto &c : cases) {
        // Starts from the opposite of the expected state, so a view that ignored the clipboard
        // would fail in each row. The check follows without a wait: the change has to happen while
        // the clipboard is being set.
        view->enableWithIndex(QVMainViewController::DockPaste, !c.paste);
        offer(c.formats);
        EXPECT_EQ(view->dockButton(QVMainViewController::DockPaste)->isEnable(), c.paste) << c.what;
        EXPECT_EQ(on("paste"), c.paste) << c.what;
    }
    view->goRootAction(nullptr);
    view->goBackAction(nullptr);  // the top level
    ASSERT_FALSE(view->protectTabVC()->isEnterUSB());
    // The formats of the first row, which turned Paste on inside a folder. The last row left the
    // button off, and at the top level it has to stay off.
    offer(cases[0].formats);
    EXPECT_FALSE(view->dockButton(QVMainViewController::DockPaste)->isEnable());
}

TEST_F(MainViewVaultTest, ASearchShowsItsResultsAsTheirOwnNodeAndItsEndClearsThem)
{
    open(vaultRoot());
    QVSearchView *search = view->searchView();
    // Of the names in the trial vault, "b" occurs in "bee.txt" alone, which makes the expected
    // list exact.
    search->inputView()->setText(QStringLiteral("b"));
    search->searchAction();
    ASSERT_TRUE(waitFor([this] { return tab()->isDisplaySrarchResult(); }));
    ASSERT_EQ(tab()->searchResultWrapperContainer()->size(), 1);
    const QVProtectFileWrapperPtr node = tab()->searchResultWrapperContainer()->first();
    EXPECT_TRUE(node->isDirectory());
    // The results hang under a folder node of their own that has no parent, so it is not part of
    // the vault's tree.
    EXPECT_EQ(node->parentWrapper(), nullptr);
    QStringList found;
    for (const QVProtectFileWrapperPtr &child : node->allSubFileArray())
        found.append(child->fileName());
    EXPECT_EQ(found, QStringList{"bee.txt"});
    // The results stay the tree's own nodes.
    EXPECT_EQ(node->allSubFileArray().first()->parentWrapper()->fileName(), "A");

    search->cancelSearchAction();
    EXPECT_FALSE(tab()->isDisplaySrarchResult());
    EXPECT_TRUE(tab()->searchResultWrapperContainer()->isEmpty());
}

TEST_F(MainViewVaultTest, TheViewModeItemsOfTheMainMenuSwitchTheVaultAreasPage)
{
    QAction *list = menu.find(QStringLiteral("list"));
    QAction *thumb = menu.find(QStringLiteral("thumb"));
    list->trigger();
    EXPECT_EQ(tab()->currentPageIndex(), QVProtectTabViewController::PageList);
    EXPECT_TRUE(list->isChecked());
    // Runs the sort that the switch scheduled. Without it the count below would still include that
    // job and say nothing about the second trigger.
    finishSort();
    list->trigger();
    EXPECT_EQ(clock->pendingCount(), 0);  // the shown mode again: nothing re-shown or re-sorted
    thumb->trigger();
    EXPECT_EQ(tab()->currentPageIndex(), QVProtectTabViewController::PageThumb);
    EXPECT_TRUE(thumb->isChecked());
    EXPECT_FALSE(list->isChecked());
}

TEST_F(MainViewVaultTest, TheFolderDetailItemOpensThePanelOfTheOneSelectedFolder)
{
    open(vaultRoot());
    tab()->selectionReaction({0});  // the folder A, sorted before top.txt
    QAction *attribute = menu.find(QStringLiteral("attribute"));
    ASSERT_TRUE(on("attribute"));
    attribute->trigger();
    const QList<QVViewController *> shown = view->presentedViewControllers();
    ASSERT_EQ(shown.size(), 1);
    auto *panel = qobject_cast<QVFolderDetailInfoView *>(shown.first());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->myWrapper()->fileName(), "A");

    // A file selected: the item goes off.
    tab()->selectionReaction({1});
    EXPECT_FALSE(on("attribute"));
}

} // namespace
