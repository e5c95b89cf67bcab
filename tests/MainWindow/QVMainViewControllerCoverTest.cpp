// Nothing starts under what lies over the main view. Each thing that can lie
// over it (a question, an input, the format's progress, a transfer's progress,
// the conflict prompt, the restore wizard, the change-password window, the
// busy cover of a lock) against every menu item and every shortcut, in a real
// window with the program's menu bar: none starts a command, the thing's own
// buttons and keys still work, and afterwards the items are as before.
#include "QVChangePWViewController.h"
#include "QVClock.h"
#include "QVComputerFileController.h"
#include "QVDiskResultObjct.h"
#include "QVHoverButton.h"
#include "QVHoverImgBtn.h"
#include "QVMainMenu.h"
#include "QVMainViewController.h"
#include "QVProgressAlertView.h"
#include "QVProtectTabViewController.h"
#include "QVReminderView.h"
#include "QVRsumeDataView.h"
#include "QVScreensScenes.h"
#include "QVSecureTextField.h"
#include "QVSingleInputAlertView.h"
#include "QVTransferRunner.h"
#include "QVTransmissionErrorView.h"
#include "QVTwoBtnReminderView.h"
#include "QVWindowController.h"
#include "MainViewTestSupport.h"
#include "presented.h"
#include "qstring_print.h"
#include "temporary_home.h"
#include "trial_vault.h"
#include "wait_for.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QTest>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <mutex>

namespace {

using Kind = QVTransferRunner::Kind;

// A session that starts nothing: it keeps the last run's callbacks and
// records the answers and cancels it gets.
class HeldSession : public QVTransferRunner::Session
{
public:
    // Guards the three fields below. It is mutable so that the const readers started() and
    // recorded() can lock it too.
    mutable std::mutex mutex;
    // Empty until setNameProgressBlock() fills it. The session never calls it by itself: the
    // transfer's progress row calls it by hand to bring the dialog up.
    NameProgress progress;
    // Kept and not called, so a run stays open until a test ends it by calling this. Nothing
    // clears it afterwards.
    Complate completion;
    // One entry for each call in order of arrival, with the answer's number in the text, such as
    // "encode" and then "exist 2". The checks look at the last entry, so the order matters.
    QStringList calls;

    // True once one of the three start methods has stored its callback. It stays true after a
    // cancel, so it tells that a run began, not that one is still going.
    bool started() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return bool(completion);
    }
    QStringList recorded() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return calls;
    }
    // Takes the mutex itself, and a std::mutex must not be locked twice by one thread. A method
    // that also stores a callback therefore records first and locks afterwards.
    void record(const QString &call)
    {
        std::lock_guard<std::mutex> lock(mutex);
        calls.append(call);
    }

    // The kind is ignored: the block set last replaces the one before it, whatever kind of run it
    // was meant for.
    void setNameProgressBlock(Kind, NameProgress block) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        progress = std::move(block);
    }
    void setOperateDiskProgressBlock(NodeProgress) override {}
    void startDecoder(const QVProtectFileWrapperList &, const QVFileWrapperPtr &, Complate c) override
    {
        // Recorded before the callback is stored, so whoever sees started() turn true also finds
        // the call in the list.
        record(QStringLiteral("decode"));
        std::lock_guard<std::mutex> lock(mutex);
        completion = std::move(c);
    }
    void startEncoder(const QVFileWrapperList &, const QVProtectFileWrapperPtr &, Complate c) override
    {
        record(QStringLiteral("encode"));
        std::lock_guard<std::mutex> lock(mutex);
        completion = std::move(c);
    }
    void operateDiskFile(const QVProtectFileWrapperList &, const QVProtectFileWrapperPtr &, bool, Complate c) override
    {
        record(QStringLiteral("operate"));
        std::lock_guard<std::mutex> lock(mutex);
        completion = std::move(c);
    }
    void continueWithIsExistType(Kind, quint64 type) override { record(QStringLiteral("exist %1").arg(type)); }
    void continueWithIsErrorType(Kind, quint64 type) override { record(QStringLiteral("error %1").arg(type)); }
    void continueOperateDiskFileWithIsToSelfType(quint64 type) override
    {
        record(QStringLiteral("toSelf %1").arg(type));
    }
    // Only noted. The completion is not called, so what the view does after a cancel is its own
    // doing and not an answer from the run.
    void cancel(Kind) override { record(QStringLiteral("cancel")); }
    void seperateProtectFolderWrapper(const QVProtectFileWrapperPtr &, QVProtectFileWrapperList &,
                                      QVProtectFileWrapperList &) override
    {
    }
};

