/*
 * Edits the child lists of a computer folder node and tells listeners about it through signals.
 * Each public edit checks its arguments, then passes a closure through onOwnerThread, so that
 * lists are read, changed and announced in one piece of work. A folder has three lists to keep in
 * step: all children, those shown, and the folders among those shown. New names are appended
 * between a signal before and one after that give the rows; a replaced child or a refresh sets all
 * three lists at once and sends childrenChanged, which carries no rows.
 */
#include "QVComputerTree.h"

#include "QVDispatch.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <tuple>
#include <vector>

namespace {

// Decides whether a refresh must touch a node. Only existence, size and the two dates count, so a
// change that leaves these four equal goes unnoticed.
bool sameAttributes(const QVFileAttributes &a, const QVFileAttributes &b)
{
    return a.exists == b.exists && a.fileSize == b.fileSize && a.fileModificationDate == b.fileModificationDate
        && a.fileCreationDate == b.fileCreationDate;
}

// A visible list after a change: what stays of it in its old order, then the
// children of all that belong to it and were not in it.
template <typename Belongs>
QVFileWrapperList carriedOver(const QVFileWrapperList &old, const QVFileWrapperList &all, Belongs belongs)
{
    // Nodes are compared by address, not by name: an entry that took over the name of an old node
    // counts as new here. The raw pointers stay valid because the two lists hold the nodes during
    // the call.
    QSet<const QVFileWrapper *> inAll;
    for (const QVFileWrapperPtr &node : all)
        inAll.insert(node.get());
    QVFileWrapperList out;
    QSet<const QVFileWrapper *> taken;
    // Nodes already in the list stay without being asked belongs, so a hidden file that was
    // inserted as EvenIfHidden remains shown after a refresh. With old [c, .x, a] and all [a, b,
    // c, .x], the result is [c, .x, a, b].
    for (const QVFileWrapperPtr &node : old)
        if (inAll.contains(node.get()) && !taken.contains(node.get())) {
            out.append(node);
            taken.insert(node.get());
        }
    // Nodes added here are not put into taken, so all must not hold the same node twice.
    for (const QVFileWrapperPtr &node : all)
        if (!taken.contains(node.get()) && belongs(node))
            out.append(node);
    return out;
}

} // namespace

QVComputerTree::QVComputerTree(QObject *parent) : QObject(parent) {}

QVComputerTree::~QVComputerTree() = default;

// The closures capture their node pointers and lists by value, so these outlive the caller's
// arguments whenever the edit runs.
void QVComputerTree::onOwnerThread(std::function<void()> edit)
{
    dispatchToOwner(this, std::move(edit));
}

void QVComputerTree::insertChild(const QVFileWrapperPtr &parent, const QVFileWrapperPtr &child,
                                 QVComputerPlacement placement)
{
    if (!parent || !child)
        return;
    onOwnerThread([this, parent, child, placement] { applyInsert(parent, child, placement); });
}

