/*
 * Puts the dialogs and their base controller through presenting, confirming, cancelling and
 * dismissal, and checks their layout and colours. A presenter adds a dialog to its list and makes
 * it a child that covers its area; a button press dismisses the dialog first and then runs the
 * caller's callback, and the object is deleted once its fade is over. Two kinds of time are in
 * play: button delays follow a manual clock that the test advances, while fades run on real time
 * and are waited for. Tests of layout and titles skip the presenter and load the view directly.
 */
#include "ControlsTestSupport.h"

#include "QVActivityIndicator.h"
#include "QVBaseViewController.h"
#include "QVClock.h"
#include "QVCornerCustomView.h"
#include "QVDialogLook.h"
#include "QVHoverButton.h"
#include "QVPresentAnimator.h"
#include "QVProgressAlertView.h"
#include "QVProgressBar.h"
#include "QVReminderView.h"
#include "QVSingleInputAlertView.h"
#include "QVTool.h"
#include "QVTwoBtnReminderView.h"
#include "localized_text.h"
#include "scoped_setting.h"
#include "wait_for.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <gtest/gtest.h>

#include <functional>

using namespace controls_test;

namespace {

struct Presenter : ::testing::Test {
    // Members are destroyed in reverse order, so the presenter and its child dialogs go first,
    // while this short delay and the manual clock are still in place.
    ScopedSetting<int> delay{QVHoverButton::actionDelayMs, QVHoverButton::setActionDelayMs, 20};
    QVManualClock clock;  // the buttons' delay; fades run on real time
    QVViewController presenter;
    QWindow *window = nullptr;

    void SetUp() override
    {
        presenter.resize(600, 400);
        window = showWindow(&presenter);
        presenter.activateWindow();
        // Keyboard focus needs an active window. The result is not asserted, so a failed wait does
        // not stop the fixture; the tests that depend on focus or activation check for it
        // themselves.
        [[maybe_unused]] bool active = QTest::qWaitForWindowActive(&presenter);
    }

