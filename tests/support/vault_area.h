// Steps in the vault area as a user makes them, for the tests and the
// real-run tools.
#pragma once

#include "QVClock.h"
#include "QVProtectFileWrapper.h"
#include "QVProtectTabViewController.h"
#include "wait_for.h"

// Enters a folder: the page's history step and the controller's reaction, as
// a double click on the folder makes them.
inline void enterVaultFolder(QVProtectTabViewController *tab, const QVProtectFileWrapperPtr &folder)
{
    QVProtectTabViewController::enterFolderInHistory(tab->historyShowWrappers(), tab->currentShowWrapperContainer(),
                                                     folder);
    tab->enterFolderReaction(tab->currentPageIndex());
}

// The vault's root folder under the area's top level.
inline QVProtectFileWrapperPtr vaultRootFolder(const QVProtectTabViewController *tab)
{
    return tab->rootProtectFileWrapper()->allSubFileArray().first();
}

// A sort reloads its page kSortReloadDelay after the worker sorted: waits
// until that reload is due on the manual clock, then runs it.
inline bool runSortReload(QVManualClock &clock)
{
    if (!waitFor([&clock] { return clock.pendingCount() > 0; }))
        return false;
    clock.advance(QVProtectTabViewController::kSortReloadDelay);
    return true;
}
