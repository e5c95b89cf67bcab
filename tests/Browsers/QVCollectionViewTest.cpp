// The thumbnail grid: the double-click notification, the selection report
// (also for an empty selection replacing an empty one) and the item colours.
#include "BrowsersTestSupport.h"
#include "QVCollectionView.h"
#include "QVCollectionViewItem.h"
#include "QVItemRoles.h"

#include <QMouseEvent>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <gtest/gtest.h>

using namespace browsers_test;

namespace {

// A shown grid of three file items plus a count of selection reports. The model is declared before
// the view and so is destroyed after it.
struct GridFixture {
    QStandardItemModel model;
    QVCollectionView view;
    int reports = 0;

    GridFixture()
    {
        for (const char *name : {"a.txt", "b.txt", "c.txt"}) {
            auto *item = new QStandardItem;
            item->setData(QVariant::fromValue(file(QString::fromLatin1(name), 10)), QVObjectValueRole);
            model.appendRow(item);
        }
        view.setModel(&model);
        view.resize(400, 200);
        // Installed after setModel, so a report made while the model is being set would not enter
        // the count the tests start from.
        view.setSectionChangedBlock([this] { ++reports; });
        view.show();
        // Row positions come from the laid-out view, so the constructor waits for the window; the
        // outcome itself is not checked.
        [[maybe_unused]] bool exposed = QTest::qWaitForWindowExposed(&view);
    }

    QPoint centre(int row) const { return view.visualRect(model.index(row, 0)).center(); }

    // Goes straight to the viewport, past the window system. The test therefore picks the event
    // type itself and no click timing is involved. The buttons argument is the state after the
    // event, hence none on a release.
    void send(QEvent::Type type, int row)
    {
        const QPointF at = centre(row);
        QMouseEvent event(type, at, view.viewport()->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view.viewport(), &event);
    }
};

} // namespace

TEST(QVCollectionView, DoubleClickPostsOnceAndTripleClickNoMore)
{
    GridFixture f;
    // The notification center is shared by the whole process; the spy counts from here on.
    QSignalSpy posted(&QVCollectionViewNotificationCenter::defaultCenter(),
                      &QVCollectionViewNotificationCenter::QVCollectionViewDoubleClickedNotificationName);

    f.send(QEvent::MouseButtonPress, 1);
    f.send(QEvent::MouseButtonRelease, 1);
    EXPECT_EQ(posted.count(), 0);
    EXPECT_EQ(f.view.selectionIndexes(), QList<int>({1}));
    // Kept as a baseline, so the later check is about the second click alone.
    const int reportsAfterFirstClick = f.reports;

    f.send(QEvent::MouseButtonDblClick, 1);
    f.send(QEvent::MouseButtonRelease, 1);
    // An assertion that stops the test, because the next line reads the first recorded
    // notification.
    ASSERT_EQ(posted.count(), 1);
    const QModelIndex item = posted.at(0).at(0).value<QModelIndex>();
    EXPECT_EQ(protectNodeOfValue(item.data(QVObjectValueRole))->fileName(), "b.txt");
    EXPECT_EQ(f.reports, reportsAfterFirstClick) << "the second click changes no selection";

    // Qt hands the third press of a triple click over as an ordinary press.
    f.send(QEvent::MouseButtonPress, 1);
    f.send(QEvent::MouseButtonRelease, 1);
    EXPECT_EQ(posted.count(), 1);
}

TEST(QVCollectionView, ReportsEverySelectionChangeOnceEvenEmptyOverEmpty)
{
    GridFixture f;
    // Nothing was selected before, so a view that compared old with new and kept quiet would leave
    // the count at 0.
    f.view.setSelectionIndexes({});
    EXPECT_EQ(f.reports, 1) << "a reload's empty selection is reported with nothing selected before";

    f.view.setSelectionIndexes({0, 2});
    EXPECT_EQ(f.reports, 2);
    EXPECT_EQ(f.view.selectionIndexes(), QList<int>({0, 2}));

    // The click replaces two selected rows by another one, which involves both deselecting and
    // selecting, yet must arrive as a single report.
    f.send(QEvent::MouseButtonPress, 1);
    f.send(QEvent::MouseButtonRelease, 1);
    EXPECT_EQ(f.reports, 3) << "one report per user click";
    EXPECT_EQ(f.view.selectionIndexes(), QList<int>({1}));
}

