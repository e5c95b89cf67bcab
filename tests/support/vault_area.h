// Steps in the vault area as a user makes them, for the tests and the
// real-run tools.
#pragma once

#include "QVClock.h"
#include "QVProtectFileWrapper.h"
#include "QVProtectPage.h"
#include "QVProtectTabViewController.h"
#include "wait_for.h"

// Enters a folder as a double click on it does: through the shown page,
// which moves the history and reports to the controller.
inline void enterVaultFolder(QVProtectTabViewController *tab, const QVProtectFileWrapperPtr &folder)
{
    auto *page = qobject_cast<QVProtectPage *>(tab->page(tab->currentPageIndex()));
    if (page)
        page->openItem(folder);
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