void QVComputerTree::insertChildren(const QVFileWrapperPtr &parent, const QVFileWrapperList &children,
                                    QVComputerPlacement placement)
{
    if (!parent || children.isEmpty())
        return;
    // The names are gathered inside the closure, so they describe the folder as it is when the
    // edit runs, not when it was requested.
    onOwnerThread([this, parent, children, placement] {
        // The group's names that the folder lists already.
        QSet<QString> incoming, names;
        for (const QVFileWrapperPtr &child : children)
            if (child)
                incoming.insert(child->fileName());
        for (const QVFileWrapperPtr &node : parent->allSubFileArray())
            if (node)
                if (const QString name = node->fileName(); incoming.contains(name))
                    names.insert(name);
        // The run of children with new names goes in at once; a name met
        // before goes through the one-child path.
        QVFileWrapperList fresh;
        // Appends the collected run as one block per list and empties it. An empty run sends no
        // signals.
        auto appendFresh = [&] {
            if (fresh.isEmpty())
                return;
            // The counts must be read before anything is appended, as they become the first row of
            // each block.
            const QVFileWrapper::QVSubFileCounts counts = parent->subFileCounts();
            int visible = 0, folders = 0;
            for (const QVFileWrapperPtr &child : fresh) {
                // This test must agree with where the append calls below put the child, or the
                // announced rows would not match the lists.
                if (placement == QVComputerPlacement::EvenIfHidden
                    || (placement == QVComputerPlacement::AsListed && !QVFileWrapper::isHiddenName(child->fileName()))) {
                    ++visible;
                    folders += child->isDirectory() ? 1 : 0;
                }
            }
            // Example with counts 5, 4 and 2, placement AsListed, and the new children a.txt, .b
            // and a folder c: All gets rows 5 to 7, WithoutHidden rows 4 to 5, Folders row 2. A
            // list that gains nothing gets no signal, since its last row would lie before its
            // first.
            std::vector<std::tuple<QVComputerList, int, int>> rows{
                {QVComputerList::All, int(counts.all), int(fresh.size())}};
            if (visible)
                rows.push_back({QVComputerList::WithoutHidden, int(counts.withoutHidden), visible});
            if (folders)
                rows.push_back({QVComputerList::Folders, int(counts.folders), folders});
            // Every list is announced before the first append, because a single appendSubFile call
            // can change more than one of them.
            for (const auto &[list, first, count] : rows)
                emit childrenAboutToBeInserted(parent, list, first, first + count - 1);
            for (const QVFileWrapperPtr &child : fresh) {
                if (placement == QVComputerPlacement::AllOnly)
                    parent->appendToAllSubFiles(child);
                else
                    parent->appendSubFile(child, placement == QVComputerPlacement::EvenIfHidden);
            }
            for (const auto &[list, first, count] : rows)
                emit childrenInserted(parent, list, first, first + count - 1);
            fresh.clear();
        };
        for (const QVFileWrapperPtr &child : children) {
            if (!child)
                continue;
            const QString name = child->fileName();
            if (!names.contains(name)) {
                // Recording the name also catches repeats within the group itself, not just names
                // the folder had before.
                names.insert(name);
                fresh.append(child);
                continue;
            }
            // The run has to go in first: for children a, b, a the second a must find the first
            // one in the folder to replace it, and the order of the group is kept.
            appendFresh();
            applyInsert(parent, child, placement);
        }
        appendFresh();
    });
}

// Adds one child, or puts it in the place of a child with the same name, so a folder does not list
// a name twice. It emits directly and therefore must run inside an onOwnerThread closure.
void QVComputerTree::applyInsert(const QVFileWrapperPtr &parent, const QVFileWrapperPtr &child,
                                 QVComputerPlacement placement)
{
    {
        const bool visible = placement == QVComputerPlacement::EvenIfHidden
            || (placement == QVComputerPlacement::AsListed && !QVFileWrapper::isHiddenName(child->fileName()));
        const QVFileWrapperList all = parent->allSubFileArray();
        const QString name = child->fileName();
        const auto same = std::find_if(all.cbegin(), all.cend(), [&name](const QVFileWrapperPtr &node) {
            return node && node->fileName() == name;
        });
        if (same != all.cend()) {
            // In the old child's place in each list it stood in, and in the
            // lists the new one joins; a file is no folder.
            const QVFileWrapperPtr old = *same;
            // Works on a copy of one list. The new child takes the old one's row if it had one,
            // even when joins is false; otherwise it is appended only if joins is true. Further
            // nodes of the same name are dropped.
            auto replaced = [&](QVFileWrapperList list, bool joins) {
                const qsizetype at = list.indexOf(old);
                if (at >= 0)
                    list[at] = child;
                else if (joins)
                    list.append(child);
                list.removeIf([&](const QVFileWrapperPtr &node) { return node != child && node->fileName() == name; });
                return list;
            };
            QVFileWrapperList folders = replaced(parent->allSubFolderFileArray(), visible && child->isDirectory());
            // When a file replaces a folder, it has just inherited the folder's row in this list
            // and must leave it again.
            if (!child->isDirectory())
                folders.removeAll(child);
            parent->setSubFileLists(replaced(all, true),
                                    replaced(parent->allWithoutHiddenFileSubFileArray(), visible), folders);
            emit childrenChanged(parent);
            return;
        }

        // The lists the child joins, with the row it takes in each.
        const QVFileWrapper::QVSubFileCounts counts = parent->subFileCounts();
        // Each row is the list's present length, which is where an append will put the child.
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
    }
}

