#pragma once
// The thumbnail page of the vault area (page 2): a grid of 64 x 74 items.
// It has no header: the tab controller sorts before reloading. Its context
// menu opens without touching the selection. A double click anywhere in the
// program's thumbnail grids reaches it through the shared notification.
#include "QVProtectPage.h"

class QScrollArea;
class QVCollectionView;

class QVProtectThumbViewController : public QVProtectPage
{
    Q_OBJECT

public:
    explicit QVProtectThumbViewController(QWidget *parent = nullptr);
    ~QVProtectThumbViewController() override;

    QVCollectionView *collectionView() const { return m_collectionView; }

    QAbstractItemView *itemView() const override;
    QList<int> selectedRows() const override;
    QVProtectDropPosition dropPositionAt(const QPoint &point) const override;
    void setProtectTabMenu(QMenu *menu) override;
    void selectedAllFile() override;
    void deselectedAllFile() override;

protected:
    void didLoadData() override;

private:
    QVCollectionView *m_collectionView = nullptr;
};