    // Makes a new animator for each presentation. At 20 ms the real-time fade stays short.
    QVPresentAnimator *fastAnimator()
    {
        auto *animator = new QVPresentAnimator;
        animator->setDuration(20);
        return animator;
    }
    // The position is worked out once, before the first click, because that click can dismiss the
    // dialog. Advancing the manual clock by 20 / 1000.0 = 0.02 seconds lets the button's delayed
    // action come due without real waiting, so the second click follows while the fade-out is
    // still at its start.
    void clickTwice(QWidget *button)
    {
        // Through the window, so the click is hit-tested like a real one.
        const QPoint at = centreInWindow(button);
        QTest::mouseClick(window, Qt::LeftButton, {}, at);
        clock.advance(QVHoverButton::actionDelayMs() / 1000.0);
        QTest::mouseClick(window, Qt::LeftButton, {}, at);
        clock.advance(QVHoverButton::actionDelayMs() / 1000.0);
    }
};

// One button of one dialog, with what its callback must see.
struct ButtonCase {
    const char *name;
    // Builds the dialog and installs callbacks that keep references to all three arguments, so
    // these must outlive the last callback.
    std::function<QVViewController *(int &runs, bool &dismissedFirst, QVViewController &presenter)> make;
    // Casts down with static_cast to the class that make created, so both functions of a case must
    // name the same dialog type. The test calls it after presenting, when the view is loaded and
    // the buttons exist.
    std::function<QWidget *(QVViewController *)> button;
};

// Has to be called from inside a dialog's callback, since it looks at the state of that moment.
// Both signs must hold: the dialog is marked as going away, and the presenter's list has already
// dropped it although the object still exists.
template <typename Dialog>
bool dismissedBefore(Dialog *d, QVViewController &presenter)
{
    return d->isBeingDismissed() && !presenter.presentedViewControllers().contains(d);
}

std::vector<ButtonCase> buttonCases()
{
    std::vector<ButtonCase> cases;
    // Both reminder cases share this factory, because the close button has to run the same
    // callback as OK.
    auto reminder = [](int &runs, bool &first, QVViewController &p) {
        auto *d = new QVReminderView(QStringLiteral("Done"), QVReminderView::Success);
        d->setSureBlock([&runs, &first, &p, d] {
            ++runs;
            first = dismissedBefore(d, p);
        });
        return static_cast<QVViewController *>(d);
    };
    cases.push_back({"reminder OK", reminder,
                     [](QVViewController *d) { return static_cast<QVReminderView *>(d)->sureBtn(); }});
    cases.push_back({"reminder close", reminder,
                     [](QVViewController *d) { return static_cast<QVReminderView *>(d)->closeBtn(); }});

    // Returns a factory. The flag says which button will be pressed: that side gets the counting
    // callback, and the other side gets one that fails the test.
    auto twoBtn = [](bool sure) {
        return [sure](int &runs, bool &first, QVViewController &p) {
            auto *d = new QVTwoBtnReminderView;
            auto block = [&runs, &first, &p, d] {
                ++runs;
                first = dismissedBefore(d, p);
            };
            auto never = [] { ADD_FAILURE() << "the other callback ran"; };
            // The two lambdas have different types, so one side is wrapped in std::function to
            // give the conditional expression a common type.
            d->setSureBlock(sure ? std::function<void()>(block) : never);
            d->setCancelBlock(sure ? std::function<void()>(never) : block);
            return static_cast<QVViewController *>(d);
        };
    };
    cases.push_back({"question confirm", twoBtn(true),
                     [](QVViewController *d) { return static_cast<QVTwoBtnReminderView *>(d)->sureBtn(); }});
    cases.push_back({"question cancel", twoBtn(false),
                     [](QVViewController *d) { return static_cast<QVTwoBtnReminderView *>(d)->cancelBtn(); }});

    // Written as two branches because the confirm callback receives the text while the cancel
    // callback takes nothing.
    auto input = [](bool sure) {
        return [sure](int &runs, bool &first, QVViewController &p) {
            auto *d = new QVSingleInputAlertView;
            if (sure) {
                d->setSureBlock([&runs, &first, &p, d](const QString &) {
                    ++runs;
                    first = dismissedBefore(d, p);
                });
                d->setCancelBlock([] { ADD_FAILURE() << "cancel ran"; });
            } else {
                d->setCancelBlock([&runs, &first, &p, d] {
                    ++runs;
                    first = dismissedBefore(d, p);
                });
                d->setSureBlock([](const QString &) { ADD_FAILURE() << "confirm ran"; });
            }
            return static_cast<QVViewController *>(d);
        };
    };
    cases.push_back({"input confirm", input(true),
                     [](QVViewController *d) { return static_cast<QVSingleInputAlertView *>(d)->sureBtn(); }});
    cases.push_back({"input cancel", input(false),
                     [](QVViewController *d) { return static_cast<QVSingleInputAlertView *>(d)->cancelBtn(); }});
    // Unlike the reminder's close button, this one counts as cancel: with input(false) a call of
    // the confirm callback would fail the test.
    cases.push_back({"input close", input(false),
                     [](QVViewController *d) { return static_cast<QVSingleInputAlertView *>(d)->closeBtn(); }});

    cases.push_back({"progress cancel",
                     [](int &runs, bool &first, QVViewController &p) {
                         auto *d = new QVProgressAlertView;
                         d->setCancelBlock([&runs, &first, &p, d] {
                             ++runs;
                             first = dismissedBefore(d, p);
                         });
                         return static_cast<QVViewController *>(d);
                     },
                     [](QVViewController *d) { return static_cast<QVProgressAlertView *>(d)->cancelBtn(); }});
    return cases;
}

} // namespace

// The counters are new for each case and the dialog's callback holds references to them. Waiting
// for the deletion before the next round keeps that callback from outliving them.
TEST_F(Presenter, EveryButtonDismissesFirstThenRunsItsCallbackOnce)
{
    for (const ButtonCase &c : buttonCases()) {
        int runs = 0;
        bool dismissedFirst = false;
        // Turns null when the dialog is deleted, which is how the end of its life is noticed
        // without touching a dead object.
        QPointer<QVViewController> dialog = c.make(runs, dismissedFirst, presenter);
        presenter.presentViewController(dialog, fastAnimator());
        ASSERT_EQ(dialog->presentingViewController(), &presenter) << c.name;
        ASSERT_TRUE(presenter.presentedViewControllers().contains(dialog.data())) << c.name;
        ASSERT_TRUE(waitFor([&] { return dialog->graphicsEffect() == nullptr; })) << c.name;  // faded in

        // The second click lands on a dialog that is already fading out.
        clickTwice(c.button(dialog));
        EXPECT_EQ(runs, 1) << c.name;
        EXPECT_TRUE(dismissedFirst) << c.name;

        // Plain processEvents() does not carry out a deleteLater(), so deferred deletes are sent
        // by hand at each poll. Without that the dialog could stay alive until the wait ran out.
        EXPECT_TRUE(waitFor([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return dialog.isNull();
        })) << c.name << ": removed and deleted after the fade";
        EXPECT_TRUE(presenter.presentedViewControllers().isEmpty()) << c.name;
    }
}