// The program as a person meets it: the main window with the menu bar, the
// sign-in page in it, the main view over that page, a vault folder open and
// a file selected in it. (The vault clipboard stays empty: a paste into a
// dialog's field would ask our own export for its files.)
struct Scene {
    // Members are built in this order and destroyed in reverse, after the destructor's body has
    // run. The home and the vault therefore outlast the window and the session.
    TemporaryHome home;
    ProgramMenu menu;
    TrialVault vault;
    // Held by pointer so that the destructor can end the manual clock before it deletes the view.
    std::unique_ptr<QVManualClock> clock = std::make_unique<QVManualClock>();
    // Shared with the view. The test keeps its own hold on it to call the stored callbacks and to
    // read the recorded calls.
    std::shared_ptr<HeldSession> session = std::make_shared<HeldSession>();
    QMainWindow window;
    QVBaseViewController *signIn = new QVBaseViewController;
    // Turns null when a lock deletes the view. Code that may run after a lock has to check it
    // first, as onState() and trace() do.
    QPointer<QVMainViewController> view = new QVMainViewController;
    // The target for the three items that do not belong to the main view.
    QObject delegate;
    // Counts what the items of others started (quit, about, update).
    int othersStarted = 0;
    // Counts runs of the dismiss block. A lock must bring it to exactly 1, even when its button is
    // clicked twice.
    int dismissed = 0;
    int quits = 0;
    // A constructor cannot use the fatal ASSERT macros, so the reason for a failed setup is kept
    // here. The test must find it empty before it uses the scene.
    QString failure;

    Scene()
    {
        if (!vault.isReady() || !vault.mkdir("/A") || !vault.putFile("/A/bee.txt", "bee")) {
            failure = vault.failure();
            return;
        }
        // These three act for the scene and not for the view, so they stay on after a lock has
        // taken the view away. The last part of the test expects exactly them.
        for (const char *id : {"exist", "about", "updata"})
            QVMainMenu::setItemAction(menu.find(QString::fromLatin1(id)), &delegate, [this] { ++othersStarted; });
        // The menus' actions have to be in this window's menu bar, or their shortcuts would not
        // reach them from here.
        window.menuBar()->addActions(menu.root->actions());
        // The window owns its central widget from here on and deletes it, which is why the
        // destructor does not.
        window.setCentralWidget(signIn);
        window.resize(1200, 800);
        view->setTransferSession(session);
        view->setDismissBlock([this] { ++dismissed; });
        view->setTerminateBlock([this] { ++quits; });
        view->setMainMenus(menu.list());
        view->setDiskFileManager(&vault.manager);
        // The spy has to exist before the view is presented, since a treeLoaded sent during the
        // presentation would otherwise go uncounted.
        QSignalSpy loaded(view->protectTabVC(), &QVProtectTabViewController::treeLoaded);
        signIn->presentViewController(view, nullptr);
        window.show();
        window.activateWindow();
        // Qt delivers shortcuts to the active window. Without this wait a shortcut that does
        // nothing would prove nothing.
        if (!QTest::qWaitForWindowActive(&window)) {
            failure = QStringLiteral("the window is not active");
            return;
        }
        // The tree has to be loaded before its root folder can be entered. The sort reload hangs
        // on the manual clock, so it has to be run by hand here and after each change of folder.
        if (!waitFor([&loaded] { return loaded.count() > 0; }) || !runSortReload(*clock)) {
            failure = QStringLiteral("the vault tree");
            return;
        }
        QVProtectTabViewController *tab = view->protectTabVC();
        const QVProtectFileWrapperPtr root = vaultRootFolder(tab);
        enterVaultFolder(tab, root);
        runSortReload(*clock);
        for (const auto &folder : root->allSubFileArray())
            if (folder->fileName() == QLatin1String("A")) {
                enterVaultFolder(tab, folder);
                runSortReload(*clock);
                // Index 0 is bee.txt, the only file put into /A. With it selected, commands that
                // need a selection, such as delete, are on.
                tab->selectionReaction({0});
            }
        if (tab->selectedFiles().size() != 1)
            failure = QStringLiteral("no file selected");
    }
    ~Scene()
    {
        // Background work ends first, while the view and the vault that it may use still exist.
        QThreadPool::globalInstance()->waitForDone();
        clock.reset();
        delete view.data();
        // The clipboard belongs to the whole application, so what is left in it would show in the
        // next scene.
        QGuiApplication::clipboard()->clear();
    }

