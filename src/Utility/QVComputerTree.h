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
// A computer node has three child lists (QVFileWrapper.h); each signal names
// the list it is about, and a model follows the one it shows exactly as
// QVVaultTree.h describes (rows are positions in that list). Reading a list
// for the first time fills all three from disk; that is no change, since a
// model reads the list before it shows any row of it.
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

    // Appends child at the end of each list it joins.
    void insertChild(const QVFileWrapperPtr &parent, const QVFileWrapperPtr &child,
                     QVComputerPlacement placement = QVComputerPlacement::AsListed);
    // Sorts the three lists of parent (QVFileWrapper::sortFile).
    void sortChildren(const QVFileWrapperPtr &parent);

signals:
    void childrenAboutToBeInserted(const QVFileWrapperPtr &parent, QVComputerList list, int first, int last);
    void childrenInserted(const QVFileWrapperPtr &parent, QVComputerList list, int first, int last);
    void childrenAboutToBeReordered(const QVFileWrapperPtr &parent);
    void childrenReordered(const QVFileWrapperPtr &parent);

private:
    void onOwnerThread(std::function<void()> edit);
};
