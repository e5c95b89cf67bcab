#include "QVFolderSubFileTableModel.h"

#include "QVNodeIcon.h"
#include "QVComputerTree.h"
#include "QVPathItemArchive.h"
#include "QVTool.h"

#include <QMimeData>
#include <QSet>

#include <algorithm>

// The strings read opposite to the direction of the drag: this table writes
// protectArea.to.computerArea, and QVProtectDragData reads that same string. Changing a spelling
// on one side alone stops drops between the areas.
const QString QVFolderSubFileTableModel::DragOutType = QStringLiteral("protectArea.to.computerArea");
const QString QVFolderSubFileTableModel::DropInType = QStringLiteral("computerArea.to.protectArea");

namespace {

// Both arrays are indexed by the Column enum, so their order and length must match it.
const char *const columnIdentifiers[] = {"name", "date", "size"};
const char *const columnTitles[] = {"String_139", "String_140", "String_141"};

} // namespace

QVFolderSubFileTableModel::QVFolderSubFileTableModel(QObject *parent) : QAbstractTableModel(parent) {}

void QVFolderSubFileTableModel::setFolder(const QVFileWrapperPtr &folder)
{
    beginResetModel();
    m_folder = folder;
    m_rows = folder ? folder->allWithoutHiddenFileSubFileArray() : QVFileWrapperList();
    endResetModel();
}

void QVFolderSubFileTableModel::reload()
{
    // Passing the same folder is enough, because setFolder fetches the list anew even when the
    // folder has not changed.
    setFolder(m_folder);
}

void QVFolderSubFileTableModel::followTree(QVComputerTree *tree)
{
    connect(tree, &QVComputerTree::childrenAboutToBeInserted, this,
            [this](const QVFileWrapperPtr &parent, QVComputerList list, int first, int last) {
                if (parent && parent == m_folder && list == QVComputerList::WithoutHidden)
                    beginInsertRows(QModelIndex(), first, last);
            });
    connect(tree, &QVComputerTree::childrenInserted, this,
            [this](const QVFileWrapperPtr &parent, QVComputerList list, int, int) {
                if (parent && parent == m_folder && list == QVComputerList::WithoutHidden) {
                    m_rows = m_folder->allWithoutHiddenFileSubFileArray();
                    endInsertRows();
                }
            });
    connect(tree, &QVComputerTree::childrenReordered, this, [this](const QVFileWrapperPtr &parent) {
        if (parent && parent == m_folder)
            reload();
    });
    connect(tree, &QVComputerTree::childrenChanged, this, [this](const QVFileWrapperPtr &parent) {
        if (parent && parent == m_folder)
            syncRows();
    });
}

void QVFolderSubFileTableModel::syncRows()
{
    if (!m_folder)
        return;
    const QVFileWrapperList wanted = m_folder->allWithoutHiddenFileSubFileArray();
    QSet<const QVFileWrapper *> want;
    for (const QVFileWrapperPtr &node : wanted)
        want.insert(node.get());

    // Rows that left the list, in runs from the bottom.
    for (int last = int(m_rows.size()) - 1; last >= 0;) {
        if (want.contains(m_rows[last].get())) {
            --last;
            continue;
        }
        int first = last;
        while (first > 0 && !want.contains(m_rows[first - 1].get()))
            --first;
        beginRemoveRows(QModelIndex(), first, last);
        m_rows.remove(first, last - first + 1);
        endRemoveRows();
        last = first - 1;
    }

    QSet<const QVFileWrapper *> shown;
    for (const QVFileWrapperPtr &node : std::as_const(m_rows))
        shown.insert(node.get());
    QVFileWrapperList added;
    for (const QVFileWrapperPtr &node : wanted)
        if (!shown.contains(node.get()))
            added.append(node);
    if (!added.isEmpty()) {
        const int first = int(m_rows.size());
        beginInsertRows(QModelIndex(), first, first + int(added.size()) - 1);
        m_rows.append(added);
        endInsertRows();
    }

    if (m_rows != wanted) {
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        const QModelIndexList from = persistentIndexList();
        QModelIndexList to;
        for (const QModelIndex &index : from) {
            const int row = int(wanted.indexOf(m_rows.value(index.row())));
            to.append(row < 0 ? QModelIndex() : createIndex(row, index.column()));
        }
        m_rows = wanted;
        changePersistentIndexList(from, to);
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }
    // Sizes and dates read again.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, ColumnCount - 1));
}

QVFileWrapperPtr QVFolderSubFileTableModel::nodeAt(int row) const
{
    // Rows outside the list give null, which data, mimeData and dropMimeData rely on instead of
    // checking the range themselves.
    return row >= 0 && row < m_rows.size() ? m_rows[row] : nullptr;
}