    QList<QAction *> items() const
    {
        QList<QAction *> out;
        for (QMenu *top : menu.list())
            for (QAction *item : top->actions()) {
                // An item that opens a submenu is replaced by the submenu's own entries, since
                // those are what a person can start. This goes one level deep.
                if (QMenu *sub = item->menu())
                    out.append(sub->actions());
                else if (!item->isSeparator())
                    out.append(item);
            }
        return out;
    }

    // Which items, copies, dock buttons and the lock button are on.
    QStringList onState() const
    {
        // Filled in a fixed order (items, copies, dock buttons, lock button), so two results can
        // be compared as whole lists.
        QStringList on;
        for (QAction *item : items())
            if (item->isEnabled())
                on.append(item->objectName());
        // After a lock the view is gone, and the state of the menu items is all there is to
        // report.
        if (!view)
            return on;
        // The prefix keeps a copy in the tab's own menu apart from the menu item of the same name,
        // so a difference shows which of the two changed.
        for (QAction *copy : view->protectTabMenu()->actions())
            if (copy->isEnabled())
                on.append(QStringLiteral("copy:") + copy->objectName());
        for (qint64 i = 0; i < QVMainViewController::kDockCount; ++i)
            if (view->dockButton(i)->isEnable())
                on.append(QStringLiteral("dock:%1").arg(i));
        if (view->lockBtn()->isEnable())
            on.append(QStringLiteral("lockBtn"));
        return on;
    }

    // Everything a started command leaves behind: a new dialog or window,
    // the busy cover, another page or selection, the clipboard, a run, a lock.
    QStringList trace() const
    {
        QStringList t;
        // Writes class names only, one line for each presented controller. A second dialog of the
        // same class still changes the trace, because it adds a line.
        const auto list = [&t](const char *what, const QVViewController *vc) {
            if (!vc)
                return;
            for (const QVViewController *p : vc->presentedViewControllers())
                t.append(QStringLiteral("%1 %2").arg(QLatin1String(what), QLatin1String(p->metaObject()->className())));
        };
        list("signIn", signIn);
        list("view", view);
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->isVisible())
                t.append(QStringLiteral("window ") + QLatin1String(top->metaObject()->className()));
        // Qt promises no order for topLevelWidgets(), so these lines are sorted to keep two traces
        // comparable. The lines added below already come in a fixed order.
        t.sort();
        if (view) {
            t.append(QStringLiteral("busy %1").arg(view->isActivityIndicatorShown()));
            t.append(QStringLiteral("page %1").arg(view->protectTabVC()->currentPageIndex()));
            t.append(QStringLiteral("selected %1").arg(view->protectTabVC()->selectedFiles().size()));
            t.append(QStringLiteral("folder ") + view->protectTabVC()->currentFolderPath());
            // A lock clears the tab's mainVC as soon as it begins, well before the log-out. This
            // line therefore catches a lock that is still waiting out its delay.
            t.append(QStringLiteral("locking %1").arg(view->protectTabVC()->mainVC() == nullptr));
        }
        const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
        t.append(QStringLiteral("clipboard ") + (mime ? mime->formats().join(QLatin1Char(',')) : QString()));
        t.append(QStringLiteral("session ") + session->recorded().join(QLatin1Char(',')));
        t.append(QStringLiteral("others %1 quits %2 dismissed %3").arg(othersStarted).arg(quits).arg(dismissed));
        t.append(QStringLiteral("signed in %1").arg(vault.manager.isLogin()));
        return t;
    }

    // Every item triggered and every shortcut pressed, as a person would
    // press it in the main window.
    void tryEverything()
    {
        for (QAction *item : items())
            item->trigger();
        // The change-password form lies in a window of its own and may be the active one. The
        // shortcuts are to be tried in the main window, so that is brought forward first.
        if (QWidget *top = QApplication::activeWindow(); top != &window) {
            window.activateWindow();
            [[maybe_unused]] bool active = QTest::qWaitForWindowActive(&window);
        }
        for (QAction *item : items())
            if (!item->shortcut().isEmpty()) {
                // Looked up anew for each shortcut, because a key may move the focus. A focused
                // field in this window gets the key first, as with a real press; without one the
                // window gets it.
                QWidget *focus = QApplication::focusWidget();
                QTest::keySequence(focus && focus->window() == &window ? focus : &window, item->shortcut());
            }
        // The first pass over the events lets queued starts run, the wait lets their background
        // work end, and the second pass delivers what that work posted back. Only then can the
        // trace show everything that was started.
        QCoreApplication::processEvents();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
};