// The dialog's geometry is in the coordinates of the view that presents it: inner sits at (100,
// 50), yet the dialog starts at (0, 0). The check after resize() runs without processing events,
// so the dialog has to follow during the call.
TEST_F(Presenter, DialogCoversThePresentingViewFromItsOrigin)
{
    auto *inner = new QVViewController(&presenter);
    inner->setGeometry(100, 50, 300, 200);
    inner->show();
    auto *dialog = new QVTwoBtnReminderView;
    inner->presentViewController(dialog, fastAnimator());
    EXPECT_EQ(dialog->parentWidget(), inner);
    EXPECT_EQ(dialog->geometry(), QRect(0, 0, 300, 200));
    inner->resize(320, 240);
    EXPECT_EQ(dialog->geometry(), QRect(0, 0, 320, 240));

    // Nothing under the dialog takes a click.
    int under = 0;
    auto *below = new QVHoverButton(inner);
    below->setGeometry(0, 0, 40, 20);
    below->setTarget(inner);
    below->setAction([&](QVHoverButton *) { ++under; });
    dialog->raise();
    QTest::mouseClick(window, Qt::LeftButton, {}, centreInWindow(below));
    clock.advance(QVHoverButton::actionDelayMs() / 1000.0);
    EXPECT_EQ(under, 0);
}

TEST_F(Presenter, FadedInDialogWithAShadowedPanelDrawsWhileItsSpinnerTurns)
{
    auto *dialog = new QVBaseViewController;
    auto *desk = new QWidget(dialog);
    desk->setObjectName(QStringLiteral("deskView"));
    desk->setGeometry(100, 80, 200, 120);
    QVDialogLook::applyPanelLook(desk);
    dialog->showActivityIndicatorOnView(desk);
    presenter.presentViewController(dialog, fastAnimator());
    // The fade's layer goes once the dialog is opaque; the panel's shadow stays.
    ASSERT_TRUE(waitFor([dialog] { return dialog->graphicsEffect() == nullptr; }));
    EXPECT_NE(desk->graphicsEffect(), nullptr);
    EXPECT_TRUE(dialog->activityIndicator()->isAnimating());
    // Grabbing the presenter paints the dialog, the shadowed panel and the running spinner in one
    // go. The pixel (110, 90) lies 10 pixels inside the panel's corner at (100, 80) and far from
    // its centre at (200, 140), so it shows the panel's own colour.
    const QImage shot = presenter.grab().toImage();
    EXPECT_TRUE(near(shot.pixelColor(110, 90), QColor(245, 246, 248))) << shot.pixelColor(110, 90).name().toStdString();

    QPointer<QVBaseViewController> alive(dialog);
    // Dismissed through the presenter while the spinner is still turning; the deletion must follow
    // just as it does after a button press.
    presenter.dismissViewController(dialog);
    EXPECT_TRUE(waitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return alive.isNull();
    }));
}

