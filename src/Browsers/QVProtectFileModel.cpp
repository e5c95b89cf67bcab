/*
 * Presents one node's children as a flat table by keeping a private row list and replacing it only
 * between Qt's before and after notices. A page first names a node with setDisplayedWrapper() and
 * then calls reload(), which makes it the displayed one. From then on the handlers set up by
 * followTree() react to edits under that node and take the list again. Cells and drags both find
 * their node through nodeAt(), so a row number means the same child in each.
 */
#include "QVProtectFileModel.h"

#include "QVProtectDragData.h"
#include "QVTool.h"
#include "QVVaultTree.h"

#include <algorithm>

QVProtectFileModel::QVProtectFileModel(const QStringList &columnIdentifiers, QObject *parent)
    : QAbstractTableModel(parent), m_columnIdentifiers(columnIdentifiers)
{
}

void QVProtectFileModel::followTree(QVVaultTree *tree)
{
    // The old tree's handlers go first, so a second call never leaves two trees, or one tree
    // twice, driving the same rows.
    for (const auto &c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    m_tree = tree;
    if (!tree)
        return;
    using T = QVVaultTree;
    m_connections << connect(tree, &T::childrenAboutToBeInserted, this,
                             [this](const QVProtectFileWrapperPtr &p, int first, int last) {
                                 // The begin call must come while m_rows still has the old count.
                                 // With 5 rows and an insert at 2 to 3, rowCount() says 5 here,
                                 // and 7 once childrenInserted has taken the rows, just before
                                 // endInsertRows().
                                 if (isShown(p))
                                     beginInsertRows({}, first, last);
                             });
    m_connections << connect(tree, &T::childrenInserted, this, [this](const QVProtectFileWrapperPtr &p, int, int) {
        if (!isShown(p))
            return;
        takeRows();
        endInsertRows();
    });
    m_connections << connect(tree, &T::childrenAboutToBeRemoved, this,
                             [this](const QVProtectFileWrapperPtr &p, int first, int last) {
                                 if (isShown(p))
                                     beginRemoveRows({}, first, last);
                             });
    m_connections << connect(tree, &T::childrenRemoved, this, [this](const QVProtectFileWrapperPtr &p, int, int) {
        if (!isShown(p))
            return;
        takeRows();
        endRemoveRows();
    });
    m_connections << connect(tree, &T::nodeRenamed, this, [this](const QVProtectFileWrapperPtr &n) {
        // The node is looked up among the rows, so a rename elsewhere in the tree gives -1 and no
        // signal.
        const int row = int(m_rows.indexOf(n));
        if (row >= 0)
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
    m_connections << connect(tree, &T::childrenAboutToBeReordered, this, [this](const QVProtectFileWrapperPtr &p) {
        if (!isShown(p))
            return;
        emit layoutAboutToBeChanged();
        // Filled only after layoutAboutToBeChanged(), since selection models create persistent
        // indexes in answer to that signal. Each index is stored with its node because its row
        // number is about to lose its meaning.
        m_layoutNodes.clear();
        for (const QModelIndex &i : persistentIndexList())
            m_layoutNodes.append({QPersistentModelIndex(i), nodeAt(i.row())});
    });
    m_connections << connect(tree, &T::childrenReordered, this, [this](const QVProtectFileWrapperPtr &p) {
        if (!isShown(p))
            return;
        takeRows();
        for (const auto &[old, node] : std::as_const(m_layoutNodes)) {
            // An index follows its node: one held on row 0 moves to row 3 if its node is now the
            // fourth. A node no longer among the rows makes its index invalid.
            const int row = int(m_rows.indexOf(node));
            changePersistentIndex(old, row < 0 ? QModelIndex() : index(row, old.column()));
        }
        m_layoutNodes.clear();
        emit layoutChanged();
    });
    m_connections << connect(tree, &T::treeAboutToBeReset, this, [this] { beginResetModel(); });
    m_connections << connect(tree, &T::treeReset, this, [this] {
        // m_node stays the same here; a page moves to a node of the new tree with
        // setDisplayedWrapper() and reload().
        takeRows();
        endResetModel();
    });
}

void QVProtectFileModel::reload()
{
    beginResetModel();
    // The switch happens inside the reset, so isShown() and the rows change node together; a null
    // node leaves no rows.
    m_node = m_pending;
    takeRows();
    endResetModel();
}

QVProtectFileWrapperPtr QVProtectFileModel::nodeAt(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row) : nullptr;
}

int QVProtectFileModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int QVProtectFileModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columnIdentifiers.size());
}

QVariant QVProtectFileModel::data(const QModelIndex &index, int role) const
{
    const QVProtectFileWrapperPtr node = nodeAt(index.row());
    if (!node || index.column() < 0 || index.column() >= m_columnIdentifiers.size())
        return {};
    if (role == QVObjectValueRole)
        return QVariant::fromValue(node);
    // What a screen reader and a keyboard search read; the cells draw the rest.
    if (role == Qt::DisplayRole && m_columnIdentifiers.at(index.column()) == QLatin1String("name"))
        return node->isRootWrapper() ? QVTool::shareTool().acquireLocallizedStringFromKey(QStringLiteral("String_55"))
                                     : node->fileName();
    return {};
}

QVariant QVProtectFileModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columnIdentifiers.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    const QString &identifier = m_columnIdentifiers.at(section);
    if (role == QVColumnIdentifierRole)
        return identifier;
    if (role == Qt::DisplayRole) {
        static const QHash<QString, QString> titles = {{QStringLiteral("name"), QStringLiteral("String_139")},
                                                       {QStringLiteral("date"), QStringLiteral("String_140")},
                                                       {QStringLiteral("size"), QStringLiteral("String_141")}};
        const auto title = titles.constFind(identifier);
        return title == titles.constEnd() ? identifier : QVTool::shareTool().acquireLocallizedStringFromKey(*title);
    }
    return {};
}

Qt::ItemFlags QVProtectFileModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

Qt::DropActions QVProtectFileModel::supportedDragActions() const
{
    return Qt::CopyAction;
}

Qt::DropActions QVProtectFileModel::supportedDropActions() const
{
    return Qt::CopyAction;
}

QStringList QVProtectFileModel::mimeTypes() const
{
    return QVProtectDragData::acceptedDropTypes();
}

QMimeData *QVProtectFileModel::mimeData(const QModelIndexList &indexes) const
{
    QList<int> rows;
    // A selected row can arrive as one index per cell, so cells (4,0), (4,1) and (1,0) give rows 4
    // and 1, sorted to 1 and 4. Sorting before the nodes are fetched keeps both lists in step.
    for (const QModelIndex &index : indexes)
        if (index.isValid() && !rows.contains(index.row()))
            rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    QVProtectFileWrapperList nodes;
    for (int row : rows)
        nodes.append(nodeAt(row));
    return new QVProtectDragData(rows, nodes);
}
