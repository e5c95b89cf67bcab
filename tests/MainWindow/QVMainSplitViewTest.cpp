// The split view's tip bubble: its size from the text, its place under the
// hovered button, one bubble for every tip, and a divider that draws nothing.
#include "QVMainSplitTipView.h"
#include "QVMainSplitView.h"

#include <QImage>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// What the widget itself draws, over transparency.
QImage drawnBy(QWidget *w)
{
    QImage image(w->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // Empty render flags leave out the defaults, which would paint the window background and the
    // children, so an untouched pixel keeps alpha 0.
    w->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

struct SplitFixture {
    QVMainSplitView split;
    QWidget *up = new QWidget;
    QWidget *down = new QWidget;

    SplitFixture()
    {
        // addWidget makes the splitter the parent of the pane, which is why the panes are created
        // with new and never deleted here.
        split.addWidget(up);
        split.addWidget(down);
        split.resize(600, 400);
        split.setSizes({300, 100});
        split.show();
        // The bubble is placed from the upper pane's height, so the layout has to be settled by
        // showing the window first.
        [[maybe_unused]] bool exposed = QTest::qWaitForWindowExposed(&split);
    }
};

} // namespace

TEST(QVMainSplitView, BubbleTakesTheTextSizePlusMarginsAndSitsUnderX)
{
    SplitFixture f;
    const struct {
        const char *tip;
    } tips[] = {{"a"}, {"Add files from the computer to the vault"}};
    int previousWidth = 0;
    for (const auto &t : tips) {
        SCOPED_TRACE(t.tip);
        f.split.showTipViewWithString(QString::fromLatin1(t.tip), 200);
        QVMainSplitTipView *bubble = f.split.tipView();
        const QSizeF text = bubble->strSize();
        ASSERT_GT(text.width(), 0);
        // Sizes are rounded up so that the text is never cut: a text 40.2 wide gives 46.2 and so a
        // bubble of 47.
        EXPECT_EQ(bubble->width(), int(std::ceil(text.width() + 6)));
        EXPECT_EQ(bubble->height(), int(std::ceil(text.height() + 10)));
        // Whole pixel positions can put the bubble's centre up to one pixel away from the x that
        // was asked for.
        EXPECT_NEAR(bubble->x() + bubble->width() * 0.5, 200, 1);
        // The bubble starts 8 pixels above the lower edge of the upper pane, so it overlaps that
        // pane.
        EXPECT_EQ(bubble->y(), f.up->height() - 8);
        // The second text is longer, so its bubble must be wider than the one left by the first.
        EXPECT_GT(bubble->width(), previousWidth);
        previousWidth = bubble->width();
    }
}

TEST(QVMainSplitView, ASecondTipReplacesTheFirstAndHideRemovesIt)
{
    SplitFixture f;
    f.split.showTipViewWithString(QStringLiteral("Back"), 100);
    f.split.showTipViewWithString(QStringLiteral("Forward"), 300);
    EXPECT_EQ(f.split.findChildren<QVMainSplitTipView *>().size(), 1);
    EXPECT_EQ(f.split.tipView()->tipString(), "Forward");
    EXPECT_TRUE(f.split.isTipShown());
    // QSplitter can turn a child widget into a pane by itself, which would make this count 3 and
    // disturb the layout.
    EXPECT_EQ(f.split.count(), 2) << "the bubble is no pane";

    f.split.showTipViewWithString(QString(), 300);  // an empty tip keeps the last text and size
    EXPECT_EQ(f.split.tipView()->tipString(), "Forward");

    f.split.hideTipView();
    EXPECT_FALSE(f.split.isTipShown());
}

TEST(QVMainSplitView, BubbleIsBlackWithItsArrowOnTopAndTheDividerDrawsNothing)
{
    SplitFixture f;
    f.split.showTipViewWithString(QStringLiteral("Paste"), 200);
    QVMainSplitTipView *bubble = f.split.tipView();
    const QImage image = drawnBy(bubble);
    const int w = image.width();
    // The arrow's tip at the top centre, the box's corners below the arrow.
    EXPECT_EQ(QColor(image.pixel(w / 2, 2)), QColor(Qt::black));
    EXPECT_EQ(qAlpha(image.pixel(1, 1)), 0) << "beside the arrow lies no box";
    EXPECT_EQ(QColor(image.pixel(1, image.height() - 2)), QColor(Qt::black));

    // Handle 1 is the one between the two panes; QSplitter keeps handle 0, before the first pane,
    // hidden.
    QSplitterHandle *handle = f.split.handle(1);
    const QImage drawn = drawnBy(handle);
    EXPECT_EQ(qAlpha(drawn.pixel(drawn.width() / 2, 0)), 0);
}
