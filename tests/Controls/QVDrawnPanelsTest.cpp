/*
 * Draws four custom widgets into images and checks single pixels, so each rule is tested by the
 * paint it leaves and not by a getter alone. A test sets up the widget, renders it, then reads
 * points picked just inside or just outside a shape. An alpha of 0 means that nothing was painted
 * there, and near() compares colours with some tolerance. The row view is the exception in how it
 * draws: it paints through a QPainter onto an image that the test owns and clears before each
 * draw.
 */
#include "ControlsTestSupport.h"

#include "QVCornerCustomView.h"
#include "QVProgressBar.h"
#include "QVRegistPWTipView.h"
#include "QVTableRowView.h"

#include <QPainter>
#include <gtest/gtest.h>

using namespace controls_test;

TEST(QVProgressBar, FillsByProgress)
{
    const QColor progress(4, 188, 38);
    struct Case {
        double p;
        int boundary; // first x in the normal colour
    };
    // On a bar 200 wide, 0.25 fills up to x = 50. Values out of range are clamped: 1.2 fills the
    // same 200 as 1.0, and -1 fills nothing, as 0 does.
    const Case cases[] = {{0.5, 100}, {1.2, 200}, {1.0, 200}, {-1, 0}, {0, 0}, {0.25, 50}};
    for (const Case &c : cases) {
        QVProgressBar bar;
        bar.resize(200, 8);
        bar.setProgress(c.p);
        const QImage image = render(&bar);
        // A boundary of 0 has no filled pixel to its left and one of 200 has no pixel at its
        // right, so these guards keep the sampled x within 0 to 199.
        if (c.boundary > 0) {
            EXPECT_TRUE(near(image.pixelColor(c.boundary - 1, 4), progress)) << c.p;
        }
        if (c.boundary < 200) {
            EXPECT_TRUE(near(image.pixelColor(c.boundary, 4), Qt::white)) << c.p;
        }
    }
}

TEST(QVCornerCustomView, FillsTheChosenCornersOnly)
{
    QVCornerCustomView view;
    view.resize(100, 40);
    EXPECT_EQ(render(&view).pixelColor(50, 20).alpha(), 0); // no colour yet

    view.setCornerValue(12, Qt::black, 5); // upper corners, as a title bar
    const QImage image = render(&view);
    // The upper corner pixels lie outside the rounded shape and stay transparent, while the lower
    // ones are filled right into the corner.
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(image.pixelColor(99, 0).alpha(), 0);
    EXPECT_TRUE(near(image.pixelColor(0, 39), Qt::black));
    EXPECT_TRUE(near(image.pixelColor(99, 39), Qt::black));
    EXPECT_TRUE(near(image.pixelColor(50, 20), Qt::black));
}

TEST(QVTableRowView, BackgroundAndSelection)
{
    QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
    // Clearing the image first means that a transparent pixel afterwards proves this call painted
    // nothing. Drawing the selection gives no result to pass on, so the comma expression reports
    // true for it.
    auto draw = [&](const QVTableRowView &row, bool selection) {
        image.fill(Qt::transparent);
        QPainter p(&image);
        const bool drew = selection ? (row.drawSelectionInRect(&p, image.rect()), true)
                                    : row.drawBackgroundInRect(&p, image.rect());
        return drew;
    };
    QVTableRowView table = QVTableRowView::forRow(3, true);
    EXPECT_EQ(table.identifier(), QStringLiteral("QVRowView"));
    EXPECT_TRUE(table.isTargetForDropOperation());
    EXPECT_EQ(table.rowIndex(), 3);
    EXPECT_TRUE(draw(table, false));
    EXPECT_TRUE(near(image.pixelColor(5, 5), Qt::white)); // odd row: second colour
    // With two colours the row index picks by remainder: 4 % 2 = 0 takes the first, where row 3
    // took the second.
    table.setRowIndex(4);
    draw(table, false);
    EXPECT_TRUE(near(image.pixelColor(5, 5), QColor(245, 246, 248)));

    QVTableRowView three;
    three.setAlternateBackColors({Qt::red, Qt::green, Qt::blue});
    EXPECT_FALSE(draw(three, false)); // the view's own background applies
    EXPECT_EQ(image.pixelColor(5, 5).alpha(), 0);

    draw(three, true);
    EXPECT_TRUE(near(image.pixelColor(5, 5), QColor(254, 242, 244)));
    three.setSelectionHighlightStyle(QVTableRowView::SelectionHighlightStyle::None);
    // The same call painted the highlight a moment ago, so the empty pixel comes from the style
    // alone.
    draw(three, true);
    EXPECT_EQ(image.pixelColor(5, 5).alpha(), 0);
}

TEST(QVRegistPWTipView, SizedToItsTextWithTheArrowOnTop)
{
    QVRegistPWTipView tip;
    tip.setTipString(QString());
    EXPECT_TRUE(tip.tipString().isNull());

    tip.setTipString(QStringLiteral("At least 6 characters"));
    const QSizeF text = tip.strSize();
    EXPECT_GT(text.width(), 50);
    EXPECT_EQ(tip.pos(), QPoint(0, 0));
    // The tip is the text plus 6 across and 10 down; the tolerance of 1 allows for rounding to
    // whole pixels.
    EXPECT_NEAR(tip.width(), text.width() + 6, 1.0);
    EXPECT_NEAR(tip.height(), text.height() + 10, 1.0);

    const QSize before = tip.size();
    // A null string given after a real one changes neither the text nor the size.
    tip.setTipString(QString());
    EXPECT_EQ(tip.tipString(), QStringLiteral("At least 6 characters"));
    EXPECT_EQ(tip.size(), before);

    const QImage image = render(&tip);
    const QColor fill(239, 155, 149);
    EXPECT_TRUE(near(image.pixelColor(tip.width() / 2, 3), fill, 40)); // the arrow
    EXPECT_EQ(image.pixelColor(1, 2).alpha(), 0);                      // beside it, above the box
    EXPECT_TRUE(near(image.pixelColor(1, tip.height() - 1), fill));
    EXPECT_TRUE(near(image.pixelColor(1, 7), fill));
}
