/*
 * Applies edits to the node tree on the owner's thread, each between an announcing and a
 * concluding signal. The edit methods capture their arguments by value in a lambda and pass it to
 * onOwnerThread; row numbers and parents are worked out inside the lambda, once earlier queued
 * edits have taken effect. Where a TreeLock is taken, it covers the change alone and is released
 * before the concluding signal, so a slot does not run with the mutex held.
 */
#include "QVVaultTree.h"

#include "QVDispatch.h"

#include <QCoreApplication>
#include <QSet>

#include <mutex>

using TreeLock = std::lock_guard<std::recursive_mutex>;

QVVaultTree::QVVaultTree(QObject *parent) : QObject(parent) {}

QVVaultTree::~QVVaultTree() = default;

QVProtectFileWrapperPtr QVVaultTree::rootContainer() const
{
    return m_rootContainer;
}

void QVVaultTree::onOwnerThread(std::function<void()> edit)
{
    dispatchToOwner(this, std::move(edit));
}

void QVVaultTree::resetTree(const QVProtectFileWrapperPtr &rootContainer)
{
    // A null root is accepted and leaves rootContainer() null.
    onOwnerThread([this, rootContainer] {
        emit treeAboutToBeReset();
        m_rootContainer = rootContainer;
        emit treeReset();
    });
}

void QVVaultTree::insertChildren(const QVProtectFileWrapperPtr &parent, const QVProtectFileWrapperList &children)
{
    if (!parent || children.isEmpty())
        return;
    onOwnerThread([this, parent, children] {
        // Counted here rather than in the calling thread, where queued inserts would not show yet.
        // Adding 2 nodes to a folder of 3 announces rows 3 to 4.
        const int first = int(parent->subFileCount());
        const int last = first + int(children.size()) - 1;
        emit childrenAboutToBeInserted(parent, first, last);
        {
            // Links and list entries change in one lock hold, so a worker reading under the mutex
            // sees either none of the new children or all of them.
            TreeLock lock(QVProtectFileWrapper::treeMutex());
            for (const QVProtectFileWrapperPtr &child : children) {
                if (child)
                    child->setParentWrapper(parent);
                parent->appendSubFile(child);
            }
        }
        emit childrenInserted(parent, first, last);
    });
}

void QVVaultTree::insertChild(const QVProtectFileWrapperPtr &parent, const QVProtectFileWrapperPtr &child)
{
    insertChildren(parent, {child});
}

void QVVaultTree::applyRemove(const QVProtectFileWrapperPtr &parent, const QVProtectFileWrapperPtr &child)
{
    // The row must be found before the removal, as both signals carry it.
    const qsizetype row = parent->indexOfSubFile(child);
    if (row >= 0) {
        emit childrenAboutToBeRemoved(parent, int(row), int(row));
        {
            TreeLock lock(QVProtectFileWrapper::treeMutex());
            parent->removeSubFile(child);
            // A child already linked to another folder keeps that newer link.
            if (child->parentWrapper() == parent)
                child->setParentWrapper(nullptr);
        }
        emit childrenRemoved(parent, int(row), int(row));
    } else if (child->parentWrapper() == parent) {
        // No row disappears in this case, so no signal is sent and only the leftover link is
        // cleared.
        child->setParentWrapper(nullptr);
    }
}

void QVVaultTree::removeChild(const QVProtectFileWrapperPtr &parent, const QVProtectFileWrapperPtr &child)
{
    if (!parent || !child)
        return;
    // The captured pointers keep both nodes alive until childrenRemoved has been delivered, even
    // if the parent held the last other reference to the child.
    onOwnerThread([this, parent, child] { applyRemove(parent, child); });
}

void QVVaultTree::removeFromParent(const QVProtectFileWrapperPtr &child)
{
    if (!child)
        return;
    // The parent is read when the edit runs, after the edits queued before it.
    onOwnerThread([this, child] {
        if (const QVProtectFileWrapperPtr parent = child->parentWrapper())
            applyRemove(parent, child);
    });
}

void QVVaultTree::renameNode(const QVProtectFileWrapperPtr &node, const QString &name)
{
    if (!node)
        return;
    onOwnerThread([this, node, name] {
        emit nodeAboutToBeRenamed(node);
        {
            // Name and paths change in one hold, so a reader under the mutex never meets the new
            // name with the old paths.
            TreeLock lock(QVProtectFileWrapper::treeMutex());
            node->setFileName(name);
            node->rewriteSubtreePaths();
        }
        emit nodeRenamed(node);
    });
}

void QVVaultTree::sortChildren(const QVProtectFileWrapperPtr &folder, qint64 type)
{
    if (!folder)
        return;
    onOwnerThread([this, folder, type] {
        emit childrenAboutToBeReordered(folder);
        folder->sortFilesWithType(type);
        emit childrenReordered(folder);
    });
}

void QVVaultTree::reorderChildren(const QVProtectFileWrapperPtr &folder, const QVProtectFileWrapperList &order)
{
    if (!folder)
        return;
    onOwnerThread([this, folder, order] {
        emit childrenAboutToBeReordered(folder);
        {
            TreeLock lock(QVProtectFileWrapper::treeMutex());
            // The list is read again at this point because it may have changed since order was
            // worked out. With children A, B, C, D and an order of C, X, A, C the result is C, A,
            // B, D: X is no child, the second C is already placed, and B and D follow.
            const QVProtectFileWrapperList now = folder->allSubFileArray();
            QSet<const QVProtectFileWrapper *> present;
            for (const QVProtectFileWrapperPtr &child : now)
                present.insert(child.get());
            QVProtectFileWrapperList result;
            QSet<const QVProtectFileWrapper *> placed;
            for (const QVProtectFileWrapperPtr &child : order)
                if (present.contains(child.get()) && !placed.contains(child.get())) {
                    result.append(child);
                    placed.insert(child.get());
                }
            for (const QVProtectFileWrapperPtr &child : now)
                if (!placed.contains(child.get()))
                    result.append(child);
            folder->setAllSubFileArray(result);
        }
        emit childrenReordered(folder);
    });
}
