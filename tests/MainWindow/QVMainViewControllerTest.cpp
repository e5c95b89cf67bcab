// The main view's shell: the state right after load, the context menu, the
// enabling table by dock index, tips, teardown.
#include "QVHoverImgBtn.h"
#include "QVMainViewController.h"
#include "QVProtectTabViewController.h"
#include "QVMainMenu.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include <memory>

namespace {

// The program's own menu structure, apart from the shared one.
struct ProgramMenu {
    std::unique_ptr<QMenu> root{QVMainMenu::buildProgramMenu()};
    QList<QMenu *> list() const
    {
        QList<QMenu *> out;
        for (QAction *top : root->actions())
            out.append(top->menu());
        return out;
    }
    QAction *find(const QString &id) const { return QVMainMenu::findItem(root.get(), id); }
};

class MainViewTest : public ::testing::Test
{
protected:
    ProgramMenu menu;
    std::unique_ptr<QVMainViewController> view;

    void SetUp() override { makeView(); }

    void makeView()
    {
        view = std::make_unique<QVMainViewController>();
        view->setMainMenus(menu.list());
        view->resize(1200, 760);
        view->loadViewIfNeeded();
    }

    bool on(const char *id) const
    {
        QAction *a = menu.find(QString::fromLatin1(id));
        return a && a->isEnabled() && QVMainMenu::itemTarget(a);
    }
    bool copyOn(const char *id) const
    {
        QAction *a = view->acquireProtectMenuItemWithId(QString::fromLatin1(id));
        return a && a->isEnabled();
    }
    QList<bool> dock() const
    {
        QList<bool> out;
        for (qint64 i = 0; i < QVMainViewController::kDockCount; ++i)
            out.append(view->dockButton(i)->isEnable());
        return out;
    }
};

TEST_F(MainViewTest, RightAfterLoadTheDockIsOffAndTheFixedItemsAreOn)
{
    EXPECT_EQ(dock(), QList<bool>(8, false));
    for (const char *id : {"createDir", "addFile", "saveFileTo", "copy", "cut", "paste"})
        EXPECT_FALSE(on(id)) << id;
    // "timeout" is wired in every main view, so it works again after a lock.
    for (const char *id : {"lock", "detailInfo", "list", "thumb", "location", "timeout", "changePW", "backupData",
                           "restoreData", "format"})
        EXPECT_TRUE(on(id)) << id;
}

TEST_F(MainViewTest, ContextMenuHoldsEightCopiesInTagOrderWithShortcutsAsTextOnly)
{
    QMenu *context = view->protectTabMenu();
    ASSERT_NE(context, nullptr);
    QStringList ids;
    for (QAction *a : context->actions()) {
        ids.append(a->objectName());
        // Qt sees the shortcut only on the main-menu item.
        EXPECT_TRUE(a->shortcut().isEmpty()) << a->objectName().toStdString();
    }
    EXPECT_EQ(ids, (QStringList{"copy", "paste", "backupData", "addFile", "saveFileTo", "createDir", "rename",
                                "delete"}));
    QAction *copy = view->acquireProtectMenuItemWithId(QStringLiteral("copy"));
    EXPECT_EQ(copy->text(), menu.find(QStringLiteral("copy"))->text() + QLatin1Char('\t')
                                + menu.find(QStringLiteral("copy"))->shortcut().toString(QKeySequence::NativeText));
    EXPECT_EQ(copy->data().toInt(), 0);
    // Backing up works before anything is selected; the others wait.
    EXPECT_TRUE(copyOn("backupData"));
    EXPECT_FALSE(copyOn("copy"));
    EXPECT_FALSE(copyOn("delete"));
}

TEST_F(MainViewTest, EnablingByDockIndexSwitchesTheButtonAndItsItems)
{
    struct Row {
        qint64 index;
        QStringList mainItems;
        QStringList copies;
    };
    const Row rows[] = {
        {0, {}, {}},
        {1, {}, {}},
        {2, {"createDir", "addFile", "selecteAll"}, {"createDir", "addFile"}},
        {3, {"addFile"}, {"addFile"}},
        {4, {"createDir"}, {"createDir"}},
        {5, {"saveFileTo", "copy", "delete"}, {"saveFileTo", "copy", "delete"}},
        {6, {"cut", "delete"}, {"delete"}},
        {7, {"paste"}, {"paste"}},
    };
    const QStringList watched = {"createDir", "addFile", "saveFileTo", "copy", "cut", "paste", "delete",
                                 "selecteAll", "rename", "attribute"};
    for (const Row &row : rows) {
        for (const bool enable : {true, false}) {
            // Start each case from the opposite state of every watched item.
            for (const QString &id : watched) {
                view->switchMenuItem(menu.find(id), !enable, &QVMainViewController::copyAction);
                view->switchMenuItem(view->acquireProtectMenuItemWithId(id), !enable,
                                     &QVMainViewController::copyAction);
            }
            for (qint64 i = 0; i < 8; ++i)
                view->dockButton(i)->setIsEnable(!enable);

            view->enableWithIndex(row.index, enable);
            for (qint64 i = 0; i < 8; ++i)
                EXPECT_EQ(view->dockButton(i)->isEnable(), i == row.index ? enable : !enable)
                    << "index " << row.index << " button " << i;
            for (const QString &id : watched) {
                EXPECT_EQ(menu.find(id)->isEnabled(), row.mainItems.contains(id) ? enable : !enable)
                    << "index " << row.index << " item " << id.toStdString();
                if (QAction *copy = view->acquireProtectMenuItemWithId(id)) {
                    EXPECT_EQ(copy->isEnabled(), row.copies.contains(id) ? enable : !enable)
                        << "index " << row.index << " copy " << id.toStdString();
                }
            }
        }
    }
}

TEST_F(MainViewTest, IndexesOutsideTheDockChangeNothingAndTheLastCallWins)
{
    for (qint64 i = 0; i < 8; ++i)
        view->enableWithIndex(i, true);
    for (const qint64 outside : {qint64(8), qint64(-1)}) {
        view->enableWithIndex(outside, false);
        EXPECT_EQ(dock(), QList<bool>(8, true)) << outside;
        EXPECT_TRUE(on("delete"));
    }
    view->enableWithIndex(6, true);
    view->enableWithIndex(5, false);
    EXPECT_FALSE(on("delete"));
    EXPECT_FALSE(copyOn("delete"));
    EXPECT_TRUE(on("cut"));
}

TEST_F(MainViewTest, TeardownSwitchesTheCommandsOffAndLeavesExistAndTheLastMenu)
{
    for (qint64 i = 0; i < 8; ++i)
        view->enableWithIndex(i, true);
    QObject delegate;
    QVMainMenu::setItemAction(menu.find(QStringLiteral("about")), &delegate, [] {});
    QVMainMenu::setItemAction(menu.find(QStringLiteral("updata")), &delegate, [] {});
    view.reset();
    for (const char *id : {"lock", "createDir", "addFile", "saveFileTo", "copy", "cut", "paste", "rename", "delete",
                           "selecteAll", "detailInfo", "list", "thumb", "attribute", "location", "timeout",
                           "changePW", "backupData", "restoreData", "format"})
        EXPECT_FALSE(on(id)) << id;
    EXPECT_TRUE(on("exist"));
    EXPECT_TRUE(on("about"));
    EXPECT_TRUE(on("updata"));

    // The next main view switches "timeout" on again.
    makeView();
    EXPECT_TRUE(on("timeout"));
}

TEST_F(MainViewTest, TeardownClearsTheClipboardOnlyWhenItHoldsOurEntries)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    struct Case {
        const char *name;
        QString format;
        bool cleared;
    };
    const Case cases[] = {
        {"another program's text", QStringLiteral("text/plain"), false},
        {"our vault clipboard", QStringLiteral("protectArea.to.protectArea"), true},
        {"our export", QStringLiteral("customWrite.to.pasteboard"), true},
    };
    for (const Case &c : cases) {
        auto *mime = new QMimeData;
        mime->setData(c.format, QByteArray("x"));
        clipboard->setMimeData(mime);
        view.reset();
        const QMimeData *after = clipboard->mimeData();
        EXPECT_EQ(after && after->hasFormat(c.format), !c.cleared) << c.name;
        makeView();
    }
    clipboard->clear();
}

} // namespace
