// The sortable header: click rule, reported sort types, images per column,
// hover through the tracking area, and the sort state outliving a header.
#include "QVClock.h"
#include "QVItemRoles.h"
#include "QVTableHeaderView.h"

#include <QApplication>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Keeps each reported sort type in order, so a test can check the latest one and also that nothing
// was reported.
struct Recorder : QVTableHeaderViewDelegate {
    QList<qint64> reports;
    void tableHeaderView(QVTableHeaderView *, qint64 type) override { reports.append(type); }
};

// A table with the columns "name", "date", "size", 100 points wide each.
struct HeaderFixture {
    QStandardItemModel model{2, 3};
    QTableView table;
    // A plain pointer, because the table takes ownership of the header when it is set and deletes
    // it later.
    QVTableHeaderView *header = new QVTableHeaderView;
    Recorder recorder;

    HeaderFixture()
    {
        const char *ids[] = {"name", "date", "size"};
        for (int c = 0; c < 3; ++c) {
            // The titles are the identifiers in capitals, so the two roles hold different text and
            // cannot be mistaken for each other.
            model.setHeaderData(c, Qt::Horizontal, QString::fromLatin1(ids[c]).toUpper(), Qt::DisplayRole);
            model.setHeaderData(c, Qt::Horizontal, QString::fromLatin1(ids[c]), QVColumnIdentifierRole);
        }
        table.setHorizontalHeader(header);
        table.setModel(&model);
        table.verticalHeader()->hide();
        // A stretched last section would fill the table. Without it the three sections end at 300
        // in a table 500 wide, which leaves empty header to click on at 400.
        header->setStretchLastSection(false);
        for (int c = 0; c < 3; ++c)
            header->resizeSection(c, 100);
        table.resize(500, 200);
        header->setHeaderDelegate(&recorder);
        table.show();
        [[maybe_unused]] bool exposed = QTest::qWaitForWindowExposed(&table);
    }

    QStringList images() const
    {
        return {header->imageNameForColumn(0), header->imageNameForColumn(1), header->imageNameForColumn(2)};
    }

    void click(int x) { QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, 5)); }

    // Sends the move straight to the viewport with no button held, so hovering does not depend on
    // where the real pointer is.
    void move(int x)
    {
        QMouseEvent event(QEvent::MouseMove, QPointF(x, 5), header->viewport()->mapToGlobal(QPointF(x, 5)),
                          Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(header->viewport(), &event);
    }
};

} // namespace

TEST(QVTableHeaderView, ClickSequenceReportsSortTypesAndImages)
{
    // The state is shared by the whole process, so each test sets its own starting value and does
    // not depend on which test ran before.
    QVTableHeaderView::setSortStateForTesting(0);
    HeaderFixture f;
    EXPECT_EQ(f.images(), QStringList({"", "", ""}));  // sorting starts switched off
    f.header->setIsSupportSort(true);
    EXPECT_EQ(f.images(), QStringList({"main34", "main36", "main36"}));

    struct Step {
        const char *what;
        int x;
        qint64 report;
        int clickedIndex;
        QStringList images;
    };
    // A sort type is twice the column number, plus one for the second direction. A click on
    // another column starts with its first direction, a click on the sorted column flips it.
    // Starting from 0, name flips to 1, date gives 2 and then 3, size gives 4, and the empty area
    // goes back to name with 0. The steps build on each other, so their order matters.
    const Step steps[] = {
        {"name", 50, 1, 0, {"main35", "main36", "main36"}},
        {"date", 150, 2, 1, {"main36", "main34", "main36"}},
        {"date again", 150, 3, 1, {"main36", "main35", "main36"}},
        {"size", 250, 4, 2, {"main36", "main36", "main34"}},
        {"right of the last column counts as name", 400, 0, 0, {"main34", "main36", "main36"}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        f.click(step.x);
        ASSERT_FALSE(f.recorder.reports.isEmpty());
        EXPECT_EQ(f.recorder.reports.last(), step.report);
        EXPECT_EQ(f.header->myClickedIndex(), step.clickedIndex);
        EXPECT_EQ(f.images(), step.images);
    }
    EXPECT_EQ(f.recorder.reports.size(), 5);

    // A right or middle click on a title is no sort click.
    for (const Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton})
        QTest::mouseClick(f.header->viewport(), button, {}, QPoint(150, 5));
    EXPECT_EQ(f.recorder.reports.size(), 5);
    // A counted click on date would have turned 0 into 2.
    EXPECT_EQ(QVTableHeaderView::sortState(), 0);
    EXPECT_EQ(f.header->myClickedIndex(), 0);

    // Sort off: titles only, no report, no change of state, but the click is recorded.
    f.header->setIsSupportSort(false);
    f.click(250);
    EXPECT_EQ(f.recorder.reports.size(), 5);
    EXPECT_EQ(QVTableHeaderView::sortState(), 0);
    EXPECT_EQ(f.header->myClickedIndex(), 2);
    EXPECT_EQ(f.images(), QStringList({"", "", ""}));
}

TEST(QVTableHeaderView, HoverSwapsImagesOnlyOnceTheTrackingAreaExists)
{
    QVTableHeaderView::setSortStateForTesting(2);  // date ascending
    // Made before the header, whose tracking area appears only after a delay on this clock.
    QVManualClock clock;
    HeaderFixture f;
    f.header->setIsSupportSort(true);
    f.table.activateWindow();
    QApplication::setActiveWindow(&f.table);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.table));

    f.move(50);
    EXPECT_FALSE(f.header->isHoverInHeader()) << "no tracking area before half a second";
    clock.advance(0.5);
    ASSERT_FALSE(f.header->trackingArea().isEmpty());

    f.move(50);
    EXPECT_TRUE(f.header->isHoverInHeader());
    // The picture under the pointer depends on the column's sort state: an unsorted column changes
    // from main36 to main59, the sorted one from main34 to main57. Only the hovered column
    // changes, and the one left behind gets its normal picture back.
    EXPECT_EQ(f.images(), QStringList({"main59", "main34", "main36"}));
    f.move(150);
    EXPECT_EQ(f.images(), QStringList({"main36", "main57", "main36"}));
    f.move(250);
    EXPECT_EQ(f.images(), QStringList({"main36", "main34", "main59"}));

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(f.header->viewport(), &leave);
    EXPECT_FALSE(f.header->isHoverInHeader());
    EXPECT_EQ(f.images(), QStringList({"main36", "main34", "main36"}));
}

// The state belongs to the process, not to a header: after the main view is
// made again, a new header shows and advances the last state.
TEST(QVTableHeaderView, SortStateOutlivesTheHeaderThatSetIt)
{
    QVTableHeaderView::setSortStateForTesting(0);
    {
        HeaderFixture first;
        first.header->setIsSupportSort(true);
        // The first click moves the state from name to date, 0 to 2, and the second flips it to 3.
        first.click(150);
        first.click(150);
        ASSERT_EQ(QVTableHeaderView::sortState(), 3);
    }
    HeaderFixture second;
    second.header->setIsSupportSort(true);
    EXPECT_EQ(second.images(), QStringList({"main36", "main35", "main36"}));
    second.click(150);
    // The new header flips the inherited 3 to 2. With a state of its own starting at 0, the
    // pictures checked above would already differ.
    EXPECT_EQ(second.recorder.reports, QList<qint64>({2}));
}
