// The five top-level menus of the main menu with the item identifiers the
// main view looks up, built the way the application shell builds them
// (objectName = identifier; the copy, paste and cut items carry shortcuts).
#pragma once

#include <QAction>
#include <QKeySequence>
#include <QMenu>

#include <memory>
#include <vector>

struct MainMenuFixture {
    // Owns the top-level menus; their submenus and actions belong to them as Qt children. Pointers
    // from list() and find() are therefore valid only while the fixture lives.
    std::vector<std::unique_ptr<QMenu>> menus;

    MainMenuFixture()
    {
        QMenu *one = add("mainItemSubOne");
        QMenu *create = one->addMenu(QStringLiteral("create"));
        // The identifier goes on the submenu's action, because find() searches for actions.
        create->menuAction()->setObjectName(QStringLiteral("create"));
        item(create, "createDir", QKeySequence(QStringLiteral("Ctrl+Shift+N")));
        item(one, "addFile", QKeySequence(QStringLiteral("Ctrl+O")));
        item(one, "saveFileTo", QKeySequence(QStringLiteral("Ctrl+S")));
        item(one, "lock", QKeySequence(QStringLiteral("Ctrl+L")));
        item(one, "exist", QKeySequence(QStringLiteral("Ctrl+Q")));
        QMenu *two = add("mainItemSubTwo");
        // The standard keys give the bindings of the platform the test runs on, unlike the fixed
        // sequences above.
        item(two, "copy", QKeySequence(QKeySequence::Copy));
        item(two, "cut", QKeySequence(QKeySequence::Cut));
        item(two, "paste", QKeySequence(QKeySequence::Paste));
        item(two, "rename", {});
        item(two, "delete", QKeySequence(QKeySequence::Delete));
        item(two, "selecteAll", QKeySequence(QKeySequence::SelectAll));
        QMenu *three = add("mainItemSubThree");
        item(three, "detailInfo", {});
        item(three, "list", {});
        item(three, "thumb", {});
        item(three, "attribute", {});
        QMenu *four = add("mainItemSubFour");
        for (const char *id : {"changePW", "backupData", "restoreData", "format", "location", "timeout"})
            item(four, id, {});
        QMenu *five = add("mainItemSubFive");
        item(five, "updata", {});
        item(five, "about", {});
    }

    QList<QMenu *> list() const
    {
        QList<QMenu *> out;
        for (const auto &m : menus)
            out.append(m.get());
        return out;
    }

    // Searches each menu with its submenus, as findChild() is recursive by default, so "createDir"
    // is found below "create". The first match wins, and an unknown identifier gives null.
    QAction *find(const QString &id) const
    {
        for (const auto &m : menus)
            if (QAction *a = m->findChild<QAction *>(id))
                return a;
        return nullptr;
    }

private:
    QMenu *add(const char *id)
    {
        // Growing the vector may move the unique_ptrs but not the menus they own, so pointers
        // returned earlier stay valid.
        menus.push_back(std::make_unique<QMenu>(QString::fromLatin1(id)));
        menus.back()->setObjectName(QString::fromLatin1(id));
        menus.back()->menuAction()->setObjectName(QString::fromLatin1(id));
        return menus.back().get();
    }
    static void item(QMenu *menu, const char *id, const QKeySequence &shortcut)
    {
        // The title differs from the identifier, so an item is found by its objectName and not by
        // its text. An empty key sequence leaves it without a shortcut.
        QAction *a = menu->addAction(QStringLiteral("Title of %1").arg(QString::fromLatin1(id)));
        a->setObjectName(QString::fromLatin1(id));
        a->setShortcut(shortcut);
    }
};