// One row of the table below. ownControls runs only after present has returned true, so it may use
// the presented dialog without a null check.
struct Cover {
    const char *name;
    // Lays the thing over the view; false when it did not come.
    std::function<bool(Scene &)> present;
    // Uses its own buttons or keys and checks what they did.
    std::function<void(Scene &)> ownControls;
    // Whether the view is still there afterwards (not after a lock).
    bool viewStays = true;
};

// Writes a file of 1024 bytes and encodes it into the open vault folder. It returns true only once
// the session holds the completion, so callers may then call it.
bool startEncode(Scene &s)
{
    QFile file(s.home.path(QStringLiteral("big.bin")));
    if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(1024, 'x')) != 1024)
        return false;
    // Closing writes out the buffered bytes, so the file has its full size before the view is
    // given its path.
    file.close();
    s.view->encodeSelectedComputerFiles({QVFileWrapper::initWithURL(QUrl::fromLocalFile(file.fileName()))},
                                        s.view->protectTabVC()->currentProtectFileWrapper());
    return waitFor([&s] { return s.session->started(); });
}

// A failed encode that carries the name already taken. Ending the held run with it is what makes
// the view show the conflict prompt.
QVDiskResultObjct existStop()
{
    QVDiskResultObjct r(-1, QVErrorEare::Encode, QStringLiteral("5"));
    r.setExistFileName(QStringLiteral("big.bin"));
    return r;
}

