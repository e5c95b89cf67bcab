#pragma once
// The back and forward history of the vault area: the folders visited, in
// order, and the shown folder (the node whose children the area shows).
//
// Ownership: the two lists are single objects shared by every copy of a
// history, so the tab controller and its pages, each holding a copy, move
// one history: a page that opens a folder moves it for all of them.
//
// Entry 0 is the root container. The shown folder's position is the index
// of the first entry that is that very node (nodes have no value equality),
// so a node standing in the history twice counts from its first place.
//
// Threads: main thread only.
#include "QVProtectFileWrapper.h"

#include <memory>

// One list shared by the tab controller and its pages.
using QVProtectWrapperContainer = std::shared_ptr<QVProtectFileWrapperList>;

class QVProtectHistory
{
public:
    // Two new empty lists.
    QVProtectHistory();
    // Shares the given lists (either may be null: a history without it does nothing).
    QVProtectHistory(QVProtectWrapperContainer entries, QVProtectWrapperContainer shown);

    // The visited folders, entry 0 the root container.
    const QVProtectWrapperContainer &entries() const { return m_entries; }
    // The one-element list holding the shown folder.
    const QVProtectWrapperContainer &shownContainer() const { return m_shown; }
    void setEntries(const QVProtectWrapperContainer &entries) { m_entries = entries; }
    void setShownContainer(const QVProtectWrapperContainer &shown) { m_shown = shown; }

    // The shown folder; null while there is none.
    QVProtectFileWrapperPtr shown() const;
    // The index of the first entry that is the shown folder, or -1.
    qint64 position() const;
    qint64 count() const { return m_entries ? m_entries->size() : 0; }

    // Both lists hold root alone (the load, the root command).
    void reset(const QVProtectFileWrapperPtr &root);
    // Opening folder: the entries after the last occurrence of the shown
    // folder go, folder is appended and becomes the shown folder.
    void enterFolder(const QVProtectFileWrapperPtr &folder);
    // One step back or forward, clamped at both ends.
    void goBack();
    void goForward();

    // Folders taken out of the vault (deleted, or moved, which makes new
    // nodes): they and every entry below them leave the history. When the
    // shown folder was among them, the nearest entry before it that stays
    // is shown instead. True when the shown folder changed.
    bool forget(const QVProtectFileWrapperList &removed);

private:
    void show(const QVProtectFileWrapperPtr &node);

    QVProtectWrapperContainer m_entries;
    QVProtectWrapperContainer m_shown;
};
