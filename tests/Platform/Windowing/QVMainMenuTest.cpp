#include "QVMainMenu.h"
#include "QVWindowController.h"

#include <QAction>
#include <QLabel>
#include <QMenuBar>
#include <gtest/gtest.h>

namespace {

QStringList identifiers(const QList<QAction *> &actions)
{
    QStringList ids;
    for (QAction *a : actions)
        ids << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
    return ids;
}

// A window that carries the bar, as the main window does.
class BarWindow : public QVWindowController
{
public:
    using QVWindowController::QVWindowController;

protected:
    bool showsMainMenu() const override { return true; }
};

} // namespace

TEST(QVMainMenu, ProgramMenuHasTheFiveMenusAndEveryItemOffButQuit)
{
    std::unique_ptr<QMenu> root(QVMainMenu::buildProgramMenu());
    EXPECT_EQ(identifiers(root->actions()),
              (QStringList{"mainItemSubOne", "mainItemSubTwo", "mainItemSubThree", "mainItemSubFour",
                           "mainItemSubFive"}));
    const QStringList items{"create", "createDir", "addFile", "saveFileTo", "lock", "exist", "copy", "cut",
                            "paste", "rename", "delete", "moveToDir", "selecteAll", "detailInfo", "list",
                            "thumb", "attribute", "changePW", "backupData", "restoreData", "format",
                            "location", "timeout", "updata", "about"};
    for (const QString &id : items) {
        QAction *item = QVMainMenu::findItem(root.get(), id);
        ASSERT_NE(item, nullptr) << qPrintable(id);
        if (id != QLatin1String("create")) {
            EXPECT_EQ(item->isEnabled(), id == QLatin1String("exist")) << qPrintable(id);
        }
    }
    // "createDir" lives one level down, inside "create".
    QAction *create = QVMainMenu::findItem(root.get(), QStringLiteral("create"));
    ASSERT_NE(create->menu(), nullptr);
    EXPECT_EQ(identifiers(create->menu()->actions()), QStringList{"createDir"});
}

TEST(QVMainMenu, EveryWindowWithABarShowsTheSameMenusAndFollowsTheRoot)
{
    QVMainMenu &menu = QVMainMenu::sharedMainMenu();
    BarWindow one(new QLabel), two(new QLabel);
    one.loadWindowIfNeeded();
    two.loadWindowIfNeeded();
    EXPECT_EQ(one.windowTitle(), QStringLiteral("Quorvault"));

    // A small panel has no bar, and its content keeps its size.
    auto *content = new QLabel;
    content->resize(300, 120);
    QVWindowController panel(content);
    panel.loadWindowIfNeeded();
    EXPECT_EQ(panel.menuWidget(), nullptr);
    EXPECT_EQ(panel.size(), QSize(300, 120));
    EXPECT_EQ(one.menuBar()->actions(), menu.mainMenu()->actions());
    EXPECT_EQ(two.menuBar()->actions(), menu.mainMenu()->actions());

    // One item object in both windows: switching it switches it everywhere.
    QAction *copy = menu.itemWithIdentifier(QStringLiteral("copy"));
    QMenu *edit = menu.topLevelMenus().at(1);
    EXPECT_TRUE(edit->actions().contains(copy));
    EXPECT_EQ(two.menuBar()->actions().at(1)->menu(), edit);

    // A top-level item added to the root shows in the bars at once.
    QAction *extra = menu.mainMenu()->addAction(QStringLiteral("extra"));
    EXPECT_EQ(one.menuBar()->actions().last(), extra);
    delete extra;
    EXPECT_EQ(two.menuBar()->actions(), menu.mainMenu()->actions());

    // Another root replaces what every bar shows.
    auto *fixture = new QMenu;
    fixture->addMenu(QStringLiteral("only"))->menuAction()->setObjectName(QStringLiteral("mainItemSubOne"));
    QMenu *program = QVMainMenu::buildProgramMenu();
    menu.setMainMenu(fixture);
    EXPECT_EQ(identifiers(one.menuBar()->actions()), QStringList{"mainItemSubOne"});
    menu.setMainMenu(program);
    EXPECT_EQ(two.menuBar()->actions().size(), 5);
}

TEST(QVMainMenu, AnItemIsOnWhileItHasATargetAndAnAction)
{
    QAction item;
    int runs = 0;
    {
        QObject target;
        QVMainMenu::setItemAction(&item, &target, [&runs] { ++runs; });
        EXPECT_TRUE(item.isEnabled());
        EXPECT_EQ(QVMainMenu::itemTarget(&item), &target);
        item.trigger();
        EXPECT_EQ(runs, 1);

        // A new action replaces the old one: one trigger, one run.
        QVMainMenu::setItemAction(&item, &target, [&runs] { runs += 10; });
        item.trigger();
        EXPECT_EQ(runs, 11);

        QVMainMenu::clearItemAction(&item);
        EXPECT_FALSE(item.isEnabled());
        EXPECT_EQ(QVMainMenu::itemTarget(&item), nullptr);
        item.setEnabled(true);
        item.trigger();
        EXPECT_EQ(runs, 11);

        QVMainMenu::setItemAction(&item, &target, [&runs] { ++runs; });
    }
    // The target went away: the item is off.
    EXPECT_FALSE(item.isEnabled());
    EXPECT_EQ(QVMainMenu::itemTarget(&item), nullptr);
}