// Each row gets a scene of its own, so the rows do not depend on their order: a vault formatted or
// locked in one is not seen by the next.
const Cover kCovers[] = {
    {"the delete question",
     [](Scene &s) {
         s.view->deleteSelectedFiles(nullptr);
         return presented<QVTwoBtnReminderView>(s.view) != nullptr;
     },
     [](Scene &s) {
         presented<QVTwoBtnReminderView>(s.view)->cancelAction();
         EXPECT_EQ(presented<QVTwoBtnReminderView>(s.view), nullptr);
         EXPECT_EQ(s.view->protectTabVC()->selectedFiles().size(), 1) << "nothing deleted";
     }},
    {"the new-folder input",
     [](Scene &s) {
         s.view->createDir(nullptr);
         auto *input = presented<QVSingleInputAlertView>(s.view);
         // With the focus in the field, the shortcuts tried later go to a text field first, as
         // they would for a person who is typing a name.
         if (input)
             input->inputLable()->setFocus();
         return input != nullptr;
     },
     [](Scene &s) {
         // Select all and Delete are the field's, not the menu's.
         QLineEdit *field = presented<QVSingleInputAlertView>(s.view)->inputLable();
         // Cleared so that a suggested name cannot matter. If the menu took Select All, the cursor
         // would stay behind "abc", Delete would remove nothing, and the field would end as "abcN"
         // and not "N".
         field->clear();
         QTest::keyClicks(field, QStringLiteral("abc"));
         QTest::keySequence(field, QKeySequence::SelectAll);
         QTest::keyClick(field, Qt::Key_Delete);
         QTest::keyClicks(field, QStringLiteral("N"));
         EXPECT_EQ(field->text(), QStringLiteral("N"));
         presented<QVSingleInputAlertView>(s.view)->cancelAction();
         EXPECT_EQ(presented<QVSingleInputAlertView>(s.view), nullptr);
     }},
    {"the format's progress",
     [](Scene &s) {
         s.view->formatVault(nullptr);
         auto *question = presented<QVTwoBtnReminderView>(s.view);
         if (!question)
             return false;
         // The progress moves with the manual clock, which nobody advances while the commands are
         // tried. The dialog therefore stays up for as long as the test needs it.
         question->sureAction();
         return presented<QVProgressAlertView>(s.view) != nullptr;
     },
     [](Scene &s) {
         // No buttons of its own: it runs out, the format runs, its result's OK quits.
         for (int i = 0; i < 60 && presented<QVProgressAlertView>(s.view); ++i)
             s.clock->advance(0.01);
         // The loop above allows 60 ticks, and the progress takes 49 at most. The result comes
         // some time after the progress has gone, so it is waited for.
         QVReminderView *reminder = nullptr;
         ASSERT_TRUE(waitFor([&] { return (reminder = presented<QVReminderView>(s.view)) != nullptr; }));
         EXPECT_TRUE(s.view->isCovered()) << "the result is a dialog too";
         reminder->sureAction();
         EXPECT_EQ(s.quits, 1);
     }},
    {"a transfer's progress",
     [](Scene &s) {
         if (!startEncode(s))
             return false;
         // Called by hand, since the held session reports nothing by itself.
         s.session->progress(1000, 10, QStringLiteral("big.bin"));
         return waitFor([&s] { return presented<QVProgressAlertView>(s.view) != nullptr; });
     },
     [](Scene &s) {
         presented<QVProgressAlertView>(s.view)->cancelAction();
         // The dialog must pass the cancel on to the session as the last call, and it must close
         // although the run never reports its end.
         EXPECT_TRUE(s.session->recorded().endsWith(QStringLiteral("cancel")));
         EXPECT_EQ(presented<QVProgressAlertView>(s.view), nullptr);
     }},
    {"the conflict prompt",
     [](Scene &s) {
         if (!startEncode(s))
             return false;
         // Ends the held run with the name conflict, in the place of a real encode.
         s.session->completion(existStop());
         return waitFor([&s] { return presented<QVTransmissionErrorView>(s.view) != nullptr; });
     },
     [](Scene &s) {
         auto *prompt = presented<QVTransmissionErrorView>(s.view);
         prompt->cancelAction(prompt->cancelBtn());
         // The prompt's cancel button means skip here, and the session receives it as the answer 2
         // to an existing name. A plain "cancel" in the list would fail this check.
         EXPECT_TRUE(waitFor([&s] { return s.session->recorded().endsWith(QStringLiteral("exist 2")); }))
             << "skip sent";
     }},
    {"the restore wizard",
     [](Scene &s) {
         s.view->restoreData(nullptr);
         return presented<QVRsumeDataView>(s.view) != nullptr;
     },
     [](Scene &s) {
         presented<QVRsumeDataView>(s.view)->pageOneCancelAction();
         EXPECT_EQ(presented<QVRsumeDataView>(s.view), nullptr);
     }},
    {"the change-password window",
     [](Scene &s) {
         registerScreensScenes();
         s.view->changePassword(nullptr);
         // The form is not presented on the view but has its own window, so the check is whether
         // the view counts as covered. The row's controls find the form among the top-level
         // windows.
         return s.view->isCovered();
     },
     [](Scene &s) {
         QVChangePWViewController *form = nullptr;
         for (QWidget *top : QApplication::topLevelWidgets())
             if (auto *w = qobject_cast<QVWindowController *>(top); w && w->isVisible())
                 if (auto *f = qobject_cast<QVChangePWViewController *>(w->contentViewController()))
                     form = f;
         ASSERT_NE(form, nullptr);
         // Trying the shortcuts made the main window active, so the form's window has to be
         // brought back before keys are typed into it.
         form->window()->activateWindow();
         [[maybe_unused]] bool active = QTest::qWaitForWindowActive(form->window());
         QTest::keyClicks(form->currentPWTextField(), QStringLiteral("secret12"));
         EXPECT_EQ(form->currentPWTextField()->text(), QStringLiteral("secret12"));
         form->cancelAction();
         EXPECT_TRUE(waitFor([&s] { return !s.view->isCovered(); }));
     }},
    {"the busy cover of a lock",
     [](Scene &s) {
         // The button, as a click sends it.
         QTest::mouseClick(s.view->lockBtn(), Qt::LeftButton);
         // The lock waits 0.25 s before it logs out. At 0.1 s it has begun and shows its busy
         // cover, but the view and the login are still there.
         s.clock->advance(0.1);
         return s.view->isActivityIndicatorShown();
     },
     [](Scene &s) {
         // A second click on the button does nothing either.
         QTest::mouseClick(s.view->lockBtn(), Qt::LeftButton);
         // 0.1 and 0.25 make 0.35 s since the first click, which is past the lock's delay.
         s.clock->advance(0.25);
         ASSERT_TRUE(waitFor([&s] { return s.dismissed > 0 && !s.vault.manager.isLogin(); }));
         QThreadPool::globalInstance()->waitForDone();
         // Another second, so that a lock started by the second click would come due as well and
         // raise the count to 2.
         s.clock->advance(1);
         QCoreApplication::processEvents();
         EXPECT_EQ(s.dismissed, 1) << "one log-out, one dismiss";
     },
     false},
};

