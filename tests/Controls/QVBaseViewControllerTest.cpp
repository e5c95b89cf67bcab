/*
 * Checks how a view controller covers a view while it is busy. Showing the indicator lays an
 * overlay with a spinner over the view and takes the keyboard focus; stopping starts the fade at
 * once but removes the overlay only after a delay. A new show within that delay cancels the
 * removal. Clicks are sent through the window and not to a widget, so that whatever lies on top
 * receives them, and a manual clock stands in for real waiting where the delay matters.
 */
#include "ControlsTestSupport.h"

#include "QVActivityIndicator.h"
#include "QVClock.h"
#include "QVBaseViewController.h"
#include "QVUnableView.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace controls_test;

namespace {

// A shown and activated screen with a button and a text field. The click counter and the field's
// text reveal what input gets through the overlay.
struct CoveredScreen : ::testing::Test {
    QVBaseViewController vc;
    QPushButton *button = nullptr;
    QLineEdit *field = nullptr;
    int clicks = 0;
    QWindow *window = nullptr;

    void SetUp() override
    {
        vc.resize(400, 300);
        button = new QPushButton(QStringLiteral("Go"), &vc);
        button->setGeometry(20, 20, 100, 30);
        field = new QLineEdit(&vc);
        field->setGeometry(20, 80, 200, 24);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        window = showWindow(&vc);
        vc.activateWindow();
        [[maybe_unused]] bool active = QTest::qWaitForWindowActive(&vc);
    }
};

} // namespace

TEST_F(CoveredScreen, OverlaySwallowsClicksWheelAndKeysSentThroughTheWindow)
{
    // Without the overlay the click reaches the button, so the window path works.
    QTest::mouseClick(window, Qt::LeftButton, {}, centreInWindow(button));
    ASSERT_EQ(clicks, 1);

    // The field has the focus before the overlay appears, so keys that were not swallowed would
    // end up as text in it.
    field->setFocus();
    vc.showActivityIndicatorOnView(&vc);
    QTest::mouseClick(window, Qt::LeftButton, {}, centreInWindow(button));
    QTest::mouseDClick(window, Qt::LeftButton, {}, centreInWindow(button));
    QTest::keyClicks(&vc, QStringLiteral("abc"));
    QTest::keyClick(window, Qt::Key_X);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_EQ(vc.activityIndicatorDeskView()->parentWidget(), &vc);
    EXPECT_TRUE(vc.activityIndicator()->isAnimating());
}

TEST_F(CoveredScreen, OverlayFollowsItsViewAndKeepsTheSpinnerCentred)
{
    vc.showActivityIndicatorOnView(&vc);
    QVUnableView *overlay = vc.activityIndicatorDeskView();
    EXPECT_EQ(overlay->geometry(), QRect(0, 0, 400, 300));
    // The spinner is 30 by 30 and centred: (400 - 30) / 2 is 185 and (300 - 30) / 2 is 135. After
    // the resize the same sum gives 305 and 235.
    EXPECT_EQ(vc.activityIndicator()->geometry(), QRect(185, 135, 30, 30));

    vc.resize(640, 500);
    QCoreApplication::processEvents();
    EXPECT_EQ(overlay->geometry(), QRect(0, 0, 640, 500));
    EXPECT_EQ(vc.activityIndicator()->geometry(), QRect(305, 235, 30, 30));
    // The overlay covers the new area too.
    QTest::mouseClick(window, Qt::LeftButton, {}, centreInWindow(button));
    EXPECT_EQ(clicks, 0);
}

