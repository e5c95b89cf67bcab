// The about panel and the version panel in their windows.
#include "AppDelegate.h"
#include "QVAboutUsView.h"
#include "QVAboutUsWindowController.h"
#include "QVActivityIndicator.h"
#include "QVCheckVersionView.h"
#include "QVCheckVersionWindowController.h"
#include "QVClock.h"
#include "QVHoverButton.h"
#include "QVSceneRegistry.h"
#include "QVScreensScenes.h"
#include "QVTool.h"
#include "QVUnableView.h"
#include "localized_text.h"
#include "wait_for.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The overlay is up and covers the panel.
bool isCovered(QVCheckVersionView *view)
{
    // Both conditions are needed: a visible cover with a stopped spinner, or a spinner running
    // under a hidden cover, does not count as waiting.
    return view->activityIndicatorDeskView()->isVisible() && view->activityIndicator()->isAnimating();
}

} // namespace

// Creates each panel by its scene name and asks for the concrete window type, so a wrong name or a
// wrong class fails here and not at the first menu click.
TEST(AboutUsView, BothPanelsAreScenes)
{
    registerScreensScenes();
    std::unique_ptr<QVAboutUsWindowController> about(
        QVSceneRegistry::instantiate<QVAboutUsWindowController>(QStringLiteral("aboutUs")));
    std::unique_ptr<QVCheckVersionWindowController> version(
        QVSceneRegistry::instantiate<QVCheckVersionWindowController>(QStringLiteral("checkVersion")));
    ASSERT_NE(about, nullptr);
    ASSERT_NE(version, nullptr);
    EXPECT_NE(about->aboutUsView(), nullptr);
    EXPECT_NE(version->checkVersionView(), nullptr);
}

TEST(AboutUsView, ShowsTheProgramsVersion)
{
    // The version belongs to the application object, so it is kept and put back for the tests that
    // follow.
    const QString saved = QCoreApplication::applicationVersion();
    // A set version is shown with a "v" in front: 1.2.3 becomes v1.2.3. The second row covers an
    // application without a version.
    const struct {
        QString version, shown;
    } rows[] = {{QStringLiteral("1.2.3"), QStringLiteral("v1.2.3")}, {QString(), QString(QLatin1String(""))}};
    for (const auto &row : rows) {
        QCoreApplication::setApplicationVersion(row.version);
        // A new window for each row, built after the version is set, so no text is carried over
        // from the row before.
        QVAboutUsWindowController window;
        EXPECT_EQ(window.aboutUsView()->appVersionLab()->text(), row.shown) << row.version.toStdString();
    }
    QCoreApplication::setApplicationVersion(saved);
}

TEST(AboutUsView, LinksOpenTheAgreementAndTheWebPageThroughTheirSeams)
{
    QList<QUrl> opened;
    int agreements = 0;
    // Replaces the real opener, so the click is recorded and no browser starts. Returning true
    // reports the address as opened.
    QVAboutUsView::setUrlOpener([&](const QUrl &url) {
        opened.append(url);
        return true;
    });
    QVAboutUsView::setProtocalOpener([&] { ++agreements; });

    QVAboutUsWindowController window;
    window.makeKeyAndOrderFront();
    // The clicks below are sent to real widgets, so the window has to be on screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QVAboutUsView *view = window.aboutUsView();
    EXPECT_EQ(view->protocalBtn()->text(), text("String_125"));
    EXPECT_EQ(view->websiteBtn()->text(), text("String_159"));
    EXPECT_EQ(view->protocalBtn()->cursor().shape(), Qt::PointingHandCursor);

    QTest::mouseClick(view->websiteBtn(), Qt::LeftButton);
    QTest::mouseClick(view->protocalBtn(), Qt::LeftButton);
    // Comparing the whole list also proves that the agreement link opened no web address.
    EXPECT_EQ(opened, QList<QUrl>{QVAboutUsView::companyWebsite()});
    EXPECT_EQ(agreements, 1);

    // Both openers are static and refer to locals of this test. They must be emptied before it
    // returns, or a later click would call into a dead stack frame.
    QVAboutUsView::setUrlOpener({});
    QVAboutUsView::setProtocalOpener({});
}