void QVComputerTree::refreshChildren(const QVFileWrapperPtr &parent, const QVFileWrapperList &entries)
{
    if (!parent)
        return;
    onOwnerThread([this, parent, entries] {
        if (!parent->hasSubFileLists())
            return;
        // Looks entries up by name; if a name occurs twice in entries, the last one is kept here.
        QHash<QString, QVFileWrapperPtr> read;
        for (const QVFileWrapperPtr &entry : entries)
            if (entry)
                read.insert(entry->fileName(), entry);

        const QString folderPath = parent->filePath();
        const QVFileWrapperList oldAll = parent->allSubFileArray();
        bool changed = false;
        QHash<QString, QVFileWrapperPtr> kept;
        QVFileWrapperList all;
        for (const QVFileWrapperPtr &node : oldAll) {
            const QString name = node ? node->fileName() : QString();
            if (!node || kept.contains(name)) {
                changed = true;  // a name listed twice is listed once
                continue;
            }
            const QVFileWrapperPtr entry = read.value(name);
            QVFileWrapperPtr keep = node;
            if (!entry) {
                // A child absent from entries is not dropped at once: it may have been inserted
                // after the folder was read, so the disk is asked. The isSymLink test keeps a link
                // whose target is missing, for which exists returns false.
                const QFileInfo now(QVFileWrapper::joinComputerPath(folderPath, name));
                if (!now.exists() && !now.isSymLink()) {
                    changed = true;
                    continue;
                }
            } else if (entry->isDirectory() != node->isDirectory()) {
                // The new object takes the old row in the full list, but carriedOver sees it as a
                // new node and puts it at the end of the shown lists it belongs to.
                keep = entry;  // a folder where a file was, or the other way round
                changed = true;
            } else if (!sameAttributes(entry->fileAttributes(), node->fileAttributes())) {
                // The node itself is kept and only its data renewed, so pointers to it held
                // elsewhere still refer to the listed child.
                node->setFileAttributes(entry->fileAttributes());
                node->setSystemFileWrapper(entry->systemFileWrapper());
                changed = true;
            }
            kept.insert(name, keep);
            all.append(keep);
        }
        // What is left are names the folder did not list; they go to the end in the order of
        // entries, the first of a repeated name winning.
        for (const QVFileWrapperPtr &entry : entries) {
            if (entry && !kept.contains(entry->fileName())) {
                kept.insert(entry->fileName(), entry);
                all.append(entry);
                changed = true;
            }
        }

        const QVFileWrapperList oldVisible = parent->allWithoutHiddenFileSubFileArray();
        const QVFileWrapperList oldFolders = parent->allSubFolderFileArray();
        const QVFileWrapperList visible = carriedOver(oldVisible, all, [](const QVFileWrapperPtr &node) {
            return !QVFileWrapper::isHiddenName(node->fileName());
        });
        // Built from the shown list rather than from all, so a folder that is not shown cannot
        // appear here.
        QVFileWrapperList folders = carriedOver(oldFolders, visible, [](const QVFileWrapperPtr &node) {
            return node->isDirectory();
        });
        // Needed because carriedOver does not apply the folder test to nodes it takes from the old
        // list.
        folders.removeIf([](const QVFileWrapperPtr &node) { return !node->isDirectory(); });
        // The flag covers changes to nodes and to the full list; the two comparisons catch shown
        // lists that differ although no child did. A refresh that finds nothing new stays silent.
        if (!changed && visible == oldVisible && folders == oldFolders)
            return;
        parent->setSubFileLists(all, visible, folders);
        emit childrenChanged(parent);
    });
}

// Sorting moves rows without adding or removing children, so it has its own pair of signals, and
// listeners can note their positions before sortFile changes the order.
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
