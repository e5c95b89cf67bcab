// The vault-area tab controller over a real session on a trial vault, with a
// scripted stand-in of the main view that records what it is told.
#include "QVBaseViewController.h"
#include "QVClock.h"
#include "QVMainViewControllerInterface.h"
#include "QVPasteProtectFileOutAppModel.h"
#include "QVProtectPage.h"
#include "QVProtectTabViewController.h"
#include "QVReminderView.h"
#include "QVTool.h"
#include "QVVaultTree.h"
#include "temporary_home.h"
#include "trial_vault.h"
#include "vault_area.h"
#include "wait_for.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCborArray>
#include <QCborMap>
#include <QClipboard>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QThread>
#include <QThreadPool>

#include <map>
#include <memory>

namespace {

// What the vault area tells the main view.
class ScriptedMainView : public QVBaseViewController, public QVMainViewControllerInterface
{
public:
    // Holds the last state told for each dock index. An index that was never mentioned is missing,
    // and both readers below count it as off.
    std::map<qint64, bool> dock;
    bool rename = false;
    bool attribute = false;
    QList<qint64> focus;
    int searchResets = 0;
    QList<std::pair<QVProtectFileWrapperList, bool>> operations;
    // Filled in step with operations, one thread for each request, so that a test can check where
    // the main view was called from.
    QList<QThread *> operationThreads;
    QMenu menu;

    QVBaseViewController *mainViewController() override { return this; }
    void enableWithIndex(qint64 index, bool enable) override
    {
        // Indexes outside the dock are ignored, so they cannot add entries that a test would then
        // read.
        if (index >= 0 && index < kDockCount)
            dock[index] = enable;
    }
    void enableRenameMenu(bool enable) override { rename = enable; }
    void enableFileAttributeMenu(bool enable) override { attribute = enable; }
    void setFocusLocation(qint64 location) override { focus.append(location); }
    // The interface asks for a plain pointer from a const method, so the const has to be cast away
    // from the member.
    QMenu *protectTabMenu() const override { return const_cast<QMenu *>(&menu); }
    void registSearchFirstRespond() override { ++searchResets; }
    void encodeSelectedComputerFiles(const QVComputerItemList &, const QVProtectFileWrapperPtr &) override {}
    void decodeSelectedProtectFiles(const QVProtectItemList &, const QString &) override {}
    void operateDiskWithSelectedFiles(const QVProtectFileWrapperList &files, const QVProtectFileWrapperPtr &,
                                      bool isCopy) override
    {
        operationThreads.append(QThread::currentThread());
        operations.append({files, isCopy});
    }

    // back, forward, root, add file, add folder
    QList<bool> navigation() const
    {
        // The list always has one entry for each index from 0 up to DockAddFolder, five in all, so
        // tests can compare it with a fixed pattern.
        QList<bool> out;
        for (qint64 i = 0; i <= DockAddFolder; ++i)
            out.append(dock.count(i) ? dock.at(i) : false);
        return out;
    }
    bool on(qint64 index) const { return dock.count(index) && dock.at(index); }
    // Returns the title of the first reminder presented on the main view. An empty string stands
    // for none, and the tests wait on exactly that to see a message arrive.
    QString reminderShown() const
    {
        for (QVViewController *vc : presentedViewControllers())
            if (auto *reminder = qobject_cast<QVReminderView *>(vc))
                return reminder->privateTitle();
        return {};
    }
};

// Looks at direct children only and returns the first match. A missing name gives null, so a
// nested folder has to be fetched step by step from its parent.
QVProtectFileWrapperPtr childNamed(const QVProtectFileWrapperPtr &parent, const QString &name)
{
    for (const QVProtectFileWrapperPtr &child : parent->allSubFileArray())
        if (child->fileName() == name)
            return child;
    return nullptr;
}

// The two root nodes get fixed marks in place of their file names, so expected lists can tell the
// top level from the vault root. Every node must be non-null, which also applies to shown() in the
// fixture below.
QStringList names(const QVProtectFileWrapperList &nodes)
{
    QStringList out;
    for (const QVProtectFileWrapperPtr &node : nodes)
        out.append(node->isRootContainerWrapper() ? QStringLiteral("<top>")
                   : node->isRootWrapper()        ? QStringLiteral("<vault>")
                                                  : node->fileName());
    return out;
}

// With 0 entries the clipboard still offers the vault type, but its list is empty. This separates
// a rule that reads the entries from one that only looks for the type.
void putVaultClipboard(int entries)
{
    QCborArray list;
    for (int i = 0; i < entries; ++i)
        list.append(QCborMap{{QStringLiteral("path"), QStringLiteral("/x")},
                             {QStringLiteral("isDir"), false},
                             {QStringLiteral("isCopy"), true}});
    auto *mime = new QVPasteProtectFileOutAppModel;
    mime->setData(QVMainViewControllerInterface::VaultClipboardType, QCborValue(list).toCbor());
    // The clipboard takes ownership of the object, so it must not be deleted here.
    QGuiApplication::clipboard()->setMimeData(mime);
}

class ProtectTabTest : public ::testing::Test
{
protected:
    TemporaryHome home;
    TrialVault vault;
    // The main view and the clock are declared before the tab controller, so they also outlive it
    // when the fixture is destroyed.
    ScriptedMainView main;
    std::unique_ptr<QVManualClock> clock;
    std::unique_ptr<QVProtectTabViewController> tab;
    QList<QUrl> opened;
    // The answer of the scripted opener. Setting it to false plays a system in which no program
    // takes the file.
    bool openerStarts = true;

