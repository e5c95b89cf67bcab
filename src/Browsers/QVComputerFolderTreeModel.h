#pragma once
// The computer area's folder tree: the roots (Desktop, Downloads, Documents,
// then the accepted USB volumes) and, below each folder, its non-hidden
// subfolders. Children are read when a folder is first expanded.
//
// The model keeps its own copy of every child list it shows and changes it
// only on the main thread, through row signals: a node's lists may be
// rebuilt or sorted elsewhere, and the view only sees what was swapped in by
// syncChildren().
#include "QVFileWrapper.h"
#include "QVItemRoles.h"

#include <QAbstractItemModel>

#include <memory>
#include <vector>

class QVComputerTree;

class QVComputerFolderTreeModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    explicit QVComputerFolderTreeModel(QObject *parent = nullptr);
    ~QVComputerFolderTreeModel() override;

    // Replaces every root (and everything below them).
    void setRoots(const QVFileWrapperList &roots);
    QVFileWrapperList roots() const;
    // Appends a root at the end of the top level.
    void appendRoot(const QVFileWrapperPtr &root);
    // Removes the top-level row of root; false when it is not a root.
    bool removeRoot(const QVFileWrapperPtr &root);

    // Brings the shown children of node to its allSubFolderFileArray as it
    // stands now: rows that left it are removed, new ones appended, then the
    // order follows the list. Nothing when node's children were never shown.
    void syncChildren(const QVFileWrapperPtr &node);

    // Follows the owner's additions and new orders below the shown folders.
    void followTree(QVComputerTree *tree);

    QVFileWrapperPtr nodeAt(const QModelIndex &index) const;
    // The index of the row showing node (searching the rows read so far).
    QModelIndex indexOfNode(const QVFileWrapperPtr &node) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    struct Item {
        QVFileWrapperPtr node;
        Item *parent = nullptr;
        std::vector<std::unique_ptr<Item>> children;
        bool fetched = false;
        int row = 0;  // position among its siblings, renumbered after every change
    };

    Item *itemOf(const QModelIndex &index) const;
    QModelIndex indexOfItem(const Item *item) const;
    static void renumber(Item *parent);
    Item *findItem(Item *from, const QVFileWrapper *node) const;
    static std::unique_ptr<Item> makeItem(const QVFileWrapperPtr &node, Item *parent);

    std::unique_ptr<Item> m_root;
};
