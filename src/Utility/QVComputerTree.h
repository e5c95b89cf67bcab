#pragma once
// The one owner of the computer nodes' child lists once they are shown: a
// decode adding its items to the destination folder, or a window adding the
// folder it made, goes through it, and it announces each change before and
// after it happens. Threads and ownership follow QVVaultTree.h word for word:
// the owner and its signals live on the main thread; an edit called there
// happens before the call returns, one called elsewhere is queued to the
// main thread in call order; nothing else edits the lists of a node that is,
// or may become, shown.
//
// A computer node has three child lists (QVFileWrapper.h); each insert
// signal names the list it is about, and a model follows the one it shows
// exactly as QVVaultTree.h describes (rows are positions in that list).
// Reading a list for the first time fills all three from disk; that is no
// change, since a model reads the list before it shows any row of it.
#include "QVFileWrapper.h"

#include <QObject>

#include <functional>

// The three child lists of a computer node.
enum class QVComputerList {
    All,            // allSubFileArray
    WithoutHidden,  // allWithoutHiddenFileSubFileArray
    Folders,        // allSubFolderFileArray
};

// Which lists an added child joins.
enum class QVComputerPlacement {
    AsListed,     // the lists it would be read into from disk
    EvenIfHidden, // the same, a hidden name in the visible lists too (decoded items)
    AllOnly,      // the full list only (a file decoded inside a new folder)
};

class QVComputerTree : public QObject
{
    Q_OBJECT

public:
    explicit QVComputerTree(QObject *parent = nullptr);
    ~QVComputerTree() override;

    // Appends child at the end of each list it joins. A child of the same
    // name (an item written over, or one the lists kept after it went from
    // disk) is replaced in its place instead: a name is listed once.
    void insertChild(const QVFileWrapperPtr &parent, const QVFileWrapperPtr &child,
                     QVComputerPlacement placement = QVComputerPlacement::AsListed);
    // insertChild for each child in turn, in one edit: the children with
    // new names join each list as one range.
    void insertChildren(const QVFileWrapperPtr &parent, const QVFileWrapperList &children,
                        QVComputerPlacement placement = QVComputerPlacement::AsListed);
    // Brings parent's lists to entries, its folder as read from disk
    // (QVFileWrapper::readEntries): children gone from disk leave every
    // list, new ones join the lists they are read into, and the others keep
    // their node and place and take the attributes read. A child missing
    // from entries that is on disk now stays: it came after the read.
    // Nothing while parent's lists were never read (their first read is
    // fresh anyway).
    void refreshChildren(const QVFileWrapperPtr &parent, const QVFileWrapperList &entries);
    // Sorts the three lists of parent (QVFileWrapper::sortFile).
    void sortChildren(const QVFileWrapperPtr &parent);

signals:
    void childrenAboutToBeInserted(const QVFileWrapperPtr &parent, QVComputerList list, int first, int last);
    void childrenInserted(const QVFileWrapperPtr &parent, QVComputerList list, int first, int last);
    void childrenAboutToBeReordered(const QVFileWrapperPtr &parent);
    void childrenReordered(const QVFileWrapperPtr &parent);
    // parent's lists changed otherwise than by an append (a refresh, a
    // replaced child): a model brings its own copy to the list it shows,
    // row by row, and redraws the rows it keeps.
    void childrenChanged(const QVFileWrapperPtr &parent);

private:
    void onOwnerThread(std::function<void()> edit);
    // insertChild on the owner's thread.
    void applyInsert(const QVFileWrapperPtr &parent, const QVFileWrapperPtr &child, QVComputerPlacement placement);
};
