// The main view over a trial vault, as the main-view tests set it up, and
// what those tests share.
#pragma once

#include "QVClock.h"
#include "QVDiskFileManager.h"
#include "QVMainMenu.h"
#include "QVMainViewController.h"
#include "QVProtectTabViewController.h"
#include "vault_area.h"

#include <QList>
#include <QMenu>
#include <QSignalSpy>

#include <memory>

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

// Gives view the program's menus and the vault's manager, loads it, and waits
// for the vault tree and the sort its load starts.
inline bool loadOverVault(QVMainViewController &view, const QList<QMenu *> &menus, QVDiskFileManager &manager,
                          QVManualClock &clock)
{
    view.setMainMenus(menus);
    view.setDiskFileManager(&manager);
    view.resize(1200, 760);
    QSignalSpy loaded(view.protectTabVC(), &QVProtectTabViewController::treeLoaded);
    view.loadViewIfNeeded();
    return loaded.wait(5000) && runSortReload(clock);
}