// An untouched field confirms too, with an empty text, whether it is left by Return, by Tab or by
// a change of focus. Whatever the way out, the callback runs once and the dialog goes away.
TEST_F(Presenter, TextInputConfirmsOnceWithTheTypedTextByReturnOrFocusOut)
{
    enum How { Return, FocusOut, Tab };
    struct Case {
        const char *name;
        const char *typed;
        How how;
    };
    const Case cases[] = {
        {"Return", "Photos", Return},
        {"focus out", "Photos", FocusOut},
        {"focus out untouched", "", FocusOut},
        {"Return untouched", "", Return},
        {"Tab untouched", "", Tab},
    };
    for (const Case &c : cases) {
        int runs = 0;
        // A value that no case types, so that an empty text from the callback can be told from a
        // callback that did not run.
        QString got = QStringLiteral("unset");
        auto *dialog = new QVSingleInputAlertView;
        QPointer<QVSingleInputAlertView> alive(dialog);
        dialog->setPleaseHolderString(QStringLiteral("Folder name"));
        dialog->setSureBlock([&](const QString &t) {
            ++runs;
            got = t;
        });
        dialog->setCancelBlock([] { ADD_FAILURE() << "cancel ran"; });
        presenter.presentViewController(dialog, fastAnimator());
        QLineEdit *field = dialog->inputLable();
        EXPECT_EQ(field->placeholderText(), QStringLiteral("Folder name"));
        // Presenting must put the keyboard in the field. Without focus there, the focus-out and
        // Tab cases would have nothing to lose.
        EXPECT_TRUE(field->hasFocus()) << c.name;
        QTest::keyClicks(field, QString::fromLatin1(c.typed));
        if (c.how == Return) {
            QTest::keyClick(field, Qt::Key_Return);
            // The dialog is already on its way out here, but the field still exists because
            // deletion waits for the fade. This second press must not confirm again.
            QTest::keyClick(field, Qt::Key_Return);
        } else if (c.how == Tab) {
            QTest::keyClick(field, Qt::Key_Tab);
        } else {
            // Moves the focus within the same window, which counts as leaving the field. Going to
            // another window does not, as the next test shows.
            auto *elsewhere = new QLineEdit(&presenter);
            elsewhere->show();
            elsewhere->setFocus();
            QCoreApplication::processEvents();
        }
        // Confirmed or not, the dialog is gone once its fade is over.
        EXPECT_TRUE(waitFor([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return alive.isNull();
        })) << c.name;
        EXPECT_EQ(runs, 1) << c.name;
        EXPECT_EQ(got, QString::fromLatin1(c.typed)) << c.name;
    }
}

// Activating another window also takes the focus from the field, but that must not confirm the
// text. The Return after coming back is the one confirmation, so the count goes from 0 to 1 there.
TEST_F(Presenter, SwitchingWindowsDoesNotConfirmAndTheFocusComesBackAfterwards)
{
    auto *field = new QLineEdit(&presenter);
    field->show();
    // Given the focus before the dialog opens, so that there is something to hand back when it
    // closes.
    field->setFocus();
    int runs = 0;
    auto *dialog = new QVSingleInputAlertView;
    dialog->setSureBlock([&](const QString &) { ++runs; });
    presenter.presentViewController(dialog, fastAnimator());
    QTest::keyClicks(dialog->inputLable(), QStringLiteral("Docs"));

    QWidget other;
    other.resize(100, 100);
    showWindow(&other);
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 0);
    presenter.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&presenter));
    // Set explicitly, so the Return check does not depend on where the focus lands when the window
    // becomes active again.
    dialog->inputLable()->setFocus();
    QTest::keyClick(dialog->inputLable(), Qt::Key_Return);
    EXPECT_EQ(runs, 1);
    // The field below has the keyboard again once the dialog is gone.
    EXPECT_TRUE(waitFor([&] { return field->hasFocus(); }));
}

TEST_F(Presenter, ProgressDialogShowsPercentAndCancelEmptiesTheBarFirst)
{
    auto *dialog = new QVProgressAlertView;
    dialog->setMainTitle(QStringLiteral("Adding files"));
    presenter.presentViewController(dialog, fastAnimator());
    EXPECT_EQ(dialog->titleLab()->text(), QStringLiteral("Adding files"));
    EXPECT_EQ(dialog->subTitleLab()->text(), text("String_61"));
    EXPECT_EQ(dialog->cancelBtn()->title(), text("String_44"));

    struct Case {
        double p;
        const char *label;
    };
    // The label shows whole percent, rounded: 0.456 is 45.6 and gives 46%, 0.004 is 0.4 and gives
    // 0%. The bar keeps the unrounded value.
    for (const Case &c : {Case{0.456, "46%"}, Case{0.004, "0%"}, Case{1.0, "100%"}, Case{0.5, "50%"}}) {
        dialog->setProgress(c.p);
        EXPECT_EQ(dialog->progressLab()->text(), QString::fromLatin1(c.label));
        EXPECT_DOUBLE_EQ(dialog->progressBar()->progress(), c.p);
    }
    // A null text clears the line and does not bring back the default String_61.
    dialog->setSubTitle(QString());
    EXPECT_EQ(dialog->subTitleLab()->text(), QString());

    // Starts at a value the bar is not given here, so a 0.0 later proves that the callback ran.
    // The loop left the bar at 0.5, so cancelling must have reset both bar and label before
    // calling back.
    double barAtCancel = -1;
    QString labelAtCancel;
    dialog->setCancelBlock([&] {
        barAtCancel = dialog->progressBar()->progress();
        labelAtCancel = dialog->progressLab()->text();
    });
    dialog->cancelAction();
    dialog->cancelAction();
    EXPECT_EQ(barAtCancel, 0.0);
    EXPECT_EQ(labelAtCancel, QStringLiteral("0%"));
}

