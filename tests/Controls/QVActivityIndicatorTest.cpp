/*
 * Checks the spinner by calling its frame step by hand, so no test waits for the timer. Each step
 * moves the head one fin down, wrapping from 0 to 11, sets it to full strength and multiplies the
 * others by 0.85. After a stop no head is lit any more, and the steps go on until the fins have
 * faded out. Starting, stopping and recolouring all work on the same list of fin colours, which
 * the drawing test then compares with pixels.
 */
#include "ControlsTestSupport.h"

#include "QVActivityIndicator.h"

#include <QtMath>
#include <gtest/gtest.h>

#include <cmath>

using namespace controls_test;

TEST(QVActivityIndicator, HeadRunsDownwardsAndTheOthersFade)
{
    QVActivityIndicator spinner;
    spinner.startAnimation();
    EXPECT_EQ(spinner.position(), 1);
    const int expected[] = {0, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 11};
    for (int head : expected) {
        spinner.updateFrame();
        ASSERT_EQ(spinner.position(), head);
        EXPECT_FLOAT_EQ(spinner.finColors()[head].alphaF(), 1.0f);
    }
    // Fin 1 led two ticks ago and has faded twice since.
    EXPECT_NEAR(spinner.finColors()[1].alphaF(), std::pow(0.85, 2), 1e-3);
    EXPECT_TRUE(spinner.isAnimating());
    EXPECT_TRUE(spinner.hasTimer());
}

TEST(QVActivityIndicator, StopRightAfterStartFadesOutOverTwentyNineTicks)
{
    QVActivityIndicator spinner;
    spinner.startAnimation();
    spinner.stopAnimation();
    spinner.updateFrame();
    for (const QColor &fin : spinner.finColors())
        EXPECT_NEAR(fin.alphaF(), 0.85, 1e-3);
    // After 28 steps the fins are at about 0.0106 and after 29 at about 0.0090, so the spinner
    // ends between these two values.
    for (int tick = 2; tick <= 28; ++tick)
        spinner.updateFrame();
    EXPECT_TRUE(spinner.isAnimating());
    spinner.updateFrame();
    EXPECT_FALSE(spinner.isAnimating());
    EXPECT_FALSE(spinner.isFadingOut());
    EXPECT_FALSE(spinner.hasTimer());
}

TEST(QVActivityIndicator, StartDuringTheFadeResumesWithTheFadedFins)
{
    QVActivityIndicator spinner;
    spinner.startAnimation();
    spinner.stopAnimation();
    for (int i = 0; i < 5; ++i)
        spinner.updateFrame();
    spinner.startAnimation();
    EXPECT_TRUE(spinner.isAnimating());
    EXPECT_FALSE(spinner.isFadingOut());
    EXPECT_EQ(spinner.position(), 1);
    spinner.updateFrame();
    EXPECT_FLOAT_EQ(spinner.finColors()[0].alphaF(), 1.0f);
    // Five steps of fading and one after the restart. A start that reset the fins would give 0.85
    // here.
    EXPECT_NEAR(spinner.finColors()[5].alphaF(), std::pow(0.85, 6), 1e-3);

    // A start while spinning changes nothing.
    spinner.updateFrame();
    spinner.startAnimation();
    // A start that was not ignored would have put the head back to 1.
    EXPECT_EQ(spinner.position(), 11);
}

TEST(QVActivityIndicator, SetColorChangesTheHueAndKeepsTheFade)
{
    QVActivityIndicator spinner;
    spinner.startAnimation();
    for (int i = 0; i < 4; ++i)
        spinner.updateFrame();
    const QList<QColor> before = spinner.finColors();
    spinner.setColor(Qt::red);
    const QList<QColor> after = spinner.finColors();
    for (int i = 0; i < after.size(); ++i) {
        EXPECT_NEAR(after[i].alphaF(), before[i].alphaF(), 1e-4);
        // rgb() leaves out the alpha value, so this compares the colour alone; the fade is checked
        // separately above.
        EXPECT_EQ(after[i].rgb(), QColor(Qt::red).rgb());
    }
}

TEST(QVActivityIndicator, DrawsClockwiseFinsCentredOnTheShorterSideAndNothingWhenIdle)
{
    QVActivityIndicator spinner;
    spinner.resize(120, 60); // not square: s is 60
    EXPECT_EQ(render(&spinner).pixelColor(60, 30 - 20).alpha(), 0);

    spinner.startAnimation();
    spinner.updateFrame(); // head: fin 0, straight up
    // The distance is 19.8, so the top fin is sampled at y 10 and the opposite one at y 50.
    const double r = 0.33 * 60;
    QImage image = render(&spinner);
    EXPECT_EQ(image.pixelColor(60, qRound(30 - r)).alpha(), 255);
    EXPECT_EQ(image.pixelColor(60, qRound(30 + r)).alpha() < 255, true);
    // Nothing beyond the fins' reach in the wide direction.
    EXPECT_EQ(image.pixelColor(60 + 40, 30).alpha(), 0);

    spinner.updateFrame(); // head: fin 11, one step clockwise of the top
    image = render(&spinner);
    const double a = qDegreesToRadians(30.0);
    const QPoint clockwise(qRound(60 + r * std::sin(a)), qRound(30 - r * std::cos(a)));
    const QPoint anticlockwise(qRound(60 - r * std::sin(a)), qRound(30 - r * std::cos(a)));
    EXPECT_EQ(image.pixelColor(clockwise).alpha(), 255);
    // Fin 1 lies on this side and has faded twice: 0.85 squared times 255 is about 184, below the
    // limit of 200.
    EXPECT_LT(image.pixelColor(anticlockwise).alpha(), 200);
}