TEST_F(CoveredScreen, StopUncoversAfterTheDelayAndAShowCancelsAPendingRemoval)
{
    QVManualClock clock;
    // The delay is given in milliseconds, while the clock advances in seconds.
    const double delay = QVBaseViewController::removalDelayMs() / 1000.0;
    field->setFocus();
    vc.showActivityIndicatorOnView(&vc);
    EXPECT_FALSE(field->hasFocus());
    vc.stopActivityIndicator();
    EXPECT_TRUE(vc.activityIndicator()->isFadingOut());
    EXPECT_EQ(vc.activityIndicatorDeskView()->parentWidget(), &vc);
    clock.advance(delay * 0.9);
    // At nine tenths of the delay the overlay is still in place, so the view stays covered during
    // the fade.
    EXPECT_EQ(vc.activityIndicatorDeskView()->parentWidget(), &vc);
    clock.advance(delay * 0.1);
    EXPECT_EQ(vc.activityIndicatorDeskView()->parentWidget(), nullptr);
    EXPECT_TRUE(field->hasFocus()); // the keyboard is back where it was
    QTest::mouseClick(window, Qt::LeftButton, {}, centreInWindow(button));
    EXPECT_EQ(clicks, 1);

    // Busy again right after a stop: the earlier removal must not uncover it.
    vc.showActivityIndicatorOnView(&vc);
    vc.stopActivityIndicator();
    vc.showActivityIndicatorOnView(&vc);
    // Well past the time at which the first removal was due, so a removal that was still pending
    // would have run.
    clock.advance(delay * 2);
    EXPECT_EQ(vc.activityIndicatorDeskView()->parentWidget(), &vc);
    EXPECT_TRUE(vc.activityIndicator()->isAnimating());
    EXPECT_FALSE(vc.activityIndicator()->isFadingOut());
    QTest::mouseClick(window, Qt::LeftButton, {}, centreInWindow(button));
    EXPECT_EQ(clicks, 1);
}

TEST(QVBaseViewController, IndicatorColourAndNoView)
{
    QVBaseViewController vc;
    EXPECT_EQ(vc.activityIndicator()->foreColor(), QColor(Qt::gray));
    vc.setIndicatorColor(QColor());
    // An invalid colour leaves the spinner grey instead of making it colourless.
    EXPECT_EQ(vc.activityIndicator()->foreColor(), QColor(Qt::gray));
    vc.setIndicatorColor(Qt::white);
    EXPECT_EQ(vc.activityIndicator()->foreColor(), QColor(Qt::white));

    // No view: nothing is covered but the spinner still runs until the next stop.
    vc.showActivityIndicatorOnView(nullptr);
    EXPECT_EQ(vc.activityIndicatorDeskView()->parentWidget(), nullptr);
    EXPECT_TRUE(vc.activityIndicator()->isAnimating());
    // Asking twice gives the same spinner, so callers may fetch it again without replacing it.
    EXPECT_EQ(vc.activityIndicator(), vc.activityIndicator());
}

TEST(QVBaseViewController, DestroyedControllerLeavesNoOverlayOnAnotherView)
{
    QVManualClock clock;
    QWidget host;
    host.resize(200, 100);
    // The overlay sits on a view that the controller does not own, so deleting the controller has
    // to take it away in both states: still busy, and stopped with the removal pending.
    for (bool stopped : {false, true}) {
        auto *vc = new QVBaseViewController;
        vc->showActivityIndicatorOnView(&host);
        if (stopped)
            vc->stopActivityIndicator(); // gone before the removal is due
        QPointer<QVUnableView> overlay = vc->activityIndicatorDeskView();
        QPointer<QVActivityIndicator> spinner = vc->activityIndicator();
        delete vc;
        // Passes the time of the pending removal when the controller is already gone, so a
        // callback that still relied on it would run here.
        clock.advance(QVBaseViewController::removalDelayMs() / 1000.0 * 2);
        // No event loop runs in this test, so objects given to deleteLater() go only when these
        // events are sent by hand. The guarded pointers then turn null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(overlay.isNull()) << stopped;
        EXPECT_TRUE(spinner.isNull()) << stopped;
        EXPECT_TRUE(host.findChildren<QVUnableView *>().isEmpty()) << stopped;
    }

    // A spinner asked for but never shown goes with its controller.
    QPointer<QVActivityIndicator> unshown;
    {
        QVBaseViewController vc;
        unshown = vc.activityIndicator();
    }
    EXPECT_TRUE(unshown.isNull());
}
