#pragma once
// The rows of one vault page: the children of the node the page displays,
// one row per child, in the columns the page shows ("name", "date", "size").
// Each row's object value (QVObjectValueRole) is its node; the cells draw it.
//
// The rows are the model's own copy of the node's child list, taken on the
// main thread by reload() and kept in step through the tree owner's signals
// (inserts, removals, renames, new orders, a new tree), so a view never
// reads a list a worker is changing, and row r is always child r.
//
// A drag of rows carries QVProtectDragData (its formats are listed there).
#include "QVItemRoles.h"
#include "QVProtectFileWrapper.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QStringList>

class QVVaultTree;

class QVProtectFileModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // columnIdentifiers: "name", "date", "size" in the order shown.
    explicit QVProtectFileModel(const QStringList &columnIdentifiers, QObject *parent = nullptr);

    // Follows the edits announced by tree (main thread); null follows none.
    void followTree(QVVaultTree *tree);

    // The node whose children are the rows; takes effect at the next reload.
    void setDisplayedWrapper(const QVProtectFileWrapperPtr &node) { m_pending = node; }
    QVProtectFileWrapperPtr displayedWrapper() const { return m_node; }
    // Takes the displayed node's children as they stand now (a reset).
    void reload();

    QVProtectFileWrapperList rows() const { return m_rows; }
    QVProtectFileWrapperPtr nodeAt(int row) const;
    QStringList columnIdentifiers() const { return m_columnIdentifiers; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Drags out offer copy only; the page decides what a drop does.
    Qt::DropActions supportedDragActions() const override;
    Qt::DropActions supportedDropActions() const override;
    QStringList mimeTypes() const override;
    // The drag data of the rows of indexes (each row once, ascending).
    QMimeData *mimeData(const QModelIndexList &indexes) const override;

private:
    bool isShown(const QVProtectFileWrapperPtr &parent) const { return parent && parent == m_node; }
    void takeRows() { m_rows = m_node ? m_node->allSubFileArray() : QVProtectFileWrapperList(); }

    QStringList m_columnIdentifiers;
    QVProtectFileWrapperPtr m_pending;
    QVProtectFileWrapperPtr m_node;
    QVProtectFileWrapperList m_rows;
    QPointer<QVVaultTree> m_tree;
    QList<QMetaObject::Connection> m_connections;
    // Persistent indexes held over a reorder, by node.
    QList<QPair<QPersistentModelIndex, QVProtectFileWrapperPtr>> m_layoutNodes;
};
