// The main view over a trial vault, as the main-view tests set it up.
#pragma once

#include "QVClock.h"
#include "QVDiskFileManager.h"
#include "QVMainViewController.h"
#include "QVProtectTabViewController.h"
#include "vault_area.h"

#include <QList>
#include <QMenu>
#include <QSignalSpy>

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