    void SetUp() override
    {
        // Parents are made before their contents, and the chain stops at the first step that
        // fails, whose reason is then printed. The result is A with B, C, b.txt and a.png, and
        // top.txt beside A.
        ASSERT_TRUE(vault.mkdir("/A") && vault.mkdir("/A/B") && vault.mkdir("/A/C") && vault.putFile("/A/b.txt", "bee")
                    && vault.putFile("/A/a.png", "ay") && vault.putFile("/top.txt", "top of the vault"))
            << qPrintable(vault.failure());
        // The clipboard belongs to the whole application. An entry left by an earlier test would
        // switch paste on.
        QGuiApplication::clipboard()->clear();
        // The clock has to exist before the tab controller does. The controller's delayed reloads
        // then wait on it, and time passes only when a test moves it on.
        clock = std::make_unique<QVManualClock>();
        tab = makeTab(&vault.manager);
        // The spy is connected before loading starts, so the signal cannot be missed however early
        // it comes.
        QSignalSpy loaded(tab.get(), &QVProtectTabViewController::treeLoaded);
        tab->loadViewIfNeeded();
        ASSERT_TRUE(loaded.wait(5000));
        ASSERT_TRUE(loaded.first().first().toBool());
        finishSort();
    }
    void TearDown() override
    {
        // A worker still running would schedule into the next test's clock.
        QThreadPool::globalInstance()->waitForDone();
        // The controller is destroyed while the main view, the vault and the clock it works with
        // still exist.
        tab.reset();
        QGuiApplication::clipboard()->clear();
    }

    // The manager is a parameter so that a test can build a second controller on one without a
    // drive. Nothing is loaded here; the caller first connects its spy and then calls
    // loadViewIfNeeded().
    std::unique_ptr<QVProtectTabViewController> makeTab(QVDiskFileManager *manager)
    {
        auto made = std::make_unique<QVProtectTabViewController>();
        made->setDiskFileManager(manager);
        made->setMainVC(&main);
        made->setSearchResultWrapperContainer(std::make_shared<QVProtectFileWrapperList>());
        // No program is ever started. The opener notes the URL and gives the answer that the test
        // has chosen.
        made->setFileOpener([this](const QUrl &url) {
            opened.append(url);
            return openerStarts;
        });
        made->resize(600, 400);
        return made;
    }

    // A sort reloads its page 150 ms after the worker sorted.
    void finishSort() { ASSERT_TRUE(runSortReload(*clock)); }

    QVProtectFileWrapperPtr vaultRoot() const { return vaultRootFolder(tab.get()); }

