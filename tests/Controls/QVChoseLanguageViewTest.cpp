/*
 * Drives a drop-down chooser with mouse clicks and direct calls and checks what it shows, lists
 * and reports. Filling the control works out title, list, corner radius and panel height from its
 * type; opening places a separate panel, parented to the window, under the box; choosing a row
 * changes the title, runs the selection callback and closes the panel. The tests therefore set
 * type and texts before the items. Callbacks record into locals of the test body, which are
 * compared afterwards. Mouse clicks go to the QWindow returned by showWindow(), so the tests that
 * send them show the window first.
 */
#include "ControlsTestSupport.h"

#include "QVChoseLanguageView.h"
#include "QVLanguageMenuDeskView.h"

#include <QGridLayout>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <gtest/gtest.h>

using namespace controls_test;

namespace {

QVariantList items(std::initializer_list<const char *> names)
{
    QVariantList list;
    for (const char *n : names)
        list.append(QString::fromLatin1(n));
    return list;
}

struct Window : ::testing::Test {
    QWidget window;
    QWidget *box = nullptr; // a container, so the panel must leave it to be seen
    QVChoseLanguageView *control = nullptr;

    void SetUp() override
    {
        window.resize(400, 300);
        box = new QWidget(&window);
        // With these numbers the control sits at (60, 45) in the window and the box ends at y =
        // 80. An open panel starts at y = 75 and is 45 high, so it reaches y = 120; as a child of
        // the box it would be cut off after 5 pixels.
        box->setGeometry(50, 40, 260, 40);
        control = new QVChoseLanguageView(box);
        control->setGeometry(10, 5, 200, 30);
    }
    // visualRect() answers in viewport coordinates while the click is sent to the window, so the
    // centre has to be mapped up. The row must exist in the model, or the rectangle is empty.
    QPoint rowCentreInWindow(int row)
    {
        QListView *list = control->tableView();
        const QRect r = list->visualRect(list->model()->index(row, 0));
        return list->viewport()->mapTo(&window, r.center());
    }
};

} // namespace

TEST_F(Window, FillingByType)
{
    struct Case {
        const char *name;
        qint64 type;
        QVariantList items;
        int index;
        QString title;
        QVariantList list;
        QVariant current;
        double radius; // the user set 3 before filling
        int panelHeight;
    };
    // The box is 30 high. For the known types, two listed rows give a panel of 45, one gives 30
    // and none gives 0. Index 1 of {A, B, C} picks B and leaves {A, C}; an index outside the items
    // falls back to the first, so 7 picks A and leaves {B, C}. Type 1 picks nothing and lists
    // everything. Types 0 and 1 replace the radius of 3 with 10 and 0, the other two keep it.
    const Case cases[] = {
        {"plain", 0, items({"A", "B", "C"}), 1, "B", items({"A", "C"}), "B", 10, 45},
        {"plain, index too big", 0, items({"A", "B", "C"}), 7, "A", items({"B", "C"}), "A", 10, 45},
        {"plain, negative index", 0, items({"A", "B"}), -1, "A", items({"B"}), "A", 10, 30},
        {"plain, one item", 0, items({"A"}), 0, "A", {}, "A", 10, 0},
        {"placeholder", 1, items({"A", "B"}), 1, "Choose", items({"A", "B"}), {}, 0, 45},
        {"key and value", 2, items({"Documents", "Library"}), 1, "Library", items({"Documents"}), "Library", 3, 30},
        {"unknown type", 5, items({"A", "B"}), 0, "", items({"A", "B"}), {}, 3, 0},
    };
    for (const Case &c : cases) {
        QVChoseLanguageView view(&window);
        view.setGeometry(0, 0, 200, 30);
        view.setType(c.type);
        view.setPleaseHolderString(QStringLiteral("Choose"));
        view.setKeyString(QStringLiteral("Location"));
        view.setCornerRadius(3);
        view.setAllLanguage(c.items, c.index);
        EXPECT_EQ(view.title(), c.title) << c.name;
        EXPECT_EQ(view.sourceArr(), c.list) << c.name;
        EXPECT_EQ(view.currentSelectedObj(), c.current) << c.name;
        EXPECT_EQ(view.cornerRadius(), c.radius) << c.name;
        EXPECT_EQ(view.menuDeskView()->height(), c.panelHeight) << c.name;
    }

    QVChoseLanguageView empty(&window);
    empty.setAllLanguage({}, 0);
    EXPECT_TRUE(empty.sourceArr().isEmpty());
    EXPECT_TRUE(empty.title().isEmpty());
}

