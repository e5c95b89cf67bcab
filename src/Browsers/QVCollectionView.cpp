/*
 * Keeps the selection of the thumbnail grid in terms of row numbers and reports its changes
 * through one block. User changes arrive by the selection model's signal; changes made by
 * setSelectionIndexes() silence that signal and report once at the end. Double clicks are offered
 * to m_clickedView first, which passes them to the shared notification center.
 */
#include "QVCollectionView.h"

#include "QVCollectionViewItem.h"

#include <QLoggingCategory>
#include <QMouseEvent>

// Item selection lines; filter with "quorvault.thumbnails.debug=false".
Q_LOGGING_CATEGORY(lcThumbnails, "quorvault.thumbnails")

QVCollectionView::QVCollectionView(QWidget *parent) : QListView(parent)
{
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    setGridSize(QSize(QVCollectionViewItem::kItemWidth + 12, QVCollectionViewItem::kItemHeight + 12));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionRectVisible(true);
    setFrameShape(QFrame::NoFrame);
    m_itemDelegate = new QVCollectionViewItem(this);
    setItemDelegate(m_itemDelegate);
    m_clickedView.setDoubleClickedAction([](const QModelIndex &item) {
        emit QVCollectionViewNotificationCenter::defaultCenter().QVCollectionViewDoubleClickedNotificationName(item);
    });
}

void QVCollectionView::setModel(QAbstractItemModel *model)
{
    // The base call installs a new selection model, so the connection has to follow it and be made
    // again for each model.
    QListView::setModel(model);
    if (selectionModel())
        connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &QVCollectionView::selectionDidChange);
}

QList<int> QVCollectionView::selectionIndexes() const
{
    QList<int> items;
    if (!selectionModel())
        return items;
    // The selection model promises no order, hence the sort; a row counts once however many of its
    // indexes are selected.
    for (const QModelIndex &index : selectionModel()->selectedIndexes())
        if (!items.contains(index.row()))
            items.append(index.row());
    std::sort(items.begin(), items.end());
    return items;
}

void QVCollectionView::setSelectionIndexes(const QList<int> &items)
{
    if (selectionModel() && model()) {
        // select() emits selectionChanged before it returns. The flag keeps selectionDidChange()
        // from reporting then, so the block runs once, from the report() below.
        m_settingSelection = true;
        QItemSelection selection;
        // Rows the model does not have are dropped, so an outdated list selects what is left of
        // it.
        for (int row : items) {
            const QModelIndex index = model()->index(row, 0, rootIndex());
            if (index.isValid())
                selection.select(index, index);
        }
        selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
        m_settingSelection = false;
    }
    report();
}

void QVCollectionView::selectionDidChange(const QItemSelection &selected, const QItemSelection &deselected)
{
    for (qsizetype i = 0; i < selected.indexes().size(); ++i)
        qCDebug(lcThumbnails, "yes");
    for (qsizetype i = 0; i < deselected.indexes().size(); ++i)
        qCDebug(lcThumbnails, "no");
    if (!m_settingSelection)
        report();
}

void QVCollectionView::report()
{
    if (m_sectionChangedBlock)
        m_sectionChangedBlock();
}

void QVCollectionView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Returning without the base call keeps QListView from handling the press. A double click on
    // empty space has no valid index and goes on to the base.
    if (m_clickedView.mouseDown(*event, indexAt(event->position().toPoint())))
        return;
    QListView::mouseDoubleClickEvent(event);
}
