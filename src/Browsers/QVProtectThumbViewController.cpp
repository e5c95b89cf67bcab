/*
 * Runs a page around one collection view: the base page gets the view through adoptView() and
 * itemView(), and asks it here for the selected rows and the place of a drop. Selection changes
 * reach the base through reportSelection(), and select all, deselect all and a reload work by
 * setting the view's selection indexes.
 */
#include "QVProtectThumbViewController.h"

#include "QVCollectionView.h"
#include "QVCollectionViewItem.h"

#include <QMenu>
#include <QVBoxLayout>

QVProtectThumbViewController::QVProtectThumbViewController(QWidget *parent)
    : QVProtectPage({QStringLiteral("name")}, parent)
{
    setObjectName(QStringLiteral("QVProtectThumbViewController"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_collectionView = new QVCollectionView(this);
    layout->addWidget(m_collectionView);
    adoptView(m_collectionView);
    m_collectionView->setSectionChangedBlock([this] { reportSelection(); });
    // The node comes from the index's own data rather than from a row of this page's model, since
    // the sender may be another grid.
    connect(&QVCollectionViewNotificationCenter::defaultCenter(),
            &QVCollectionViewNotificationCenter::QVCollectionViewDoubleClickedNotificationName, this,
            [this](const QModelIndex &item) { openItem(protectNodeOfValue(item.data(QVObjectValueRole))); });
}

QVProtectThumbViewController::~QVProtectThumbViewController()
{
    qInfo("QVProtectThumbViewController dealloc");
}

QAbstractItemView *QVProtectThumbViewController::itemView() const
{
    return m_collectionView;
}

QList<int> QVProtectThumbViewController::selectedRows() const
{
    return m_collectionView->selectionIndexes();
}

void QVProtectThumbViewController::didLoadData()
{
    // A reload sets an empty selection, which is reported.
    m_collectionView->setSelectionIndexes({});
}

void QVProtectThumbViewController::selectedAllFile()
{
    QList<int> all;
    for (int row = 0; row < model()->rowCount(); ++row)
        all.append(row);
    m_collectionView->setSelectionIndexes(all);
}

void QVProtectThumbViewController::deselectedAllFile()
{
    m_collectionView->setSelectionIndexes({});
}

void QVProtectThumbViewController::setProtectTabMenu(QMenu *menu)
{
    QVProtectPage::setProtectTabMenu(menu);
    m_collectionView->setContextMenuPolicy(Qt::CustomContextMenu);
    // Without this, a second call would leave two connections and one click would pop the menu up
    // twice.
    disconnect(m_collectionView, &QWidget::customContextMenuRequested, this, nullptr);
    connect(m_collectionView, &QWidget::customContextMenuRequested, this, [this](const QPoint &point) {
        if (m_protectTabMenu)
            m_protectTabMenu->popup(m_collectionView->viewport()->mapToGlobal(point));
    });
}

QVProtectDropPosition QVProtectThumbViewController::dropPositionAt(const QPoint &point) const
{
    const QModelIndex index = m_collectionView->indexAt(point);
    if (index.isValid())
        return {index.row(), true};
    // Off any item the drop goes to the end: with five items, empty space gives {5, false}, while
    // the third item gives {2, true}.
    return {model()->rowCount(), false};
}
