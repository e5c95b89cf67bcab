#pragma once
// The contents of the folder shown in the computer area: its non-hidden
// items in three columns ("name", "date", "size"), dragged out as computer
// items for the vault area and taking vault items dropped from it.
//
// The rows are the model's own copy of the folder's list, swapped in on the
// main thread (reload) or changed through the tree owner's signals, so a
// view never reads a list while it is being written.
#include "QVFileWrapper.h"
#include "QVItemRoles.h"
#include "QVMainViewControllerInterface.h"

#include <QAbstractTableModel>

#include <functional>

class QVComputerTree;

class QVFolderSubFileTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { NameColumn, DateColumn, SizeColumn, ColumnCount };

    // Written by drags out of this area: computer items for the vault area.
    static const QString DragOutType;  // "protectArea.to.computerArea"
    // Accepted: vault items dragged out of the vault area.
    static const QString DropInType;   // "computerArea.to.protectArea"

    // (the dropped vault items, as the drag named them; the folder they go to)
    using DropBlock = std::function<void(const QVProtectItemList &items, const QVFileWrapperPtr &destination)>;

    explicit QVFolderSubFileTableModel(QObject *parent = nullptr);

    // Shows folder's allWithoutHiddenFileSubFileArray (nothing for null).
    void setFolder(const QVFileWrapperPtr &folder);
    QVFileWrapperPtr folder() const { return m_folder; }
    // Takes the shown folder's list again as it stands now.
    void reload();
    // Brings the rows to the shown folder's list as it stands now, row by
    // row: rows that left it are removed, new ones appended, then the order
    // follows the list; rows kept keep their selection and are redrawn.
    void syncRows();
    // Follows the owner's additions to the shown folder row by row.
    void followTree(QVComputerTree *tree);

    QVFileWrapperList rows() const { return m_rows; }
    QVFileWrapperPtr nodeAt(int row) const;

    void setDropBlock(DropBlock block) { m_dropBlock = std::move(block); }

    // The texts of the date and size columns.
    static QString dateText(const QVFileWrapper &node);
    static QString sizeText(const QVFileWrapper &node);

    // The drag data of nodes: a CBOR array of {"isDir", "path"} maps.
    static QByteArray archiveItems(const QVFileWrapperList &nodes);
    // The items of a drop's data, in order; entries without a path are left
    // out, and data that is not an array gives none.
    static QVProtectItemList unarchiveItems(const QByteArray &data);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDragActions() const override;
    Qt::DropActions supportedDropActions() const override;
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override;
    // Onto a folder row: into that folder; anywhere else: into the shown folder.
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;

private:
    QVFileWrapperPtr m_folder;
    QVFileWrapperList m_rows;
    DropBlock m_dropBlock;
};
