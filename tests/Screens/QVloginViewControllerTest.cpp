/*
 * Runs the sign-in page in a real, active window and checks its keys, attempts, password hint,
 * language list and the drive check after a lock. The fixture hands a main window to the delegate
 * and takes the page from it; a test that needs a vault makes one in a temporary folder and
 * attaches it to the shared manager. Delays pass on a clock the tests advance by hand, while
 * reminders and answers may still need the event loop, so a test advances first and then waits.
 * Session, language and volumes are shared, so tests that loop or change them put them back before
 * going on.
 */
#include "ShellTestSupport.h"

#include "QVChoseLanguageView.h"
#include "QVHoverButton.h"
#include "QVInputPasswordView.h"
#include "QVMainMenu.h"
#include "QVRegistViewController.h"
#include "QVSecureTextField.h"

#include <QClipboard>
#include <QMenu>
#include <QPointer>
#include <QTest>

using namespace shell_test;

namespace {

// The delegate is given the window, so the test keeps a QPointer to it, which turns null if the
// window is deleted. The page is a plain pointer taken from that window and is good only as long
// as the window exists.
struct SignIn : ScreensTest {
    QTemporaryDir drive;
    QPointer<QVWindowController> window;
    QVloginViewController *page = nullptr;

    void SetUp() override
    {
        ScreensTest::SetUp();
        // A static setting that outlives the test, so TearDown() sets it back to 100.
        QVHoverButton::setActionDelayMs(0);
        delegate.setMainVindow(QVSceneRegistry::instantiate<QVWindowController>(QStringLiteral("QVMainWindowController")));
        window = delegate.mainVindow();
        // A fatal failure in SetUp() keeps the test body from running, so the tests can use window
        // and page without checking them.
        ASSERT_NE(window, nullptr);
        window->makeKeyAndOrderFront();
        // Qt reports a focus widget only while a window of the application is active, and
        // pressKey() relies on it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        page = pageOf<QVloginViewController>(window);
        ASSERT_NE(page, nullptr);
    }
    void TearDown() override
    {
        QVHoverButton::setActionDelayMs(100);
        ScreensTest::TearDown();
    }

    QVSecureTextField *field() const { return page->inputView()->secureTextField(); }
    // A drive with a vault, attached, as the start-up route leaves it.
    void attachVault(const QString &hint = QString())
    {
        makeVault(drive.path(), QStringLiteral("right123"), hint);
        ASSERT_TRUE(attach(drive.path()));
    }
    // Types where the focus is, as a user would, and falls back to the password field when nothing
    // has the focus.
    void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : field(), key, modifiers);
    }
    // Returns null both when nothing is presented and when the first thing presented is something
    // else, such as a reminder, because the cast then fails. Tests can therefore use it as the
    // condition of a wait.
    StubMainView *mainView() const
    {
        const QList<QVViewController *> shown = page->presentedViewControllers();
        return shown.isEmpty() ? nullptr : dynamic_cast<StubMainView *>(shown.first());
    }
};

} // namespace

TEST_F(SignIn, ABurstOfReturnKeysMakesOneAttempt)
{
    field()->setFocus();
    for (int i = 0; i < 3; ++i)
        pressKey(Qt::Key_Return);
    EXPECT_TRUE(page->isAttempting());
    // One pending timer after three keys: the second and third Return found an attempt under way
    // and scheduled nothing.
    EXPECT_EQ(clock.pendingCount(), 1);
    // The attempt ends with the manager's message; then Return tries again.
    ASSERT_TRUE(advanceUntil(0.75, [&] { return !reminders(page).isEmpty(); }));
    EXPECT_FALSE(page->isAttempting());
    // Not while the failure reminder is up.
    pressKey(Qt::Key_Return);
    EXPECT_FALSE(page->isAttempting());
}

