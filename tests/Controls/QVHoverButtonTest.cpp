/*
 * Drives two hover buttons through enabling, hovering and clicking, and checks what they paint,
 * which icon they show and how often their action runs. State tests set colours or icons, send a
 * hover and then render or compare cache keys. Click tests share one template that sends real
 * mouse events to a shown window and moves a manual clock, so the delayed action can be observed
 * on both sides of its deadline. The fixture shortens that delay, which is a setting shared by the
 * process, while a separate test checks the default.
 */
#include "ControlsTestSupport.h"

#include "HoverExtend.h"
#include "QVHoverButton.h"
#include "QVHoverImgBtn.h"
#include "QVClock.h"
#include "scoped_setting.h"

#include <QPushButton>
#include <gtest/gtest.h>

#include <memory>

using namespace controls_test;

namespace {

const QColor kNormal(227, 9, 32);
const QColor kHover(172, 9, 0);
const QColor kDisabled(239, 155, 149);

QColor backgroundAt(QVHoverButton &b)
{
    // The sample lies near the left edge at half height, which stays inside the shape even when
    // the corners are rounded.
    return render(&b).pixelColor(2, b.height() / 2);
}

} // namespace

TEST(QVHoverButton, BackgroundByState)
{
    struct Case {
        bool enabled;
        bool hovered;
        bool coloursSet;
        QColor expected;
    };
    const Case cases[] = {
        {true, false, true, kNormal},
        {true, true, true, kHover},
        {false, false, true, kDisabled},
        {false, true, true, kDisabled}, // disabled wins over hover
        {true, false, false, QColor(170, 170, 170)},
        {true, true, false, QColor(128, 128, 128)},
        {false, false, false, QColor(85, 85, 85)},
    };
    for (const Case &c : cases) {
        QVHoverButton b;
        b.resize(100, 32);
        if (c.coloursSet) {
            b.setNormalBackColor(kNormal);
            b.setHoverBackColor(kHover);
            b.setDisableBackColor(kDisabled);
        }
        b.setIsEnable(c.enabled);
        // The hover is sent after the button was disabled: mouseIsIn() still follows the pointer
        // then, though the background stays the disabled one.
        hover(&b, c.hovered);
        EXPECT_EQ(b.mouseIsIn(), c.hovered);
        EXPECT_TRUE(near(backgroundAt(b), c.expected))
            << "enabled " << c.enabled << " hovered " << c.hovered << " set " << c.coloursSet << ": "
            << backgroundAt(b).name().toStdString();
    }
}

TEST(QVHoverButton, CornerRadiusWaitsForTheNextRefresh)
{
    QVHoverButton b;
    b.resize(100, 32);
    b.setNormalBackColor(kNormal);
    b.setCornerRadius(10);
    // The new radius is stored but not yet applied, so the corner pixel still has the background
    // colour.
    EXPECT_TRUE(near(render(&b).pixelColor(0, 0), kNormal));
    b.setHoverBackColor(kHover); // any refresh
    EXPECT_EQ(render(&b).pixelColor(0, 0).alpha(), 0);
    EXPECT_TRUE(near(render(&b).pixelColor(2, 16), kNormal));
}

TEST(QVHoverButton, TitleColoursAndTheStandInTitle)
{
    QVHoverButton b;
    b.resize(100, 32);
    // Both backgrounds are black so that a white, green or red pixel can come only from the title.
    b.setNormalBackColor(Qt::black);
    b.setHoverBackColor(Qt::black);
    auto hasPixel = [](const QImage &image, const QColor &c) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (near(image.pixelColor(x, y), c, 10))
                    return true;
        return false;
    };
    // An unset title is replaced by the stand-in when drawn.
    render(&b);
    EXPECT_EQ(b.title(), QStringLiteral("按钮"));
    // Unset title colour: white.
    b.setTitle(QStringLiteral("OK"));
    EXPECT_TRUE(hasPixel(render(&b), Qt::white));

    b.setTitleColor(Qt::green);
    b.setHoverTitleColor(Qt::red);
    EXPECT_TRUE(hasPixel(render(&b), Qt::green));
    hover(&b, true);
    EXPECT_TRUE(hasPixel(render(&b), Qt::red));
    EXPECT_FALSE(hasPixel(render(&b), Qt::green));
    hover(&b, false);
    EXPECT_TRUE(hasPixel(render(&b), Qt::green));
}

