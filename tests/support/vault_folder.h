// Entering a vault folder in the vault area: the page's history step and the
// controller's reaction, as a double click on the folder makes them.
#pragma once

#include "QVProtectFileWrapper.h"
#include "QVProtectTabViewController.h"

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
