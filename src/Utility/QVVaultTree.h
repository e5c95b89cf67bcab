#pragma once
// The one owner of the vault tree: every change of a node that a view may
// show (children added or removed, a rename, a new order, a new tree) goes
// through it, and it announces each change before and after it happens.
//
// Threads and ownership:
//  - The owner lives on the main thread, and so do its edits and signals.
//    An edit method may be called from any thread: on the main thread the
//    edit and both signals happen before the call returns; from any other
//    thread the edit is queued to the main thread (through dispatchMain) and
//    applied there in the order the calls were made, after what was queued
//    before. A worker that queued an edit must not expect to read it back;
//    the runs keep their own note of what they added.
//  - A worker's call reads the owner itself, so the owner must outlive the
//    call: it is its manager's child, and a worker reaches it only through
//    the manager it runs for (a transfer run: through the QVTransferContext
//    the manager's transfer service gave it). An edit still queued when the
//    owner is deleted is dropped.
//  - Nodes stay owned by their parents (see QVProtectFileWrapper.h). No code
//    edits the child list, name or paths of a node that is, or may become,
//    part of the tree except through this owner; a subtree a worker is still
//    building, not yet handed to the owner, is the worker's own.
//  - Workers still read the tree (sizes, walks, conflict checks) under the
//    tree mutex; the owner takes it for the edit itself only and emits with
//    it released.
//
// How a Qt model follows it (connected on the main thread, direct):
//    childrenAboutToBeInserted(p, f, l) -> beginInsertRows(index of p, f, l)
//    childrenInserted(p, f, l)          -> endInsertRows()
//    childrenAboutToBeRemoved(p, f, l)  -> beginRemoveRows(index of p, f, l)
//    childrenRemoved(p, f, l)           -> endRemoveRows()
//    nodeRenamed(n)                     -> dataChanged on n's row (and on its
//                                          subtree's paths, if shown)
//    childrenAboutToBeReordered(p)      -> layoutAboutToBeChanged() (remember
//                                          persistent indexes by node)
//    childrenReordered(p)               -> changePersistentIndex..., layoutChanged()
//    treeAboutToBeReset() / treeReset() -> beginResetModel() / endResetModel()
// Rows are positions in p->allSubFileArray(); a model over one folder shows
// that list as it stands and reads it only on the main thread. A model may
// keep raw node pointers in its indexes while it holds the shown folder's
// shared_ptr: a node announced as removed is released by its parent after
// childrenRemoved, so drop references to it there.
#include "QVProtectFileWrapper.h"

#include <QObject>

#include <functional>

class QVVaultTree : public QObject
{
    Q_OBJECT

public:
    explicit QVVaultTree(QObject *parent = nullptr);
    ~QVVaultTree() override;

    // The root container of the tree last set by resetTree (main thread);
    // null before the first load.
    QVProtectFileWrapperPtr rootContainer() const;

    // Replaces the whole tree (a load or a reload).
    void resetTree(const QVProtectFileWrapperPtr &rootContainer);
    // Appends children at the end of parent's children and points their
    // parent link at parent.
    void insertChildren(const QVProtectFileWrapperPtr &parent, const QVProtectFileWrapperList &children);
    void insertChild(const QVProtectFileWrapperPtr &parent, const QVProtectFileWrapperPtr &child);
    // Takes child out of parent's children, when it is there, and clears its
    // parent link when that points at parent.
    void removeChild(const QVProtectFileWrapperPtr &parent, const QVProtectFileWrapperPtr &child);
    // The same from the node's own parent link; nothing when it has none.
    void removeFromParent(const QVProtectFileWrapperPtr &child);
    // Gives node a new name and rewrites the folder paths of its subtree.
    void renameNode(const QVProtectFileWrapperPtr &node, const QString &name);
    // Sorts a folder's children (QVProtectFileWrapper::sortFileArray).
    void sortChildren(const QVProtectFileWrapperPtr &folder, qint64 type);
    // Puts a folder's children into an order worked out elsewhere (a sort of
    // a copy on a worker). Nodes of order that are no longer children are
    // left out; children missing from order (added meanwhile) follow, in
    // their present order.
    void reorderChildren(const QVProtectFileWrapperPtr &folder, const QVProtectFileWrapperList &order);

signals:
    void childrenAboutToBeInserted(const QVProtectFileWrapperPtr &parent, int first, int last);
    void childrenInserted(const QVProtectFileWrapperPtr &parent, int first, int last);
    void childrenAboutToBeRemoved(const QVProtectFileWrapperPtr &parent, int first, int last);
    void childrenRemoved(const QVProtectFileWrapperPtr &parent, int first, int last);
    void nodeAboutToBeRenamed(const QVProtectFileWrapperPtr &node);
    void nodeRenamed(const QVProtectFileWrapperPtr &node);
    void childrenAboutToBeReordered(const QVProtectFileWrapperPtr &parent);
    void childrenReordered(const QVProtectFileWrapperPtr &parent);
    void treeAboutToBeReset();
    void treeReset();

private:
    // Runs edit on the owner's thread: now when called there, else queued
    // (and dropped if the owner is gone before it runs).
    void onOwnerThread(std::function<void()> edit);
    void applyRemove(const QVProtectFileWrapperPtr &parent, const QVProtectFileWrapperPtr &child);

    QVProtectFileWrapperPtr m_rootContainer;
};