    void open(const QVProtectFileWrapperPtr &folder)
    {
        // Entering a folder also starts a sort. Finishing it here means that the page has
        // reloaded, and that no timer is left over to be mistaken for one of a later step.
        enterVaultFolder(tab.get(), folder);
        finishSort();
    }
    QStringList history() const { return names(*tab->historyShowWrappers()); }
    QString shown() const { return names({tab->currentProtectFileWrapper()}).first(); }
};

TEST_F(ProtectTabTest, TheLoadShowsTheTopLevelOnTheDetailListWithTheDockOff)
{
    EXPECT_EQ(history(), QStringList{"<top>"});
    EXPECT_EQ(shown(), "<top>");
    EXPECT_EQ(tab->currentPageIndex(), QVProtectTabViewController::PageDetailList);
    EXPECT_EQ(tab->tabView()->currentIndex(), 3);
    EXPECT_FALSE(tab->isEnterUSB());
    // The path is "/" at the top level and in the vault root alike, so it cannot tell the two
    // apart. isEnterUSB() does that: it is false here and turns true once the vault root is open.
    EXPECT_EQ(tab->currentFolderPath(), "/");
    EXPECT_EQ(vault.manager.vaultTree().rootContainer(), tab->rootProtectFileWrapper());

    // Paste follows the vault clipboard alone.
    for (const int entries : {1, 0}) {
        putVaultClipboard(entries);
        tab->enableDockBar();
        EXPECT_EQ(main.navigation(), QList<bool>(5, false));
        EXPECT_EQ(main.on(QVMainViewControllerInterface::DockPaste), entries > 0) << entries;
    }
}

TEST_F(ProtectTabTest, HistoryMovesFollowThePartsExample)
{
    const QVProtectFileWrapperPtr a = childNamed(vaultRoot(), "A");
    open(vaultRoot());
    EXPECT_TRUE(tab->isEnterUSB());
    EXPECT_EQ(tab->currentFolderPath(), "/");
    // The order is back, forward, root, add file, add folder. The top level stands before the
    // vault root, so back is on, and nothing stands after it, so forward is off.
    EXPECT_EQ(main.navigation(), (QList<bool>{true, false, true, true, true}));
    open(a);
    open(childNamed(a, "B"));
    EXPECT_EQ(history(), (QStringList{"<top>", "<vault>", "A", "B"}));
    EXPECT_EQ(tab->currentFolderPath(), "/A/B");

    // Going back changes only the shown folder. B stays in the history after A, which is why
    // forward is on in the check below.
    tab->goBack();
    finishSort();
    EXPECT_EQ(shown(), "A");
    EXPECT_EQ(main.navigation(), (QList<bool>{true, true, true, true, true}));

    // A is shown and B stands after it. Opening C cuts B off before C is added, so forward goes
    // off again.
    open(childNamed(a, "C"));
    EXPECT_EQ(history(), (QStringList{"<top>", "<vault>", "A", "C"}));
    EXPECT_EQ(main.navigation(), (QList<bool>{true, false, true, true, true}));

    // Clamped at both ends: the same folder is shown and sorted again.
    tab->goPrevious();
    finishSort();
    EXPECT_EQ(shown(), "C");
    // C is the fourth of four entries, so three steps reach the top level and the fourth has to be
    // clamped. Each pass still waits for a sort, so even a clamped step reloads the page.
    for (int i = 0; i < 4; ++i) {
        tab->goBack();
        finishSort();
    }
    EXPECT_EQ(shown(), "<top>");
    EXPECT_EQ(main.navigation(), (QList<bool>{false, true, false, false, false}));

    // Going to the root drops all later entries instead of just moving to the first one, so
    // forward has nothing left to show.
    tab->goRoot();
    finishSort();
    EXPECT_EQ(history(), QStringList{"<top>"});
}

TEST_F(ProtectTabTest, EnteringAFolderCutsTheHistoryAfterTheLastOccurrenceOfTheShownNode)
{
    // A node can stand in the history twice (a folder moved below the shown
    // one and opened there): back counts from the first occurrence, entering
    // cuts only after the last.
    auto history = std::make_shared<QVProtectFileWrapperList>();
    auto shownList = std::make_shared<QVProtectFileWrapperList>();
    auto x = QVProtectFileWrapper::create(), y = QVProtectFileWrapper::create(), z = QVProtectFileWrapper::create();
    x->setFileName("x");
    y->setFileName("y");
    z->setFileName("z");
    *history = {tab->rootProtectFileWrapper(), x, y, x, y};
    *shownList = {x};
    // The shown x stands at positions 1 and 3. Entering z keeps everything up to position 3 and
    // puts z in place of the last y. A cut after position 1 would give top, x, z and lose two
    // entries.
    QVProtectHistory(history, shownList).enterFolder(z);
    EXPECT_EQ(names(*history), (QStringList{"<top>", "x", "y", "x", "z"}));
    EXPECT_EQ(shownList->first(), z);
}

TEST_F(ProtectTabTest, FoldersTakenOutOfTheVaultLeaveTheHistory)
{
    const QVProtectFileWrapperPtr a = childNamed(vaultRoot(), "A");
    open(vaultRoot());
    open(a);
    open(childNamed(a, "B"));
    // Two steps back lead from B over A to the vault root. A and B are still ahead in the history,
    // which is the state the deletion has to repair.
    tab->goBack();
    finishSort();
    tab->goBack();
    finishSort();
    ASSERT_EQ(shown(), "<vault>");
    ASSERT_TRUE(main.on(QVMainViewControllerInterface::DockForward));

    // Deleting A takes A and B below it out; forward has nowhere to go.
    bool removed = false;
    // The result has to be there when the call returns, as the next line checks it without
    // waiting. The node leaves the tree separately, hence the wait after it.
    vault.manager.removeProtectedFiles({a}, [&](const QVDiskResultObjct &r) { removed = r.isSuccess(); });
    ASSERT_TRUE(removed);
    ASSERT_TRUE(waitFor([&] { return !vaultRoot()->containsSubFile(a); }));
    // Only A was deleted, but B lies below it and has to go as well. Otherwise forward would open
    // a folder that is no longer in the vault.
    EXPECT_EQ(history(), (QStringList{"<top>", "<vault>"}));
    EXPECT_FALSE(main.on(QVMainViewControllerInterface::DockForward));
    // This is the forward step in spite of its name. With no entry left ahead, it stays on the
    // vault root.
    tab->goPrevious();
    finishSort();
    EXPECT_EQ(shown(), "<vault>");
}

TEST_F(ProtectTabTest, TheShownFolderTakenOutShowsTheNearestFolderBeforeIt)
{
    // A move makes new nodes at its destination and takes the old ones out.
    const QVProtectFileWrapperPtr a = childNamed(vaultRoot(), "A");
    open(vaultRoot());
    open(a);
    open(childNamed(a, "C"));
    // The tree is changed directly on the main thread, so the history and the shown folder are
    // checked at once. C, the folder shown, goes because its ancestor A went.
    vault.manager.vaultTree().removeChild(vaultRoot(), a);
    EXPECT_EQ(history(), (QStringList{"<top>", "<vault>"}));
    EXPECT_EQ(shown(), "<vault>");
    finishSort();
    auto *page = static_cast<QVProtectPage *>(tab->page(tab->currentPageIndex()));
    // The page must have moved along with the controller, or it would still draw the rows of the
    // folder that was taken out.
    EXPECT_EQ(page->model()->displayedWrapper(), vaultRoot());
    EXPECT_EQ(main.navigation(), (QList<bool>{true, false, true, true, true}));

    // Unit cases: duplicates and entries below a removed folder.
    auto history = std::make_shared<QVProtectFileWrapperList>();
    auto shownList = std::make_shared<QVProtectFileWrapperList>();
    // The nodes are linked through their parent only and are not entered in any list of children.
    // Finding y below x therefore has to work by walking up the parents.
    auto make = [](const char *name, const QVProtectFileWrapperPtr &parent) {
        auto node = QVProtectFileWrapper::create();
        node->setIsDirectory(true);
        node->setFileName(name);
        node->setParentWrapper(parent);
        return node;
    };
    const QVProtectFileWrapperPtr top = tab->rootProtectFileWrapper();
    auto x = make("x", top), y = make("y", x), z = make("z", top);
    *history = {top, x, z, y, x, z};
    *shownList = {z};
    QVProtectHistory h(history, shownList);
    // Forgetting x removes both of its entries and also y, whose parent is x. That leaves top, z,
    // z. The shown z is untouched, so the result is false, and the position counts from the first
    // z, which is 1.
    EXPECT_FALSE(h.forget({x}));
    EXPECT_EQ(names(*history), (QStringList{"<top>", "z", "z"}));
    EXPECT_EQ(h.position(), 1);
    // Now the shown node itself goes, at both places. The result is true and the nearest entry
    // before it, the top node, is shown instead.
    EXPECT_TRUE(h.forget({z}));
    EXPECT_EQ(names(*history), QStringList{"<top>"});
    EXPECT_EQ(h.shown(), top);
}

TEST_F(ProtectTabTest, EnteringAFolderSwitchesCopyCutAndRenameOffAndEndsSearchMode)
{
    tab->setIsDisplaySrarchResult(true);
    // Copy and rename are switched on by hand, so finding them off later proves that entering the
    // folder did it.
    main.dock[QVMainViewControllerInterface::DockCopy] = true;
    main.rename = true;
    open(vaultRoot());
    EXPECT_FALSE(tab->isDisplaySrarchResult());
    EXPECT_FALSE(main.on(QVMainViewControllerInterface::DockCopy));
    EXPECT_FALSE(main.on(QVMainViewControllerInterface::DockCut));
    EXPECT_FALSE(main.rename);
    EXPECT_EQ(main.searchResets, 1);

    // Files copied in a file manager switch paste on.
    auto *mime = new QMimeData;
    // Only the clipboard formats matter for the switch; the file named here is never created.
    mime->setUrls({QUrl::fromLocalFile(home.path("x.txt"))});
    mime->setData("x-special/gnome-copied-files", "copy\nfile:///x.txt");
    QGuiApplication::clipboard()->setMimeData(mime);
    open(childNamed(vaultRoot(), "A"));
    EXPECT_TRUE(main.on(QVMainViewControllerInterface::DockPaste));
}

TEST_F(ProtectTabTest, AFolderOpenedFromTheResultsIsWhatThePageShowsNext)
{
    open(vaultRoot());
    const QVProtectFileWrapperPtr a = childNamed(vaultRoot(), "A");
    // The search results hang below a folder node of their own that is not part of the vault tree.
    // Its children are the real vault nodes, so opening one of them leads back into the tree.
    auto search = QVProtectFileWrapper::create();
    search->setIsDirectory(true);
    search->setAllSubFileArray({a, childNamed(vaultRoot(), "top.txt")});
    tab->searchResultWrapperContainer()->append(search);
    tab->setIsDisplaySrarchResult(true);
    // Switching the mode on does not count as showing the results. The test asks for a reload and
    // finishes its sort before it reads the page.
    tab->reloadData();
    finishSort();
    auto *page = static_cast<QVProtectPage *>(tab->page(tab->currentPageIndex()));
    ASSERT_EQ(page->model()->displayedWrapper(), search);

    // A double click on the folder among the results.
    page->openItem(page->model()->nodeAt(0));
    finishSort();
    EXPECT_FALSE(page->isDisplaySrarchResult());
    EXPECT_EQ(page->model()->displayedWrapper(), a);
    // The four rows are B, C, b.txt and a.png, the contents of A. The two search results would
    // have given two rows.
    EXPECT_EQ(page->model()->rowCount(), 4);
}

TEST_F(ProtectTabTest, TheSelectionRuleMapsRowsOntoTheDisplayedNode)
{
    // At the top level the vault root can be highlighted but is never selected.
    tab->selectionReaction({0});
    EXPECT_TRUE(tab->selectedFiles().isEmpty());
    EXPECT_FALSE(main.on(QVMainViewControllerInterface::DockCopy));
    EXPECT_EQ(main.focus, QList<qint64>{1});

    open(vaultRoot());
    open(childNamed(vaultRoot(), "A"));
    const QVProtectFileWrapperList children = tab->currentProtectFileWrapper()->allSubFileArray();
    ASSERT_EQ(names(children), (QStringList{"B", "C", "b.txt", "a.png"}));  // folders, text, picture
    struct Case {
        QList<int> rows;
        QStringList selected;
        bool copyCut, rename, attribute;
    };
    // Copy and cut need at least one item, rename exactly one, and attributes exactly one that is
    // a folder. In the case with rows 1, 4 and 9, the folder has only the rows 0 to 3, so C alone
    // is left and counts as a single selection.
    const Case cases[] = {
        {{2}, {"b.txt"}, true, true, false},
        {{0}, {"B"}, true, true, true},
        {{0, 3}, {"B", "a.png"}, true, false, false},
        // A page that still shows an older, longer list: rows past the end name nothing.
        {{1, 4, 9}, {"C"}, true, true, true},
        {{}, {}, false, false, false},
    };
    for (const Case &c : cases) {
        tab->selectionReaction(c.rows);
        EXPECT_EQ(names(tab->selectedFiles()), c.selected) << c.rows.size();
        EXPECT_EQ(main.on(QVMainViewControllerInterface::DockCopy), c.copyCut);
        EXPECT_EQ(main.on(QVMainViewControllerInterface::DockCut), c.copyCut);
        EXPECT_EQ(main.rename, c.rename) << c.selected.join(',').toStdString();
        EXPECT_EQ(main.attribute, c.attribute) << c.selected.join(',').toStdString();
    }

    // In search mode an empty selection keeps copy and cut on.
    auto search = QVProtectFileWrapper::create();
    search->setIsDirectory(true);
    search->setAllSubFileArray({children.at(3)});
    tab->searchResultWrapperContainer()->append(search);
    tab->setIsDisplaySrarchResult(true);
    // Row 0 is a.png among the results but B in the folder, so the name shows which of the two
    // nodes the rows are mapped onto.
    tab->selectionReaction({0});
    EXPECT_EQ(names(tab->selectedFiles()), QStringList{"a.png"});
    tab->selectionReaction({});
    EXPECT_TRUE(tab->selectedFiles().isEmpty());
    EXPECT_TRUE(main.on(QVMainViewControllerInterface::DockCopy));
    EXPECT_TRUE(main.on(QVMainViewControllerInterface::DockCut));
}

// The controller maps rows onto the new folder at once; the page's rows must
// be the new folder's from then on, not only after the sort's reload.
TEST_F(ProtectTabTest, RightAfterAFolderChangeTheRowsAreTheNewFolderSoASelectionNamesWhatIsSeen)
{
    open(vaultRoot());
    // The view mode never changes in this test, so the same page is in use through both rounds.
    auto *page = static_cast<QVProtectPage *>(tab->page(tab->currentPageIndex()));
    const QVProtectFileWrapperPtr a = childNamed(vaultRoot(), "A");
    // The first round goes from the vault root into A, the second back out of it. The second
    // depends on the first having finished its sort.
    for (const bool back : {false, true}) {
        SCOPED_TRACE(back ? "back" : "entering");
        if (back)
            tab->goBack();
        else
            enterVaultFolder(tab.get(), a);
        // The sort's reload is still 150 ms away; select all meanwhile.
        ASSERT_EQ(page->model()->displayedWrapper(), tab->currentProtectFileWrapper());
        page->selectedAllFile();
        // The page names its rows and the controller maps the reported numbers on its own. Both
        // lists agree only if the two work on the same folder, four items in A and two in the
        // vault root.
        EXPECT_EQ(names(tab->selectedFiles()), names(page->model()->rows()));
        EXPECT_EQ(tab->selectedFiles().size(), back ? 2 : 4);
        // A drop onto row 0 goes into what row 0 shows (a file: the shown folder).
        std::unique_ptr<QMimeData> data(new QMimeData);
        data->setData("protectArea.to.computerArea",
                      QCborValue(QCborArray{QCborMap{{QStringLiteral("path"), home.path("x.txt")},
                                                     {QStringLiteral("isDir"), false}}})
                          .toCbor());
        // Row 0 is a folder in both rounds, B inside A and A inside the vault root, so the drop
        // has to go into that folder.
        const QVProtectFileWrapperPtr seen = page->model()->nodeAt(0);
        EXPECT_EQ(QVProtectPage::dropResult(false, tab->currentProtectFileWrapper(), data.get(), {0, true}).destination,
                  seen->isDirectory() ? seen : tab->currentProtectFileWrapper());
        finishSort();
        // The reload drops the selection and says so.
        EXPECT_TRUE(tab->selectedFiles().isEmpty());
    }
}

TEST_F(ProtectTabTest, SelectAllActsOnTheShownPageOnly)
{
    // The detail list keeps the children of the vault root from its last
    // reload while the list page, shown now, moves into A.
    open(vaultRoot());
    tab->showWithIndex(QVProtectTabViewController::PageList);
    finishSort();
    open(childNamed(vaultRoot(), "A"));

    // If the hidden detail list also answered, its two rows would be reported as 0 and 1 and be
    // mapped onto A. The selection could then end as B and C instead of all four children.
    tab->selectedAllFile();
    EXPECT_EQ(names(tab->selectedFiles()), (QStringList{"B", "C", "b.txt", "a.png"}));
    tab->deselectedAllFile();
    EXPECT_TRUE(tab->selectedFiles().isEmpty());
}

TEST_F(ProtectTabTest, SortingReordersTheShownFolderAndTheSearchNodeAndKeepsWhatArrivedMeanwhile)
{
    open(vaultRoot());
    open(childNamed(vaultRoot(), "A"));
    const QVProtectFileWrapperPtr a = tab->currentProtectFileWrapper();
    auto search = QVProtectFileWrapper::create();
    search->setIsDirectory(true);
    // The results are listed in mixed order, so their sorting can be seen apart from that of the
    // folder.
    search->setAllSubFileArray({childNamed(a, "b.txt"), childNamed(a, "B"), childNamed(a, "a.png")});
    tab->searchResultWrapperContainer()->append(search);
    tab->setIsDisplaySrarchResult(true);

    QSignalSpy reordered(&vault.manager.vaultTree(), &QVVaultTree::childrenReordered);
    tab->sortProtectFileWithType(QVSortNameDescending, QVProtectTabViewController::PageDetailList);
    // A transfer adds a folder while the worker sorts.
    ASSERT_TRUE(waitFor([this] { return clock->pendingCount() > 0; }));
    auto late = QVProtectFileWrapper::create();
    late->setIsDirectory(true);
    late->setFileName("Late");
    // The worker has already sorted a list without this folder, and the new order is not applied
    // yet. The next check shows the old order with the new folder at its end.
    vault.manager.vaultTree().insertChild(a, late);
    EXPECT_EQ(names(a->allSubFileArray()), (QStringList{"B", "C", "b.txt", "a.png", "Late"}));
    clock->advance(QVProtectTabViewController::kSortReloadDelay);

    EXPECT_EQ(tab->sortType(), QVSortNameDescending);
    // Late stays at the end, although a descending sort that knew of it would put it before C.
    // Applying the older result must keep the unknown child and must not drop it.
    EXPECT_EQ(names(a->allSubFileArray()), (QStringList{"C", "B", "b.txt", "a.png", "Late"}));
    EXPECT_EQ(names(search->allSubFileArray()), (QStringList{"B", "b.txt", "a.png"}));
    // One signal belongs to A and the other to the search node, so each of them was reordered
    // exactly once.
    EXPECT_EQ(reordered.count(), 2);
}

TEST_F(ProtectTabTest, ChoosingTheShownViewModeAgainDoesNothing)
{
    QMenu modes;
    QAction *detail = modes.addAction("detail");
    // The actions carry object names, since their visible texts would change with the language.
    detail->setObjectName("detailInfo");
    QAction *list = modes.addAction("list");
    list->setObjectName("list");
    QAction *thumb = modes.addAction("thumb");
    thumb->setObjectName("thumb");

    tab->showProtectFileWithList(list);
    EXPECT_EQ(tab->currentPageIndex(), QVProtectTabViewController::PageList);
    finishSort();
    EXPECT_TRUE(list->isChecked());
    EXPECT_FALSE(detail->isChecked());

    tab->showProtectFileWithList(list);
    // With the sort before finished, a pending timer could only come from the second choice.
    EXPECT_EQ(clock->pendingCount(), 0);  // not shown, not sorted again

    tab->showProtectFileWithThumb(thumb);
    EXPECT_EQ(tab->currentPageIndex(), QVProtectTabViewController::PageThumb);
    EXPECT_TRUE(thumb->isChecked());
    EXPECT_FALSE(list->isChecked());
}

TEST_F(ProtectTabTest, ANewFolderInsertedGetsItsParentSoADeleteTakesItOut)
{
    open(vaultRoot());
    QVProtectFileWrapperPtr made;
    // The empty path stands for the vault root. The new node is handed over in the callback and is
    // not in the tree until the controller inserts it.
    vault.manager.createDirInFolderPath("", "New", [&](const QVDiskResultObjct &r) { made = r.successValue(); });
    ASSERT_TRUE(made);
    tab->insertFileWrappers({made});
    finishSort();
    // The controller has to set the parent as well as the child entry, because the deletion below
    // must find the folder that holds the node.
    EXPECT_EQ(made->parentWrapper(), vaultRoot());
    EXPECT_TRUE(vaultRoot()->containsSubFile(made));

    bool removed = false;
    vault.manager.removeProtectedFiles({made}, [&](const QVDiskResultObjct &r) { removed = r.isSuccess(); });
    ASSERT_TRUE(removed);
    ASSERT_TRUE(waitFor([&] { return !vaultRoot()->containsSubFile(made); }));
}

TEST_F(ProtectTabTest, OpeningAFileDecodesItIntoTheCacheAndHandsItToTheOpener)
{
    open(vaultRoot());
    const QVProtectFileWrapperPtr top = childNamed(vaultRoot(), "top.txt");
    // Decoding runs in the background, so the test waits for the opener to be called and does not
    // expect a result on return.
    tab->openFile(top);
    ASSERT_TRUE(waitFor([this] { return !opened.isEmpty(); }));
    QFile copy(opened.first().toLocalFile());
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    // The opener gets a local copy with the plain contents, not the stored form.
    EXPECT_EQ(copy.readAll(), "top of the vault");
    EXPECT_TRUE(main.reminderShown().isEmpty());

    // A file the store does not hold: nothing opens, the failure is shown.
    auto gone = QVProtectFileWrapper::create();
    gone->setFileName("gone.txt");
    gone->setParentFolderPath("/");
    gone->setFileSize(3);
    tab->openFile(gone);
    ASSERT_TRUE(waitFor([this] { return !main.reminderShown().isEmpty(); }));
    // The text is looked up by the same key the message uses, so the check does not depend on the
    // language in use.
    EXPECT_EQ(main.reminderShown(), QVTool::shareTool().acquireLocallizedStringFromKey("String_101"));
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(ProtectTabTest, AFileNoProgramOpensSaysSo)
{
    openerStarts = false;
    open(vaultRoot());
    tab->openFile(childNamed(vaultRoot(), "top.txt"));
    ASSERT_TRUE(waitFor([this] { return !main.reminderShown().isEmpty(); }));
    // The decoding worked and the opener was asked once. The message is due to its answer alone
    // and differs from the one for a failed decode.
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(main.reminderShown(), QVTool::shareTool().acquireLocallizedStringFromKey("String_190"));
}

// The main view is asked on the main thread (its runner moves on a worker): a
// worker would reach a main view that a lock may be deleting.
TEST_F(ProtectTabTest, ADropOfVaultItemsAsksTheMainViewToMoveThemAndADropWhileSearchingIsRefused)
{
    const QVProtectFileWrapperPtr a = childNamed(vaultRoot(), "A");
    tab->acceptDroppedProtectFiles({childNamed(vaultRoot(), "top.txt")}, a);
    ASSERT_EQ(main.operations.size(), 1);
    EXPECT_EQ(names(main.operations.first().first), QStringList{"top.txt"});
    // The flag for a copy is false, so a drop within the vault asks for a move.
    EXPECT_FALSE(main.operations.first().second);
    EXPECT_EQ(main.operationThreads, QList<QThread *>{QCoreApplication::instance()->thread()});

    tab->acceptDropWhileSearching();
    EXPECT_EQ(main.reminderShown(), QVTool::shareTool().acquireLocallizedStringFromKey("String_100"));
}

TEST_F(ProtectTabTest, ALoadFailureShowsTheSessionsMessageOnTheAreaAndFillsNothing)
{
    // Declared before the controller that uses it, so it also outlives that controller.
    QVDiskFileManager detached;  // never attached to a drive
    std::unique_ptr<QVProtectTabViewController> failing = makeTab(&detached);
    QSignalSpy loaded(failing.get(), &QVProtectTabViewController::treeLoaded);
    failing->loadViewIfNeeded();
    ASSERT_TRUE(loaded.wait(5000));
    // The signal is sent after a failure too, with false, so a listener never waits in vain.
    EXPECT_FALSE(loaded.first().first().toBool());
    EXPECT_TRUE(failing->historyShowWrappers()->isEmpty());
    EXPECT_EQ(failing->currentProtectFileWrapper(), nullptr);
    // The message is presented on the failing controller itself and not on the main view, so it is
    // read from there.
    const QList<QVViewController *> shown = failing->presentedViewControllers();
    ASSERT_EQ(shown.size(), 1);
    auto *reminder = qobject_cast<QVReminderView *>(shown.first());
    ASSERT_NE(reminder, nullptr);
    EXPECT_EQ(reminder->privateType(), QVReminderView::Failure);
    EXPECT_EQ(reminder->privateTitle(), QVDiskResultObjct::tipsFromErrorEareCode("5+1", "1"));
}

} // namespace
