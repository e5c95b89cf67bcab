#pragma once
// The main view controller as the two areas see it. The areas live below the
// main window in the build, so they call it through this interface, which
// QVMainViewController implements; they hold it as a plain non-owning
// pointer (mainVC) that the lock command clears.
//
// Every call is made on the main thread.
#include "QVFileWrapper.h"
#include "QVProtectFileWrapper.h"

#include <QList>
#include <QString>

#include <variant>

class QMimeData;
class QMenu;
class QVBaseViewController;

// An item named by its path, as the drags between the areas carry it
// ({"path", "isDir"}): a vault path for vault items, a full path for
// computer items.
struct QVPathItem {
    QString path;
    bool isDir = false;
};
// Computer items of an encode: nodes, or path items dragged from the computer area.
using QVComputerItem = std::variant<QVFileWrapperPtr, QVPathItem>;
using QVComputerItemList = QList<QVComputerItem>;
// Vault items of a decode: nodes, or path items dragged from the vault area.
using QVProtectItem = std::variant<QVProtectFileWrapperPtr, QVPathItem>;
using QVProtectItemList = QList<QVProtectItem>;

class QVMainViewControllerInterface
{
public:
    // Dock indexes of enableWithIndex.
    enum DockIndex : qint64 {
        DockBack = 0,
        DockForward = 1,
        DockRoot = 2,
        DockAddFile = 3,
        DockAddFolder = 4,
        DockCopy = 5,
        DockCut = 6,
        DockPaste = 7,
    };
    static constexpr qint64 kDockCount = 8;

    // Values of setFocusLocation.
    enum FocusLocation : qint64 {
        FocusNone = 0,
        FocusProtectArea = 1,
        FocusComputerArea = 2,
    };

    virtual ~QVMainViewControllerInterface() = default;

    // The vault clipboard of copy and cut.
    static const QString VaultClipboardType;  // "protectArea.to.protectArea"
    // The two tests of Paste: the clipboard holds the vault clipboard with at
    // least one entry / local files (files copied in a file manager, or our
    // own export).
    static bool pasteboardHoldsVaultClipboard();
    static bool pasteboardHoldsFileUrls();
    // The local files another program put on the clipboard, by their decoded
    // paths, from "text/uri-list" or else "x-special/gnome-copied-files";
    // none for our own export (reading it would decode the vault).
    static QStringList computerPathsOnClipboard(const QMimeData *mime);
    // The clipboard data carries a vault clipboard written by this program.
    // Its entries are vault paths of the vault attached here: the same format
    // from another program (another copy of ours, on another vault) names
    // nothing here and is no vault clipboard.
    static bool isOwnVaultClipboard(const QMimeData *mime);

    // The controller itself: dialogs and the busy overlay go over it.
    virtual QVBaseViewController *mainViewController() = 0;

    // Switches one dock button and its menu items; an index outside 0 to 7
    // does nothing.
    virtual void enableWithIndex(qint64 index, bool enable) = 0;
    virtual void enableRenameMenu(bool enable) = 0;
    virtual void enableFileAttributeMenu(bool enable) = 0;
    // 1: the vault area took the focus (the computer area's selection is
    // cleared); 2: the computer area took it; 0: both are cleared.
    virtual void setFocusLocation(qint64 focusLocation) = 0;

    // The vault area's context menu, attached to the vault pages.
    virtual QMenu *protectTabMenu() const = 0;
    // Empties the search field without ending a search.
    virtual void registSearchFirstRespond() = 0;

    // The transfer starters; each shows its own progress and results.
    virtual void encodeSelectedComputerFiles(const QVComputerItemList &items,
                                             const QVProtectFileWrapperPtr &destanceWrapper) = 0;
    // Decodes vault items into the folder at computerPath (promised files of a drag).
    virtual void decodeSelectedProtectFiles(const QVProtectItemList &items, const QString &computerPath) = 0;
    // Starts the copy (or, isCopy false, the move) and returns at once.
    virtual void operateDiskWithSelectedFiles(const QVProtectFileWrapperList &files,
                                              const QVProtectFileWrapperPtr &destanceWrapper, bool isCopy) = 0;
};