// For each row: note the state, show that a shortcut works uncovered, lay the cover, try
// everything, use the cover's own controls, and compare the state again.
TEST(MainViewCover, NothingStartsUnderWhatLiesOverTheViewAndItsOwnControlsStillWork)
{
    for (const Cover &cover : kCovers) {
        SCOPED_TRACE(cover.name);
        Scene s;
        ASSERT_TRUE(s.failure.isEmpty()) << qPrintable(s.failure);
        const QStringList before = s.onState();
        // The lists have to be filled here. Otherwise an empty list under the cover would pass in
        // a scene that had nothing on to begin with.
        ASSERT_TRUE(before.contains(QStringLiteral("delete")) && before.contains(QStringLiteral("lock")))
            << "the scene offers commands: " << qPrintable(before.join(QLatin1Char(' ')));
        // The shortcuts do reach the menu in this window while nothing covers it.
        QTest::keySequence(&s.window, s.menu.find(QStringLiteral("delete"))->shortcut());
        auto *question = presented<QVTwoBtnReminderView>(s.view);
        ASSERT_NE(question, nullptr) << "a shortcut reaches the menu";
        question->cancelAction();
        // Cancelling the question has to bring the items back exactly, or the comparison at the
        // end would start from a wrong state.
        ASSERT_EQ(s.onState(), before);

        ASSERT_TRUE(cover.present(s));
        EXPECT_TRUE(s.view->isCovered());
        const QStringList whileCovered = s.onState();
        EXPECT_TRUE(whileCovered.isEmpty()) << qPrintable(whileCovered.join(QLatin1Char(' ')));
        // Taken after the cover is up, so the cover's own dialog and session calls are part of it
        // and only later changes make a difference.
        const QString trace = s.trace().join(QLatin1Char('\n'));
        s.tryEverything();
        EXPECT_EQ(s.trace().join(QLatin1Char('\n')), trace) << "a command started";

        cover.ownControls(s);
        if (cover.viewStays) {
            EXPECT_TRUE(waitFor([&s] { return !s.view->isCovered(); }));
            EXPECT_EQ(s.onState().join(QLatin1Char(' ')), before.join(QLatin1Char(' ')))
                << "the items are back as before";
        } else {
            // The view is deleted some time after the dismiss block has run, so this waits for the
            // pointer to turn null.
            EXPECT_TRUE(waitFor([&s] { return s.view.isNull(); }));
            const QStringList after = s.onState();
            EXPECT_EQ(after, (QStringList{"exist", "updata", "about"})) << qPrintable(after.join(QLatin1Char(' ')));
        }
    }
}

} // namespace