TEST(AboutUsView, AgreementLinkShowsTheDelegatesAgreementWindow)
{
    registerScreensScenes();
    // With no opener set, the link has to find this delegate by itself. An opener left over from
    // another test would take the click instead.
    AppDelegate delegate;
    QVAboutUsWindowController window;
    window.aboutUsView()->protocalAction();
    QPointer<QVWindowController> agreement = delegate.protocalWindow();
    ASSERT_NE(agreement, nullptr);
    EXPECT_TRUE(agreement->isVisible());
    // A second click must reuse the window in the delegate's slot, so the pointer is compared and
    // not just the visibility.
    window.aboutUsView()->protocalAction();  // the same window again
    EXPECT_EQ(delegate.protocalWindow(), agreement.data());
    agreement->close();
}

TEST(AboutUsView, OkAndTheFramesCloseBothCloseTheWindowAndReportItOnce)
{
    for (bool viaOk : {true, false}) {
        QVAboutUsWindowController window;
        // The spy is connected before either way of closing, so a signal sent twice, once by the
        // button and once by the frame, would be counted as two.
        QSignalSpy closed(&window, &QVWindowController::windowClosed);
        window.makeKeyAndOrderFront();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        if (viaOk)
            window.aboutUsView()->sureAction();
        else
            window.close();
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(closed.count(), 1) << (viaOk ? "OK" : "frame");
    }
}

TEST(CheckVersionView, WaitsTwoSecondsThenShowsTheFixedMessage)
{
    // Declared before the window and so destroyed after it: the panel never outlives the clock it
    // waits on.
    QVManualClock clock;
    QVCheckVersionWindowController window;
    window.makeKeyAndOrderFront();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QVCheckVersionView *view = window.checkVersionView();
    EXPECT_EQ(view->titleLabView()->text(), text("String_145"));
    EXPECT_TRUE(view->isWaiting());
    EXPECT_TRUE(isCovered(view));
    EXPECT_FALSE(view->titleLabView()->isVisible());
    EXPECT_FALSE(view->reminderImgView()->isVisible());

    // Checks both sides of the limit: at 1.99 seconds the panel still waits, and another 0.01
    // completes the two seconds.
    clock.advance(1.99);
    EXPECT_TRUE(view->isWaiting());
    EXPECT_FALSE(view->titleLabView()->isVisible());
    clock.advance(0.01);
    EXPECT_FALSE(view->isWaiting());
    EXPECT_TRUE(view->titleLabView()->isVisible());
    EXPECT_TRUE(view->reminderImgView()->isVisible());
    // The cover goes after its own delay, on the same clock.
    clock.advance(QVBaseViewController::removalDelayMs() / 1000.0);
    // Hiding the cover may need the event loop as well as the clock, so this polls instead of
    // checking at once.
    EXPECT_TRUE(waitFor([&] { return !view->activityIndicatorDeskView()->isVisible(); }));
}

TEST(CheckVersionView, ClosedDuringItsWaitThenOpenedAgainWaitsAgain)
{
    QVManualClock clock;
    // On the heap, because the window deletes itself through the connection made below.
    auto *first = new QVCheckVersionWindowController;
    QPointer<QVCheckVersionView> firstView = first->checkVersionView();
    first->makeKeyAndOrderFront();
    clock.advance(1.0);
    QObject::connect(first, &QVWindowController::windowClosed, first, &QObject::deleteLater);
    firstView->closeAction();
    EXPECT_TRUE(waitFor([&] { return firstView.isNull(); }));
    // The first panel has now been due since second 2 of its wait, as 1.0 and 1.5 make 2.5. Its
    // pending step must not touch the deleted view.
    clock.advance(1.5);  // the closed panel's step falls due with nothing to show on

    QVCheckVersionWindowController second;
    second.makeKeyAndOrderFront();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&second));
    QVCheckVersionView *view = second.checkVersionView();
    EXPECT_TRUE(view->isWaiting());
    EXPECT_TRUE(isCovered(view));
    // The second panel counts from its own opening: one second is not enough although the clock
    // stands at 3.5, and the next one completes its wait.
    clock.advance(1.0);
    EXPECT_TRUE(view->isWaiting());
    clock.advance(1.0);
    EXPECT_FALSE(view->isWaiting());
    EXPECT_TRUE(view->titleLabView()->isVisible());
}
