/*
 * Edits the child lists of computer nodes and brackets each change with signals. Both edits go
 * through onOwnerThread, and the announce, change, announce sequence runs there as one step, so
 * listeners find the lists unchanged at the first signal and updated at the second.
 */
#include "QVComputerTree.h"

#include "QVDispatch.h"

#include <vector>

QVComputerTree::QVComputerTree(QObject *parent) : QObject(parent) {}

QVComputerTree::~QVComputerTree() = default;

void QVComputerTree::onOwnerThread(std::function<void()> edit)
{
    dispatchToOwner(this, std::move(edit));
}

void QVComputerTree::insertChild(const QVFileWrapperPtr &parent, const QVFileWrapperPtr &child,
                                 QVComputerPlacement placement)
{
    if (!parent || !child)
        return;
    // The counts are read inside the queued edit, not at the call, so the rows are right even when
    // earlier inserts are still waiting. With counts of 5, 3 and 1, a visible folder takes rows 5,
    // 3 and 1, and a visible file rows 5 and 3.
    onOwnerThread([this, parent, child, placement] {
        // The lists the child joins, with the row it takes in each.
        const QVFileWrapper::QVSubFileCounts counts = parent->subFileCounts();
        const bool visible = placement == QVComputerPlacement::EvenIfHidden
            || (placement == QVComputerPlacement::AsListed && !QVFileWrapper::isHiddenName(child->fileName()));
        std::vector<std::pair<QVComputerList, int>> rows{{QVComputerList::All, int(counts.all)}};
        if (visible) {
            rows.push_back({QVComputerList::WithoutHidden, int(counts.withoutHidden)});
            if (child->isDirectory())
                rows.push_back({QVComputerList::Folders, int(counts.folders)});
        }
        for (const auto &[list, row] : rows)
            emit childrenAboutToBeInserted(parent, list, row, row);
        if (placement == QVComputerPlacement::AllOnly)
            parent->appendToAllSubFiles(child);
        else
            parent->appendSubFile(child, placement == QVComputerPlacement::EvenIfHidden);
        for (const auto &[list, row] : rows)
            emit childrenInserted(parent, list, row, row);
    });
}

void QVComputerTree::sortChildren(const QVFileWrapperPtr &parent)
{
    if (!parent)
        return;
    onOwnerThread([this, parent] {
        emit childrenAboutToBeReordered(parent);
        parent->sortFile();
        emit childrenReordered(parent);
    });
}