// The callback is installed before the items are filled in, yet the log ends with just two
// entries, so filling itself reports nothing. Closing passes 45, the height that goes away, and
// not 0.
TEST_F(Window, PanelOpensBelowTheBoxInTheWindowAndReportsItsHeight)
{
    QList<std::pair<bool, double>> reports;
    control->setClickedBlock([&](bool open, double h) { reports.append({open, h}); });
    control->setAllLanguage(items({"English", "中文", "Deutsch"}), 0);
    QWindow *w = showWindow(&window);

    QTest::mouseClick(w, Qt::LeftButton, {}, centreInWindow(control->menuBtn()));
    ASSERT_TRUE(control->isOpen());
    QVLanguageMenuDeskView *panel = control->menuDeskView();
    EXPECT_EQ(panel->parentWidget(), &window);
    EXPECT_TRUE(panel->isVisible());
    // Below on screen: the panel's top edge is the box's bottom edge.
    EXPECT_EQ(panel->geometry(), QRect(control->mapTo(&window, QPoint(0, 30)), QSize(200, 45)));
    EXPECT_EQ(control->arrowImageName(), QStringLiteral("main54")); // the mouse is on the arrow

    QTest::mouseClick(w, Qt::LeftButton, {}, centreInWindow(control->menuBtn()));
    EXPECT_FALSE(control->isOpen());
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(reports, (QList<std::pair<bool, double>>{{true, 45.0}, {false, 45.0}}));
}

TEST_F(Window, OpenListShowsUpToTwoWholeRowsAndScrollsTheRest)
{
    struct Case {
        const char *name;
        qint64 type;
        QVariantList items;
        int wholeRows;
        bool scrolls;
    };
    // The current item is the first one. Type 0 leaves it out of the list, so two items give one
    // row and four give three; type 1 lists both of its items.
    const Case cases[] = {
        {"one row listed", 0, items({"English", "中文"}), 1, false},
        {"two rows listed", 1, items({"Backups on this computer", "Backups on the drive"}), 2, false},
        {"three rows listed", 0, items({"A", "B", "C", "D"}), 2, true},
    };
    QWindow *w = showWindow(&window);
    for (const Case &c : cases) {
        auto *view = new QVChoseLanguageView(box);
        view->setGeometry(10, 5, 200, 30);
        view->setType(c.type);
        view->setPleaseHolderString(QStringLiteral("Choose"));
        view->setAllLanguage(c.items, 0);
        // A child added to a parent that is already shown stays hidden until show() is called.
        // Without this the click would land on the fixture's own control at the same place.
        view->show();
        QTest::mouseClick(w, Qt::LeftButton, {}, centreInWindow(view->menuBtn()));
        ASSERT_TRUE(view->isOpen()) << c.name;
        QListView *list = view->tableView();
        // The list may still have posted layout work, so row rectangles and the scroll bar are
        // read after it has run.
        QCoreApplication::processEvents();
        for (int row = 0; row < c.wholeRows; ++row) {
            const QRect r = list->visualRect(list->model()->index(row, 0));
            EXPECT_TRUE(list->viewport()->rect().contains(r)) << c.name << " row " << row;
        }
        EXPECT_EQ(list->verticalScrollBar()->isVisible(), c.scrolls) << c.name;
        QTest::mouseClick(w, Qt::LeftButton, {}, centreInWindow(view->menuBtn()));
        delete view;
    }
}

// Growing the window from 400x300 to 700x500 shifts the centred container by (150, 100). The
// control keeps its position inside the container and gets no move event of its own, so the panel,
// which lives in the window, has to follow the move of an ancestor.
TEST(QVChoseLanguageView, OpenPanelStaysBelowTheBoxAsTheLayoutMovesIt)
{
    // The box sits in a centred container, as on the sign-in page.
    QWidget window;
    window.resize(400, 300);
    auto *grid = new QGridLayout(&window);
    auto *container = new QWidget;
    container->setFixedSize(240, 120);
    grid->addWidget(container, 0, 0, Qt::AlignCenter);
    auto *control = new QVChoseLanguageView(container);
    control->setGeometry(20, 10, 200, 30);
    control->setAllLanguage(items({"A", "B", "C"}), 0);
    showWindow(&window);
    control->clickedAction();
    QVLanguageMenuDeskView *panel = control->menuDeskView();
    // Worked out afresh at each call from where the box is now: a height of 30 gives a panel of
    // 45, a height of 40 gives 60.
    auto below = [&] { return QRect(control->mapTo(&window, QPoint(0, control->height())),
                                    QSize(control->width(), control->height() * 3 / 2)); };
    ASSERT_EQ(panel->geometry(), below());

    const QRect before = panel->geometry();
    window.resize(700, 500); // the container moves with the centre
    QCoreApplication::processEvents();
    EXPECT_NE(panel->geometry(), before);
    EXPECT_EQ(panel->geometry(), below());

    // No events are processed between this change and the checks, so the panel has to follow
    // during the call. At a panel height of 60 the list gets 55, which leaves 5 pixels at the
    // bottom.
    control->setGeometry(0, 40, 240, 40); // the box itself moves and grows
    EXPECT_EQ(panel->geometry(), below());
    EXPECT_EQ(control->tableView()->geometry(), QRect(0, 0, 240, 55));

    // Closed, it no longer follows.
    control->clickedAction();
    const QRect closed = panel->geometry();
    window.resize(500, 400);
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->geometry(), closed);
    EXPECT_FALSE(panel->isVisible());
}