// The flag works at two moments. Set before loading, the button is not made at all, and
// findChildren() confirms that no other one was left in the tree; set afterwards, the existing
// button goes and the getter returns null at once.
TEST(QVProgressAlertView, HiddenCancelButton)
{
    QVProgressAlertView fromStart;
    fromStart.setHiddenCancelBtn(true);
    fromStart.loadViewIfNeeded();
    EXPECT_EQ(fromStart.cancelBtn(), nullptr);
    EXPECT_TRUE(fromStart.findChildren<QVHoverButton *>().isEmpty());

    QVProgressAlertView later;
    later.loadViewIfNeeded();
    ASSERT_NE(later.cancelBtn(), nullptr);
    later.setHiddenCancelBtn(true);
    EXPECT_EQ(later.cancelBtn(), nullptr);
    later.setHiddenCancelBtn(true); // already gone: nothing happens
    EXPECT_TRUE(later.hiddenCancelBtn());
}

TEST(QVReminderView, IconAndTextLayoutByType)
{
    struct Case {
        qint64 type;
        bool icon;
        int boxX;
        int boxWidth;
    };
    // Only type 3 has no icon here; the unknown type 7 is laid out like 0 to 2. The text box ends
    // at 81 + 190 = 49 + 222 = 271 either way, so without an icon it just starts 32 pixels further
    // left. A label 50 wide in the 190 box gives dx = (190 - 50) / 2 = 70, which puts the label at
    // 81 + 70 = 151 and the icon at 45 + 70 = 115.
    for (const Case &c : {Case{0, true, 81, 190}, Case{1, true, 81, 190}, Case{2, true, 81, 190},
                          Case{3, false, 49, 222}, Case{7, true, 81, 190}}) {
        QVReminderView dialog(QStringLiteral("Saved"), c.type);
        dialog.loadViewIfNeeded();
        QLabel *label = dialog.titleLabView();
        EXPECT_EQ(label->text(), QStringLiteral("Saved"));
        EXPECT_EQ(dialog.reminderImgView() != nullptr, c.icon) << c.type;
        // The one-word text sits in the middle of its box...
        const int dx = (c.boxWidth - label->width()) / 2;
        // Makes sure the label has shrunk to its text. If it filled the box, dx would be 0 and the
        // position checks below would say nothing about centring.
        EXPECT_GT(dx, 20) << c.type;
        EXPECT_EQ(label->x(), c.boxX + dx) << c.type;
        EXPECT_EQ(label->y(), 45 + (66 - label->height()) / 2) << c.type;
        // ...and the icon moved with it.
        if (c.icon) {
            EXPECT_EQ(dialog.reminderImgView()->x(), 45 + dx) << c.type;
        }
        // Type 3 has no icon view to ask and must not get in here. Type 7 has the view, but
        // whether it holds a picture is left open.
        if (c.type <= 2) {
            EXPECT_FALSE(dialog.reminderImgView()->pixmap().isNull()) << c.type;
        }
        EXPECT_EQ(dialog.sureBtn()->title(), text("String_1"));
    }
}

// Button titles are taken when the view loads, so a later setSureTitle() changes nothing, while
// the question reaches its label at once even after loading. Titles that were not set fall back to
// the localised String_1 and String_44.
TEST(QVTwoBtnReminderView, TitlesAreReadAtLoadAndTheQuestionAtOnce)
{
    QVTwoBtnReminderView standard;
    standard.loadViewIfNeeded();
    EXPECT_EQ(standard.sureBtn()->title(), text("String_1"));
    EXPECT_EQ(standard.cancelBtn()->title(), text("String_44"));
    EXPECT_EQ(standard.titleLabView()->text(), QString());

    QVTwoBtnReminderView custom;
    custom.setSureTitle(QStringLiteral("Format"));
    custom.setCancelTitle(QStringLiteral("Keep"));
    custom.loadViewIfNeeded();
    custom.setSureTitle(QStringLiteral("ignored after load"));
    custom.setTitleString(QStringLiteral("Format the vault?"));
    EXPECT_EQ(custom.sureBtn()->title(), QStringLiteral("Format"));
    EXPECT_EQ(custom.cancelBtn()->title(), QStringLiteral("Keep"));
    EXPECT_EQ(custom.titleLabView()->text(), QStringLiteral("Format the vault?"));

    // An empty title is the caller's choice, not a missing one.
    QVTwoBtnReminderView blank;
    blank.setSureTitle(QStringLiteral(""));
    blank.setCancelTitle(QStringLiteral(""));
    blank.loadViewIfNeeded();
    EXPECT_EQ(blank.sureBtn()->title(), QString());
    EXPECT_EQ(blank.cancelBtn()->title(), QString());
}