TEST(QVCollectionView, SelectedItemIsPinkOthersWhite)
{
    GridFixture f;
    f.view.setSelectionIndexes({1});
    // Lets pending updates from the new selection run before the picture is taken.
    QCoreApplication::processEvents();
    const QImage shot = f.view.viewport()->grab().toImage();
    // A corner of each tile, away from its picture and name.
    const auto corner = [&](int row) {
        // The grid cell may be larger than the tile, so a rectangle of the tile's size is centred
        // in the cell before its corner is read.
        QRect tile(QPoint(), QSize(QVCollectionViewItem::kItemWidth, QVCollectionViewItem::kItemHeight));
        tile.moveCenter(f.view.visualRect(f.model.index(row, 0)).center());
        return QColor(shot.pixel(tile.topLeft() + QPoint(2, 2)));
    };
    EXPECT_EQ(corner(1), QColor(254, 242, 244));
    EXPECT_EQ(corner(0), QColor(Qt::white));
}

TEST(QVCollectionViewItem, NamesTakeTwoLinesBeforeTheyAreCut)
{
    QFont font;
    font.setPixelSize(11);
    const QFontMetrics metrics(font);
    // Two pixels are left free on either side, the same width as the painted area in the next
    // test.
    const int width = QVCollectionViewItem::kItemWidth - 4;
    struct Case {
        const char *name;
        bool whole; // every character shows
    };
    const Case cases[] = {{"notes.txt", true},
                          {"Taxes 2023", true},
                          {"interview.mp3", true},
                          {"a very long file name that does not fit.docx", false}};
    for (const Case &c : cases) {
        const QString name = QString::fromLatin1(c.name);
        const QStringList lines = QVCollectionViewItem::nameLines(name, font, width);
        EXPECT_LE(lines.size(), 2) << c.name;
        for (const QString &line : lines)
            EXPECT_LE(metrics.horizontalAdvance(line), width) << c.name;
        QString shown = lines.join(QString());
        QString all = name;
        // A line break may swallow a space, so spaces are removed from both sides. Comparing with
        // c.whole also makes the long name fail if it is not cut.
        EXPECT_EQ(shown.remove(QLatin1Char(' ')) == all.remove(QLatin1Char(' ')), c.whole) << c.name;
        // The last four characters must survive: \".txt\" of the first name, \"docx\" of the last.
        EXPECT_TRUE(lines.join(QString()).endsWith(name.right(4))) << c.name; // the extension stays
    }
}

TEST(QVCollectionViewItem, ChineseNamesShowWholeInTheTile)
{
    // The area below the picture, as the item paints it.
    QFont font;
    font.setPixelSize(11);
    const QFontMetrics metrics(font);
    const QRect tile(0, 0, QVCollectionViewItem::kItemWidth, QVCollectionViewItem::kItemHeight);
    // The text area starts at y = 4 + 44 + 2 = 50 and runs to the tile's bottom edge.
    const QRect area(QPoint(2, 4 + 44 + 2), QPoint(tile.right() - 2, tile.bottom()));
    for (const char *name : {"风景 图片.jpg", "照片", "二〇二三年报税资料.pdf", "Taxes 2023", "家庭视频.mp4"}) {
        const QString text = QString::fromUtf8(name);
        const QStringList lines = QVCollectionViewItem::nameLines(text, font, area.width());
        const QList<QRect> rects = QVCollectionViewItem::nameLineRects(lines, font, area);
        // The loop indexes rects by line number, so the sizes have to match first.
        ASSERT_EQ(rects.size(), lines.size());
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // Each line is as tall as its glyphs, the lines stand one under
            // the other, and all stay inside the tile.
            const QRect ink = metrics.boundingRect(lines.at(i));
            EXPECT_GE(rects.at(i).height(), ink.height()) << name;
            EXPECT_LE(rects.at(i).bottom(), tile.bottom()) << name;
            if (i > 0) {
                // QRect::bottom() is the last row inside: a line from 50 with height 13 ends at 62
                // and the next must start at 63, without gap or overlap.
                EXPECT_EQ(rects.at(i).top(), rects.at(i - 1).bottom() + 1) << name;
            }
        }
    }
}
