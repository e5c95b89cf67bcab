/*
 * Presents a tree of folders to Qt views as a one-column item model, reading each folder's
 * subfolders only when a view asks for them. A hidden root item owns the top rows, and every other
 * item belongs to its parent's child list; model indexes carry a raw pointer to their item. Roots
 * are set, appended or removed directly, while deeper rows arrive through fetchMore and are later
 * reconciled with the node's own list by syncChildren, which followTree ties to the tree's change
 * signals. Each change to a child list must be followed by renumber before the end signal, because
 * parent indexes are built from the stored row numbers.
 */
#include "QVComputerFolderTreeModel.h"

#include "QVNodeIcon.h"
#include "QVComputerTree.h"

#include <QHash>
#include <QSet>

#include <algorithm>

QVComputerFolderTreeModel::QVComputerFolderTreeModel(QObject *parent)
    : QAbstractItemModel(parent), m_root(std::make_unique<Item>())
{
    // The roots are handed in rather than read from a node, so the hidden item, which has no node,
    // counts as already fetched.
    m_root->fetched = true;
}

QVComputerFolderTreeModel::~QVComputerFolderTreeModel() = default;

std::unique_ptr<QVComputerFolderTreeModel::Item> QVComputerFolderTreeModel::makeItem(const QVFileWrapperPtr &node,
                                                                                     Item *parent)
{
    auto item = std::make_unique<Item>();
    item->node = node;
    item->parent = parent;
    return item;
}

// Drops every item, so indexes taken earlier are invalid afterwards and all folders start
// unfetched again. Null entries are skipped, which can leave fewer rows than the list has entries.
void QVComputerFolderTreeModel::setRoots(const QVFileWrapperList &roots)
{
    beginResetModel();
    m_root->children.clear();
    for (const auto &root : roots)
        if (root)
            m_root->children.push_back(makeItem(root, m_root.get()));
    renumber(m_root.get());
    endResetModel();
}

QVFileWrapperList QVComputerFolderTreeModel::roots() const
{
    QVFileWrapperList list;
    for (const auto &child : m_root->children)
        list.append(child->node);
    return list;
}

// Adds the root as the last row without looking for a duplicate; that check is left to the caller.
void QVComputerFolderTreeModel::appendRoot(const QVFileWrapperPtr &root)
{
    if (!root)
        return;
    const int row = int(m_root->children.size());
    beginInsertRows(QModelIndex(), row, row);
    m_root->children.push_back(makeItem(root, m_root.get()));
    renumber(m_root.get());
    endInsertRows();
}

// Matches by pointer, not by path: another wrapper for the same folder is not found and gives
// false. The whole subtree of items goes with the row.
bool QVComputerFolderTreeModel::removeRoot(const QVFileWrapperPtr &root)
{
    auto &children = m_root->children;
    for (int row = 0; row < int(children.size()); ++row) {
        if (children[row]->node == root) {
            beginRemoveRows(QModelIndex(), row, row);
            children.erase(children.begin() + row);
            renumber(m_root.get());
            endRemoveRows();
            return true;
        }
    }
    return false;
}

// Brings the shown rows in line with the node's current subfolder list in three steps: remove,
// append, reorder. Items that stay are kept, so their own children and fetched state survive. A
// folder not fetched yet is left alone, since fetchMore will read the list as it is then.
void QVComputerFolderTreeModel::syncChildren(const QVFileWrapperPtr &node)
{
    Item *item = node ? findItem(m_root.get(), node.get()) : nullptr;
    if (!item || !item->fetched)
        return;
    const QVFileWrapperList wanted = node->allSubFolderFileArray();
    const QModelIndex parentIndex = indexOfItem(item);
    auto &children = item->children;

    // Maps each wanted node to its target row; it serves both as the membership test for removal
    // and as the sort key.
    QHash<const QVFileWrapper *, int> position;
    for (int i = 0; i < wanted.size(); ++i)
        position.insert(wanted[i].get(), i);

    // Rows that left the list go first, one by one from the bottom.
    for (int row = int(children.size()) - 1; row >= 0; --row) {
        if (!position.contains(children[row]->node.get())) {
            beginRemoveRows(parentIndex, row, row);
            children.erase(children.begin() + row);
            renumber(item);
            endRemoveRows();
        }
    }

    QSet<const QVFileWrapper *> shown;
    for (const auto &child : children)
        shown.insert(child->node.get());
    QVFileWrapperList added;
    for (const auto &w : wanted)
        if (!shown.contains(w.get()))
            added.append(w);
    // New rows go in at the end as one block and are sorted into place below. With A, C shown and
    // A, B, C wanted, B is first inserted at row 2.
    if (!added.isEmpty()) {
        const int first = int(children.size());
        beginInsertRows(parentIndex, first, first + int(added.size()) - 1);
        for (const auto &w : added)
            children.push_back(makeItem(w, item));
        renumber(item);
        endInsertRows();
    }

    const auto byPosition = [&position](const std::unique_ptr<Item> &a, const std::unique_ptr<Item> &b) {
        return position.value(a->node.get()) < position.value(b->node.get());
    };
    if (std::is_sorted(children.begin(), children.end(), byPosition))
        return;
    // Persistent indexes of this folder's children must be collected before the sort, while their
    // rows still match the old order.
    emit layoutAboutToBeChanged({parentIndex}, QAbstractItemModel::VerticalSortHint);
    QModelIndexList from;
    for (const QModelIndex &p : persistentIndexList())
        if (itemOf(p)->parent == item)
            from.append(p);
    // Sorting moves the owning pointers, not the items, so the internal pointers held by indexes
    // stay valid and only the rows change. In the example, B goes from row 2 to 1 and C from 1 to
    // 2.
    std::stable_sort(children.begin(), children.end(), byPosition);
    renumber(item);
    QModelIndexList to;
    for (const QModelIndex &p : std::as_const(from)) {
        Item *moved = itemOf(p);
        to.append(createIndex(moved->row, p.column(), moved));
    }
    changePersistentIndexList(from, to);
    emit layoutChanged({parentIndex}, QAbstractItemModel::VerticalSortHint);
}