TEST(QVDialogs, SharedLook)
{
    QVSingleInputAlertView dialog;
    dialog.resize(500, 300);
    dialog.loadViewIfNeeded();
    EXPECT_EQ(dialog.deskBarView()->corner(), 12);
    EXPECT_EQ(dialog.deskBarView()->type(), 5);
    EXPECT_EQ(dialog.deskBarView()->backColor(), QColor(Qt::black));
    EXPECT_EQ(dialog.sureBtn()->normalBackColor(), QColor(227, 9, 32));
    EXPECT_EQ(dialog.sureBtn()->hoverBackColor(), QColor(172, 9, 0));
    EXPECT_EQ(dialog.sureBtn()->disableBackColor(), QColor(239, 155, 149));
    EXPECT_EQ(dialog.cancelBtn()->normalBackColor(), QColor(153, 153, 153));
    EXPECT_EQ(dialog.cancelBtn()->hoverBackColor(), QColor(102, 102, 102));
    EXPECT_EQ(dialog.cancelBtn()->disableBackColor(), QColor(221, 221, 221));
    EXPECT_EQ(dialog.sureBtn()->cornerRadius(), 3);

    const QImage image = render(&dialog);
    const QRect panel = dialog.deskView()->geometry();
    // Sampled 3 pixels above the panel's lower edge in the middle column, clear of its corners.
    EXPECT_TRUE(near(image.pixelColor(panel.center().x(), panel.bottom() - 3), QColor(245, 246, 248)));
    // The point 2 pixels inside the input area is mapped to the dialog, because the rendered image
    // uses the dialog's coordinates.
    const QPoint input = dialog.inputDeskView()->mapTo(&dialog, QPoint(2, 2));
    EXPECT_TRUE(near(image.pixelColor(input), Qt::white));
    // The shadow falls below the panel, not above it.
    const int below = image.pixelColor(panel.center().x(), panel.bottom() + 3).alpha();
    const int above = image.pixelColor(panel.center().x(), panel.top() - 3).alpha();
    // Comparing the alpha 3 pixels outside the panel on both sides tests the direction of the
    // shadow without fixing its exact strength.
    EXPECT_GT(below, above);
    EXPECT_GT(below, 0);
}

TEST(QVViewController, LoadsOnceAndKeepsThePresentationLists)
{
    // Counts the viewDidLoad() calls and keeps the widget made by loadView(), so the test can tell
    // how often loading ran and whether its result is on screen.
    struct Counting : QVViewController {
        int loads = 0;
        QWidget *made = nullptr;
        void loadView() override { made = new QWidget(this); }
        void viewDidLoad() override { ++loads; }
    };
    Counting presenter;
    presenter.resize(200, 100);
    presenter.show();
    // Showing, asking for the view, hiding and showing again give several occasions to load; the
    // count of 1 shows that loading is not repeated.
    presenter.loadViewIfNeeded();
    presenter.hide();
    presenter.show();
    EXPECT_EQ(presenter.loads, 1);
    // What loading made is shown with the controller.
    EXPECT_TRUE(presenter.made->isVisible());

    auto *a = new Counting;
    auto *b = new Counting;
    // No animator is passed, and the list is checked without waiting for anything. Presenting a
    // for the second time leaves {a, b}: no double entry, no move to the end and no second load.
    presenter.presentViewController(a, nullptr);
    presenter.presentViewController(b, nullptr);
    presenter.presentViewController(a, nullptr); // already presented: ignored
    EXPECT_EQ(a->loads, 1);
    EXPECT_EQ(presenter.presentedViewControllers(), (QList<QVViewController *>{a, b}));
    EXPECT_EQ(b->presentingViewController(), &presenter);
    // The list drops a during this call, but the object is still read below, so its deletion has
    // to come later than the dismissal.
    presenter.dismissViewController(a);
    EXPECT_EQ(presenter.presentedViewControllers(), (QList<QVViewController *>{b}));
    EXPECT_TRUE(a->isBeingDismissed());
}
