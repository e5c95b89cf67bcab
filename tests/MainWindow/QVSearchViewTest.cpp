// The search field: its actions and the guarded Return rule.
#include "QVHoverImgBtn.h"
#include "QVSearchView.h"
#include "QVViewController.h"
#include "wait_for.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A main view holding the search field, as the main window has it.
struct SearchFixture {
    // The main view is the field's Qt parent and deletes it, so the raw pointer below needs no
    // delete. The blocks capture this, so a fixture must stay where it was built.
    QVViewController mainView;
    QVSearchView *search = new QVSearchView(&mainView);
    QStringList started;
    int ended = 0;

    SearchFixture()
    {
        mainView.resize(500, 300);
        search->setGeometry(10, 10, 200, 26);
        search->setStartSearchBlock([this](const QString &text) { started << text; });
        search->setEndSearchBlock([this] { ++ended; });
        activate(&mainView);
        search->inputView()->setFocus();
    }

    static void activate(QWidget *w)
    {
        w->show();
        w->activateWindow();
        // Sets Qt's own idea of the active window as well, since activateWindow() is only a
        // request to the window system. The result of the wait is not checked here; a window that
        // stays inactive shows up in the expectations of the tests.
        QApplication::setActiveWindow(w);
        [[maybe_unused]] bool active = QTest::qWaitForWindowActive(w);
    }

    // Sends the key straight to the target, whichever widget has the focus, so a test can set the
    // two apart.
    void pressReturn(QWidget *target) { QTest::keyClick(target, Qt::Key_Return); }
};

} // namespace

TEST(QVSearchView, ActionsStartEndAndClear)
{
    SearchFixture f;
    f.search->searchAction();
    EXPECT_TRUE(f.started.isEmpty()) << "an empty field starts nothing";

    f.search->inputView()->setText(QStringLiteral("rep"));
    f.search->searchAction();
    EXPECT_EQ(f.started, QStringList({"rep"}));
    EXPECT_FALSE(f.search->cancelSearchBtn()->isHidden());

    f.search->inputView()->setText(QStringLiteral("other"));
    // Clears the text as cancelSearchAction() does below, but without running the end block; the
    // count of 1 at the end therefore comes from the cancel alone.
    f.search->registFirstRespond();
    EXPECT_EQ(f.search->inputView()->text(), "");
    EXPECT_TRUE(f.search->cancelSearchBtn()->isHidden());
    EXPECT_EQ(f.ended, 0) << "a folder change does not end the search";

    f.search->inputView()->setText(QStringLiteral("rep"));
    f.search->cancelSearchAction();
    EXPECT_EQ(f.search->inputView()->text(), "");
    EXPECT_EQ(f.ended, 1);
}

// The list of started searches is never cleared, so a size that stays at 1 means that the press
// just made was refused. The refused presses differ in one condition: the focus, the active
// window, then a dialog over the view.
TEST(QVSearchView, ReturnSearchesOnlyInTheFocusedFieldOfTheActiveMainView)
{
    SearchFixture f;
    f.search->inputView()->setText(QStringLiteral("rep"));

    f.pressReturn(f.search->inputView());
    EXPECT_EQ(f.started, QStringList({"rep"})) << "field focused in the active window";

    // The focus elsewhere in the main view.
    auto *other = new QLineEdit(&f.mainView);
    // A child added to a parent already on screen stays hidden until shown, and a hidden widget
    // can't take the focus.
    other->show();
    other->setFocus();
    f.pressReturn(other);
    EXPECT_EQ(f.started.size(), 1) << "field without the focus";

    // Another window is active.
    QWidget window;
    auto *field = new QLineEdit(&window);
    SearchFixture::activate(&window);
    field->setFocus();
    f.pressReturn(field);
    EXPECT_EQ(f.started.size(), 1) << "Return in another window";

    // Back in the main view, but a dialog is presented over it.
    SearchFixture::activate(&f.mainView);
    f.search->inputView()->setFocus();
    auto *dialog = new QVViewController;
    f.mainView.presentViewController(dialog, nullptr);
    f.search->inputView()->setFocus();  // even if the field kept the keyboard
    f.pressReturn(f.search->inputView());
    EXPECT_EQ(f.started.size(), 1) << "a dialog over the main view";

    f.mainView.dismissViewController(dialog);
    // The dialog may leave the list some time after the call, and a Return before that would still
    // be refused.
    ASSERT_TRUE(waitFor([&] { return f.mainView.presentedViewControllers().isEmpty(); }));
    f.search->inputView()->setFocus();
    f.pressReturn(f.search->inputView());
    EXPECT_EQ(f.started, QStringList({"rep", "rep"})) << "the same text again once the dialog is gone";
}

// What counts is whether something is presented over the main view, not whether the main view is
// itself presented over something.
TEST(QVSearchView, ReturnSearchesInAMainViewPresentedOverAnotherPage)
{
    // As after sign-in: the page stays, the main view is presented over it,
    // and dialogs are presented over the main view.
    QVViewController page;
    page.resize(500, 300);
    auto *mainView = new QVViewController;
    auto *search = new QVSearchView(mainView);
    search->setGeometry(10, 10, 200, 26);
    QStringList started;
    search->setStartSearchBlock([&](const QString &text) { started << text; });
    page.presentViewController(mainView, nullptr);
    SearchFixture::activate(&page);
    search->inputView()->setText(QStringLiteral("rep"));
    search->inputView()->setFocus();
    QTest::keyClick(search->inputView(), Qt::Key_Return);
    EXPECT_EQ(started, QStringList({"rep"})) << "the page under the main view does not cover the field";

    // With the main view itself covered, the same press is refused and the list keeps its one
    // entry.
    mainView->presentViewController(new QVViewController, nullptr);
    search->inputView()->setFocus();
    QTest::keyClick(search->inputView(), Qt::Key_Return);
    EXPECT_EQ(started.size(), 1) << "a dialog over the main view";
}