// English is current at first and the list is {Chinese}. Pressing row 0 makes Chinese current and
// puts English in row 0; pressing row 0 again swaps them back. The row number is the same both
// times, so choosing must depend on the press and not on a change of selection.
TEST_F(Window, PressingARowChoosesItEvenWhenItIsStillSelected)
{
    QVariantList chosen;
    int closes = 0;
    control->setSelectedBlock([&](const QVariant &item) { chosen.append(item); });
    control->setClickedBlock([&](bool open, double) { closes += open ? 0 : 1; });
    control->setAllLanguage(items({"English", "Chinese"}), 0);
    QWindow *w = showWindow(&window);

    // A one-row list: the same row is pressed twice, and both times it switches.
    for (const char *expected : {"Chinese", "English"}) {
        control->clickedAction();
        QTest::mouseClick(w, Qt::LeftButton, {}, rowCentreInWindow(0));
        EXPECT_EQ(control->title(), QString::fromLatin1(expected));
        EXPECT_FALSE(control->isOpen());
    }
    EXPECT_EQ(chosen, items({"Chinese", "English"}));
    EXPECT_EQ(closes, 2);
    EXPECT_EQ(control->sourceArr(), items({"Chinese"}));
}

TEST_F(Window, ChoicesByType)
{
    struct Case {
        const char *name;
        qint64 type;
        int pressRow;
        QString title;
        QVariantList list;
    };
    // Types 0 and 2 start at B with {A, C} listed. Row 1 is C, and B takes its place, giving {A,
    // B}; row 0 is A, and B takes its place, giving {B, C}. Type 1 lists {A, B, C}, so C is row 2
    // there.
    const Case cases[] = {
        {"plain swaps the chosen item with the current one", 0, 1, "C", items({"A", "B"})},
        {"placeholder keeps every item", 1, 2, "C", items({"A", "B", "C"})},
        {"key and value swaps like plain", 2, 0, "A", items({"B", "C"})},
    };
    for (const Case &c : cases) {
        QVChoseLanguageView view(&window);
        view.setGeometry(0, 0, 200, 30);
        view.setType(c.type);
        view.setPleaseHolderString(QStringLiteral("Choose"));
        QVariant reported;
        view.setSelectedBlock([&](const QVariant &item) { reported = item; });
        view.setAllLanguage(items({"A", "B", "C"}), 1);
        view.clickedAction();
        view.chooseRow(c.pressRow);
        EXPECT_EQ(view.title(), c.title) << c.name;
        EXPECT_EQ(reported, QVariant(c.title)) << c.name;
        EXPECT_EQ(view.sourceArr(), c.list) << c.name;
        EXPECT_FALSE(view.isOpen()) << c.name;
        // Rows outside the list are ignored: the title stays what the valid choice made it.
        view.chooseRow(-1);
        view.chooseRow(9);
        EXPECT_EQ(view.title(), c.title) << c.name;
    }
}

// With one item nothing is left to list, so opening turns the arrow without showing a panel or
// reporting. Closing does report, once and with false; lastOpen starts as true so that the final
// check proves the callback set it.
TEST_F(Window, SingleItemOnlyFlipsTheArrow)
{
    int reports = 0;
    bool lastOpen = true;
    control->setClickedBlock([&](bool open, double) {
        ++reports;
        lastOpen = open;
    });
    control->setAllLanguage(items({"English"}), 0);
    control->clickedAction();
    EXPECT_TRUE(control->isOpen());
    EXPECT_EQ(control->arrowImageName(), QStringLiteral("main4"));
    EXPECT_FALSE(control->menuDeskView()->isVisible());
    EXPECT_EQ(reports, 0);
    control->clickedAction();
    EXPECT_FALSE(control->isOpen());
    EXPECT_EQ(control->arrowImageName(), QStringLiteral("main3"));
    EXPECT_EQ(reports, 1);
    EXPECT_FALSE(lastOpen);
}

// The box is 200 by 30, so (0, 29) and (199, 29) are its lower corner pixels. Closed, the rounding
// leaves them transparent; open, they are filled, the left one with the background and the right
// one with the button colour, so the box meets the panel in a straight edge.
TEST_F(Window, BoxCornersJoinThePanelWhenOpen)
{
    control->setBackgroundColor(Qt::white);
    control->setBtnColor(QColor(229, 229, 229));
    control->setAllLanguage(items({"A", "B", "C"}), 0);
    QImage closed = render(control);
    EXPECT_EQ(closed.pixelColor(0, 29).alpha(), 0);   // lower-left rounded
    EXPECT_EQ(closed.pixelColor(199, 29).alpha(), 0); // lower-right rounded
    EXPECT_TRUE(near(closed.pixelColor(173, 15), QColor(229, 229, 229)));
    control->clickedAction();
    QImage open = render(control);
    EXPECT_TRUE(near(open.pixelColor(0, 29), Qt::white));
    EXPECT_TRUE(near(open.pixelColor(199, 29), QColor(229, 229, 229)));
    EXPECT_EQ(open.pixelColor(0, 0).alpha(), 0); // upper corners stay round
}