TEST(QVHoverImgBtn, ImageFollowsStateAndHoverCallbacksRunWhileDisabled)
{
    // The four icons look alike in size, so they are told apart by cacheKey(), which differs
    // between separately created pixmaps.
    const QIcon normal(QPixmap(8, 8)), hovered(QPixmap(8, 8)), disabled(QPixmap(8, 8)), later(QPixmap(8, 8));
    QVHoverImgBtn b;
    int in = 0, out = 0;
    b.setMouseHoverBlock([&] { ++in; });
    b.setMouseOutBlock([&] { ++out; });
    b.setNormalImg(normal);
    b.setHoverImg(hovered);
    b.setDisableImg(disabled);
    EXPECT_EQ(b.shownImg().cacheKey(), normal.cacheKey());
    hover(&b, true);
    EXPECT_EQ(b.shownImg().cacheKey(), hovered.cacheKey());
    b.setIsEnable(false);
    EXPECT_EQ(b.shownImg().cacheKey(), disabled.cacheKey());
    // A new disabled image waits for the next state change.
    b.setDisableImg(later);
    EXPECT_EQ(b.shownImg().cacheKey(), disabled.cacheKey());
    // Leaving a disabled button still counts as a state change: it runs the out callback and picks
    // up the later image.
    hover(&b, false);
    EXPECT_EQ(b.shownImg().cacheKey(), later.cacheKey());
    EXPECT_EQ(in, 1);
    EXPECT_EQ(out, 1);
}

// The click rule, the same for both drawn buttons.
namespace {

struct ClickCase {
    const char *name;
    bool enabled;
    bool releaseInside;
    int clicks;
    int expectedActions;
};

// Returns how many actions ran once the full delay had passed after c.clicks quick press and
// release pairs. With dropTargetFirst the target is destroyed between the last release and the
// send.
template <typename Button>
int runClicks(const ClickCase &c, bool dropTargetFirst = false)
{
    QVManualClock clock;
    QWidget window;
    window.resize(200, 100);
    auto *button = new Button(&window);
    button->setGeometry(20, 20, 80, 30);
    QObject target;
    auto owner = std::make_unique<QObject>();
    int actions = 0;
    // The two classes name their setters differently. The branch not taken is discarded for each
    // Button type, so it need not compile for that class.
    if constexpr (std::is_same_v<Button, QVHoverButton>) {
        button->setTarget(dropTargetFirst ? owner.get() : &target);
        button->setAction([&](QVHoverButton *sender) {
            EXPECT_EQ(sender, button);
            ++actions;
        });
    } else {
        button->setBtnTaget(dropTargetFirst ? owner.get() : &target);
        button->setBtnAction([&](QVHoverImgBtn *sender) {
            EXPECT_EQ(sender, button);
            ++actions;
        });
    }
    button->setIsEnable(c.enabled);
    QWindow *w = showWindow(&window);
    const QPoint inside = centreInWindow(button);
    // The button covers x 20 to 99 and y 20 to 49, so this point misses it but is still within the
    // 200 by 100 window.
    const QPoint outside(150, 80);
    for (int i = 0; i < c.clicks; ++i) {
        QTest::mousePress(w, Qt::LeftButton, {}, inside);
        QTest::mouseRelease(w, Qt::LeftButton, {}, c.releaseInside ? inside : outside);
    }
    if (dropTargetFirst)
        owner.reset();
    // Nothing is sent before the delay has passed.
    EXPECT_EQ(actions, 0);
    // With the fixture's 30 ms this advances 29 ms, where nothing may have run, and the next step
    // adds the last millisecond.
    clock.advance((QVHoverButton::actionDelayMs() - 1) / 1000.0);
    EXPECT_EQ(actions, 0);
    clock.advance(0.001);
    return actions;
}

const ClickCase kClickCases[] = {
    {"one click", true, true, 1, 1},
    {"double click acts once", true, true, 2, 1},
    {"triple click acts once", true, true, 3, 1},
    {"released outside", true, false, 1, 0},
    {"disabled", false, true, 1, 0},
};

struct DrawnButtonClicks : ::testing::Test {
    // The delay is static and so common to all buttons; the test of the default expects 100, so
    // the 30 must not outlast a test of this fixture.
    ScopedSetting<int> delay{QVHoverButton::actionDelayMs, QVHoverButton::setActionDelayMs, 30};
};

} // namespace

TEST_F(DrawnButtonClicks, ActOnceOnReleaseInsideAfterTheDelay)
{
    for (const ClickCase &c : kClickCases) {
        EXPECT_EQ(runClicks<QVHoverButton>(c), c.expectedActions) << "QVHoverButton: " << c.name;
        EXPECT_EQ(runClicks<QVHoverImgBtn>(c), c.expectedActions) << "QVHoverImgBtn: " << c.name;
    }
    // A target gone before the send receives nothing.
    EXPECT_EQ(runClicks<QVHoverButton>(kClickCases[0], true), 0);
    // The same case acts once while its target lives, so the 0 comes from the lost target.
    EXPECT_EQ(runClicks<QVHoverImgBtn>(kClickCases[0], true), 0);
}

TEST(QVHoverButton, DefaultDelayIsATenthOfASecond)
{
    EXPECT_EQ(QVHoverButton::actionDelayMs(), 100);
}

TEST(HoverExtend, PlatformButtonShowsThePointingHand)
{
    QPushButton button;
    EXPECT_EQ(button.cursor().shape(), Qt::ArrowCursor);
    registeMouseHoverAction(&button);
    // Registering a second time must be harmless, and the cursor stays the pointing hand.
    registeMouseHoverAction(&button);
    EXPECT_EQ(button.cursor().shape(), Qt::PointingHandCursor);
}