QString QVFolderSubFileTableModel::dateText(const QVFileWrapper &node)
{
    return QVTool::shareTool().formattedDate(node.fileAttributes().fileCreationDate);
}

QString QVFolderSubFileTableModel::sizeText(const QVFileWrapper &node)
{
    return node.isDirectory() ? QStringLiteral("--") : QVTool::formattedFileSize(node.fileAttributes().fileSize);
}

QByteArray QVFolderSubFileTableModel::archiveItems(const QVFileWrapperList &nodes)
{
    QList<QVPathItem> items;
    for (const auto &node : nodes)
        if (node)
            items.append(QVPathItem{node->filePath(), node->isDirectory()});
    return QVPathItemArchive::archive(items);
}

QVProtectItemList QVFolderSubFileTableModel::unarchiveItems(const QByteArray &data)
{
    QVProtectItemList items;
    for (const QVPathItem &item : QVPathItemArchive::unarchive(data))
        items.append(item);
    return items;
}

int QVFolderSubFileTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int QVFolderSubFileTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant QVFolderSubFileTableModel::data(const QModelIndex &index, int role) const
{
    const QVFileWrapperPtr node = index.isValid() ? nodeAt(index.row()) : nullptr;
    if (!node)
        return QVariant();
    if (role == QVObjectValueRole)
        return QVariant::fromValue(node);
    if (role == Qt::DecorationRole && index.column() == NameColumn)
        return QVNodeIcon::iconFor(node);
    if (role != Qt::DisplayRole)
        return QVariant();
    switch (index.column()) {
    case NameColumn:
        return node->fileName();
    case DateColumn:
        return dateText(*node);
    case SizeColumn:
        return sizeText(*node);
    default:
        return QVariant();
    }
}

QVariant QVFolderSubFileTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return QVariant();
    if (role == Qt::DisplayRole)
        return QVTool::shareTool().acquireLocallizedStringFromKey(QString::fromLatin1(columnTitles[section]));
    if (role == QVColumnIdentifierRole)
        return QString::fromLatin1(columnIdentifiers[section]);
    return QVariant();
}

Qt::ItemFlags QVFolderSubFileTableModel::flags(const QModelIndex &index) const
{
    // Every row and the empty area below them take drops.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled
        | Qt::ItemNeverHasChildren;
}

QStringList QVFolderSubFileTableModel::mimeTypes() const
{
    // Qt reads this list as the types a drop may bring, so it names the incoming type, not the one
    // mimeData writes.
    return {DropInType};
}

QMimeData *QVFolderSubFileTableModel::mimeData(const QModelIndexList &indexes) const
{
    // The view passes one index per selected cell, so a row may come up three times. Selecting row
    // 4 and then row 2 in full gives six indexes but the list 2, 4, and the items travel in table
    // order.
    QList<int> rowList;
    for (const QModelIndex &index : indexes)
        if (index.isValid() && !rowList.contains(index.row()))
            rowList.append(index.row());
    std::sort(rowList.begin(), rowList.end());
    QVFileWrapperList nodes;
    for (int row : std::as_const(rowList))
        if (const QVFileWrapperPtr node = nodeAt(row))
            nodes.append(node);
    // With a null result the view starts no drag.
    if (nodes.isEmpty())
        return nullptr;
    // Nothing else is offered: the desktop's file manager gets nothing from this drag.
    auto *mime = new QMimeData;
    mime->setData(DragOutType, archiveItems(nodes));
    return mime;
}

Qt::DropActions QVFolderSubFileTableModel::supportedDragActions() const
{
    return Qt::CopyAction;
}

Qt::DropActions QVFolderSubFileTableModel::supportedDropActions() const
{
    return Qt::CopyAction;
}

bool QVFolderSubFileTableModel::canDropMimeData(const QMimeData *data, Qt::DropAction, int, int,
                                                const QModelIndex &) const
{
    return data && data->hasFormat(DropInType);
}

bool QVFolderSubFileTableModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                                             const QModelIndex &parent)
{
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    const QVProtectItemList items = unarchiveItems(data->data(DropInType));
    // The shown folder is the default; only a drop on a directory row replaces it. A drop on a
    // file row therefore lands beside that file, as does one on the empty area.
    QVFileWrapperPtr destination = m_folder;
    if (parent.isValid()) {
        const QVFileWrapperPtr target = nodeAt(parent.row());
        if (target && target->isDirectory())
            destination = target;
    }
    if (m_dropBlock)
        m_dropBlock(items, destination);
    return true;
}