void QVComputerFolderTreeModel::followTree(QVComputerTree *tree)
{
    // Insertions into a list other than the folders' are ignored, as this model has no rows for
    // them. The connections end when either object is destroyed.
    connect(tree, &QVComputerTree::childrenInserted, this,
            [this](const QVFileWrapperPtr &parent, QVComputerList list, int, int) {
                if (list == QVComputerList::Folders)
                    syncChildren(parent);
            });
    connect(tree, &QVComputerTree::childrenReordered, this,
            [this](const QVFileWrapperPtr &parent) { syncChildren(parent); });
    connect(tree, &QVComputerTree::childrenChanged, this,
            [this](const QVFileWrapperPtr &parent) { syncChildren(parent); });
}

QVFileWrapperPtr QVComputerFolderTreeModel::nodeAt(const QModelIndex &index) const
{
    Item *item = itemOf(index);
    return item == m_root.get() ? nullptr : item->node;
}

QModelIndex QVComputerFolderTreeModel::indexOfNode(const QVFileWrapperPtr &node) const
{
    Item *item = node ? findItem(m_root.get(), node.get()) : nullptr;
    return item ? indexOfItem(item) : QModelIndex();
}

// An invalid index stands for the hidden root, as Qt uses it for the top level; the result is
// therefore never null.
QVComputerFolderTreeModel::Item *QVComputerFolderTreeModel::itemOf(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<Item *>(index.internalPointer()) : m_root.get();
}

QModelIndex QVComputerFolderTreeModel::indexOfItem(const Item *item) const
{
    if (!item || item == m_root.get())
        return QModelIndex();
    return createIndex(item->row, 0, const_cast<Item *>(item));
}

void QVComputerFolderTreeModel::renumber(Item *parent)
{
    for (int row = 0; row < int(parent->children.size()); ++row)
        parent->children[row]->row = row;
}

// Depth-first search over the items made so far, so a folder beneath an unfetched parent is not
// found. Callers must pass a non-null node, because null would match the hidden root.
QVComputerFolderTreeModel::Item *QVComputerFolderTreeModel::findItem(Item *from, const QVFileWrapper *node) const
{
    if (from->node.get() == node)
        return from;
    for (const auto &child : from->children)
        if (Item *found = findItem(child.get(), node))
            return found;
    return nullptr;
}

QModelIndex QVComputerFolderTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    Item *item = itemOf(parent);
    if (column != 0 || row < 0 || row >= int(item->children.size()))
        return QModelIndex();
    return createIndex(row, column, item->children[row].get());
}

QModelIndex QVComputerFolderTreeModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return QModelIndex();
    return indexOfItem(itemOf(child)->parent);
}

int QVComputerFolderTreeModel::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    return int(itemOf(parent)->children.size());
}

int QVComputerFolderTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

// Can be true while rowCount is still 0: an unfetched folder has to show as expandable, or the
// view would never ask for its children.
bool QVComputerFolderTreeModel::hasChildren(const QModelIndex &parent) const
{
    const Item *item = itemOf(parent);
    if (item == m_root.get())
        return !item->children.empty();
    // A folder may expand until its children, once read, turn out to be none.
    return item->node->isDirectory() && (!item->fetched || !item->children.empty());
}

bool QVComputerFolderTreeModel::canFetchMore(const QModelIndex &parent) const
{
    const Item *item = itemOf(parent);
    return item != m_root.get() && !item->fetched && item->node->isDirectory();
}

void QVComputerFolderTreeModel::fetchMore(const QModelIndex &parent)
{
    Item *item = itemOf(parent);
    if (!canFetchMore(parent))
        return;
    // Set before the list is read, so that an empty folder is also marked as done: hasChildren
    // then turns false and canFetchMore does not offer it again. From here on syncChildren keeps
    // the rows current.
    item->fetched = true;
    const QVFileWrapperList folders = item->node->allSubFolderFileArray();
    if (folders.isEmpty())
        return;
    beginInsertRows(parent, 0, int(folders.size()) - 1);
    for (const auto &folder : folders)
        item->children.push_back(makeItem(folder, item));
    renumber(item);
    endInsertRows();
}

QVariant QVComputerFolderTreeModel::data(const QModelIndex &index, int role) const
{
    const QVFileWrapperPtr node = nodeAt(index);
    if (!node)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return node->fileName();
    case Qt::DecorationRole:
        return QVNodeIcon::iconFor(node);
    case Qt::ToolTipRole:
        return node->filePath();
    case QVObjectValueRole:
        return QVariant::fromValue(node);
    default:
        return QVariant();
    }
}

Qt::ItemFlags QVComputerFolderTreeModel::flags(const QModelIndex &index) const
{
    const QVFileWrapperPtr node = nodeAt(index);
    if (!node)
        return Qt::NoItemFlags;
    // Only folders can be chosen; the tree takes no drags and no drops.
    return node->isDirectory() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::ItemIsEnabled;
}