TEST_F(SignIn, ReturnIsIgnoredInOtherWindowsWhileSignedInAndForTheKeypadEnter)
{
    field()->setFocus();
    // The keypad's Enter is a key code of its own, apart from Return, and must not start an
    // attempt even with the field focused.
    pressKey(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_FALSE(page->isAttempting());

    // Sets the flag directly, without a login, so that the flag alone is what stops the key.
    page->setIsLogin(true);
    pressKey(Qt::Key_Return);
    EXPECT_FALSE(page->isAttempting());
    page->setIsLogin(false);

    QVWindowController other(new QLineEdit);
    other.makeKeyAndOrderFront();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    QTest::keyClick(other.contentViewController(), Qt::Key_Return);
    EXPECT_FALSE(page->isAttempting());
    // Covers all the presses above: none of them left a delayed attempt waiting on the clock.
    EXPECT_EQ(clock.pendingCount(), 0);
}

TEST_F(SignIn, AWrongPasswordKeepsTheTextAndShowsTheManagersMessage)
{
    attachVault();
    QString expected;
    // Asks the manager directly for its message, so the test does not fix the wording. The text is
    // used right after the call, so the callback must have run by then.
    manager().loginWithPassword(QStringLiteral("wrong123"),
                                [&](const QVDiskResultObjct &r) { expected = r.errorDic().value(DiskErrorTipsKey).toString(); });
    ASSERT_FALSE(expected.isEmpty());

    for (int attempt = 0; attempt < 2; ++attempt) {
        // The second round types nothing. The field still holds the text of the first failure, and
        // typing again would make it "wrong123wrong123".
        QTest::keyClicks(field(), attempt == 0 ? QStringLiteral("wrong123") : QString());
        page->sureAction();
        // 0.7 s is just short of the wait; the 0.05 s below completes the 0.75 s. Events are
        // processed in between so that a reminder shown too early would be seen.
        clock.advance(0.7);
        QCoreApplication::processEvents();
        EXPECT_TRUE(reminders(page).isEmpty()) << "every attempt waits 0.75 s";
        ASSERT_TRUE(advanceUntil(0.05, [&] { return !reminders(page).isEmpty(); }));
        QVReminderView *failure = reminders(page).first();
        EXPECT_EQ(failure->privateType(), QVReminderView::Failure);
        EXPECT_EQ(failure->privateTitle(), expected);
        EXPECT_EQ(field()->text(), QStringLiteral("wrong123"));
        failure->sureAction();
        // The reminder has to be gone before the next round, since no new attempt starts while it
        // is up.
        ASSERT_TRUE(waitFor([&] { return page->presentedViewControllers().isEmpty(); }));
    }
}

TEST_F(SignIn, SuccessPresentsTheMainViewAndLockBringsTheControlsBack)
{
    attachVault();
    QTest::keyClicks(field(), QStringLiteral("right123"));
    page->sureAction();
    ASSERT_TRUE(advanceUntil(0.75, [&] { return mainView() != nullptr; }));
    EXPECT_TRUE(page->isLogin());
    EXPECT_TRUE(field()->text().isEmpty());
    for (QWidget *control : {static_cast<QWidget *>(page->choseLanguageView()), static_cast<QWidget *>(page->sureBtn()),
                             static_cast<QWidget *>(page->forgetBtn()), static_cast<QWidget *>(page->inputView())})
        EXPECT_FALSE(control->isVisible());
    // Fatal, because the test calls this block further down and an empty function would throw.
    ASSERT_TRUE(mainView()->dismissBlock);

    // Lock: the session ends, the main view runs the callback, then goes.
    addVolume(QStringLiteral("sdz1"), drive.path());
    // Volume and program path are set before the lock, since the drive check that follows it looks
    // for the vault there.
    runFrom(drive.path());
    logOut();
    // Kept in a variable because mainView() can no longer find it once it is dismissed. The block
    // runs while the view is still presented, and the dismissal comes second.
    StubMainView *shown = mainView();
    shown->dismissBlock();
    page->dismissViewController(shown);
    EXPECT_FALSE(page->isLogin());
    EXPECT_TRUE(page->sureBtn()->isVisible() && page->inputView()->isVisible());
    // The drive check follows a second later; the vault is there, so the page just waits.
    // Until it has answered the vault is detached, so no attempt starts.
    EXPECT_FALSE(manager().mountSucess());
    page->sureAction();
    EXPECT_FALSE(page->isAttempting());
    // Waits for both: the vault attached again and the check finished. Before that an attempt is
    // refused, as the lines above show.
    ASSERT_TRUE(advanceUntil(1.0, [&] { return manager().mountSucess() && !page->isCheckingDisk(); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(reminders(page).isEmpty());
    EXPECT_TRUE(window->isVisible());
    // The password has to be typed anew because the successful login emptied the field.
    QTest::keyClicks(field(), QStringLiteral("right123"));
    page->sureAction();
    EXPECT_TRUE(page->isAttempting());
    ASSERT_TRUE(advanceUntil(0.75, [&] { return mainView() != nullptr; }));
}

TEST_F(SignIn, FortyPastedCharactersLeaveThirtyTwo)
{
    // Ten digits, 26 small letters and four capitals make 40. The first 32 are the digits and the
    // letters a to v, so the paste is cut at the end and not refused as a whole.
    const QString forty = QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyzABCD");
    QGuiApplication::clipboard()->setText(forty);
    field()->paste();
    EXPECT_EQ(field()->text(), forty.left(32));
}

TEST_F(SignIn, TheHintOrString167)
{
    const struct {
        const char *hint;
        QString shown;
    } cases[] = {{"my cat", QStringLiteral("my cat")}, {"", text("String_167")}};
    for (const auto &c : cases) {
        // Each case has a folder of its own, deleted at the end of the pass. The logout comes
        // before that, so the session ends while its files still exist.
        QTemporaryDir fresh;
        makeVault(fresh.path(), QStringLiteral("right123"), QString::fromUtf8(c.hint));
        ASSERT_TRUE(attach(fresh.path()));
        page->forgetAction();
        ASSERT_TRUE(waitFor([&] { return !reminders(page).isEmpty(); })) << c.hint;
        EXPECT_EQ(reminders(page).first()->privateTitle(), c.shown);
        EXPECT_EQ(reminders(page).first()->privateType(), QVReminderView::PlainText);
        reminders(page).first()->sureAction();
        ASSERT_TRUE(waitFor([&] { return page->presentedViewControllers().isEmpty(); }));
        logOut();
    }
}

TEST_F(SignIn, ChoosingALanguageRetitlesThePageAndTheMenusAtOnce)
{
    delegate.reSetPageLanguage();
    QVChoseLanguageView *list = page->choseLanguageView();
    // The current language in the box, the other one in the list.
    EXPECT_EQ(list->currentSelectedObj(), QVariant(QStringLiteral("English")));
    EXPECT_EQ(list->sourceArr(), QVariantList{QStringLiteral("简体中文版")});
    EXPECT_EQ(page->sureBtn()->title(), text("String_1"));
    // Kept because text() follows the current language. Comparing the menu with text() alone would
    // also pass if the lookup still returned English.
    const QString englishFile = text("String_5");

    list->clickedAction();
    list->chooseRow(0);  // the one item in the list: the other language
    EXPECT_EQ(QVTool::shareTool().languageName(), QStringLiteral("zh-Hans"));
    EXPECT_EQ(page->sureBtn()->title(), text("String_1"));
    EXPECT_EQ(page->forgetBtn()->title(), text("String_3"));
    EXPECT_EQ(page->inputView()->pleaseHolderString(), text("String_2"));
    EXPECT_EQ(QVMainMenu::sharedMainMenu().topLevelMenus().first()->title(), text("String_5"));
    EXPECT_NE(text("String_5"), englishFile);
    // The toolkit's own texts (a text field's context menu) follow.
    const QString copy = QStringLiteral("&Copy");
    // This text comes from Qt's own translations, so it changes only if a translator for the
    // toolkit is installed along with the program's texts.
    EXPECT_NE(QCoreApplication::translate("QLineEdit", "&Copy"), copy);

    // A page made now lists the current language first.
    QPointer<QVWindowController> second =
        QVSceneRegistry::instantiate<QVWindowController>(QStringLiteral("QVMainWindowController"));
    EXPECT_EQ(pageOf<QVloginViewController>(second)->choseLanguageView()->currentSelectedObj(),
              QVariant(QStringLiteral("简体中文版")));
    // Deleted by hand because this window was never given to the delegate.
    delete second.data();

    // The list now holds English as its one item, so the same row 0 leads back. This also leaves
    // the shared language at English for later tests.
    list->clickedAction();
    list->chooseRow(0);
    EXPECT_EQ(QVTool::shareTool().languageName(), QStringLiteral("en"));
    EXPECT_EQ(QCoreApplication::translate("QLineEdit", "&Copy"), copy);
}

TEST_F(SignIn, OpeningTheListMovesTheControlsDownByItsPanel)
{
    const QPoint before = page->sureBtn()->pos();
    page->choseLanguageView()->clickedAction();
    ASSERT_TRUE(page->choseLanguageView()->isOpen());
    ASSERT_TRUE(waitFor([&] { return page->sureBtn()->pos().y() > before.y(); }));
    // Waits for the controls to settle with the input view 62 pixels above the button, for example
    // at y 238 and 300. Moving just one of them would break this distance.
    ASSERT_TRUE(waitFor([&] { return page->inputView()->y() - page->sureBtn()->y() == -62; }, 1000));
    page->choseLanguageView()->clickedAction();
    // Closing must bring the button back to exactly where it was, so opening and closing leaves no
    // offset behind.
    EXPECT_TRUE(waitFor([&] { return page->sureBtn()->pos() == before; }));
}

TEST_F(SignIn, TheDriveCheckAfterALock)
{
    // The check ends in one of three ways. Without a volume that holds the program a notice
    // appears; with such a drive but no vault the registration window opens; with a vault it is
    // attached and the page just waits.
    const struct {
        const char *name;
        bool volume;
        bool onDrive;
        bool vault;
        const char *notice;  // "" none
        bool registOpens;
    } cases[] = {
        {"no volume", false, false, false, "String_4", false},
        {"no volume holds the program", true, false, false, "String_4", false},
        {"a drive without a vault", true, true, false, "", true},
        {"a drive with a vault", true, true, true, "", false},
    };
    for (const auto &c : cases) {
        // Made in each case, but it counts as a volume only once addVolume() has announced it.
        QTemporaryDir volume;
        if (c.vault)
            makeVault(volume.path(), QStringLiteral("right123"), QString());
        if (c.volume)
            addVolume(QStringLiteral("sdz1"), volume.path());
        // The other path lies beside the temporary volume and not inside it, so no volume holds
        // the program.
        runFrom(c.onDrive ? volume.path() : QDir::tempPath() + QStringLiteral("/elsewhere"));
        // Starts the drive check, which acts after one second on the clock. The volume and the
        // path must be in place by now.
        page->dismissMainView();
        clock.advance(1.0);
        if (*c.notice) {
            ASSERT_TRUE(waitFor([&] { return !reminders(page).isEmpty(); })) << c.name;
            EXPECT_EQ(reminders(page).first()->privateTitle(), text(c.notice)) << c.name;
            EXPECT_EQ(reminders(page).first()->privateType(), QVReminderView::Notice);
            EXPECT_TRUE(page->sureBtn()->isVisible()) << c.name;
            reminders(page).first()->sureAction();
            ASSERT_TRUE(waitFor([&] { return page->presentedViewControllers().isEmpty(); }));
        } else if (c.registOpens) {
            ASSERT_TRUE(waitFor([&] { return delegate.registVindow() != nullptr; })) << c.name;
            EXPECT_NE(pageOf<QVRegistViewController>(delegate.registVindow()), nullptr);
            EXPECT_TRUE(delegate.registVindow()->isVisible());
            EXPECT_FALSE(window->isVisible());
            // Puts things back for the next case, which expects no registration window, and shows
            // the sign-in window that registration had hidden.
            delegate.setRegistVindow(nullptr);
            window->makeKeyAndOrderFront();
        } else {
            ASSERT_TRUE(waitFor([&] { return manager().mountSucess(); })) << c.name;
            // Lets a queued reminder appear before the test claims that there is none.
            QCoreApplication::processEvents();
            EXPECT_TRUE(reminders(page).isEmpty()) << c.name;
            EXPECT_EQ(delegate.registVindow(), nullptr) << c.name;
        }
        QVDiskTool::shareDiskTool().diskChange(1, QVariantMap{{QVDiskMediaBSDNameKey, QStringLiteral("sdz1")},
                                                              {QVDiskVolumePathKey, volume.path()},
                                                              {QVDiskTrialVolumeKey, true}});
        // Ends any session the case attached, so that the next case waits for its own result and
        // not for one left over.
        logOut();
    }
}
