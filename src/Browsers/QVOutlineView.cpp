#include "QVOutlineView.h"

#include "QVNamedImage.h"

#include <QHeaderView>
#include <QIcon>
#include <QPainter>

#include <algorithm>

QVOutlineView::QVOutlineView(QWidget *parent) : QTreeView(parent)
{
    // A stretched last section would hold the only column at the view's width and defeat the fit.
    header()->setStretchLastSection(false);
    connect(this, &QTreeView::expanded, this, &QVOutlineView::scheduleFit);
    connect(this, &QTreeView::collapsed, this, &QVOutlineView::scheduleFit);
}

void QVOutlineView::setModel(QAbstractItemModel *model)
{
    if (QAbstractItemModel *old = this->model())
        disconnect(old, nullptr, this, nullptr);
    QTreeView::setModel(model);
    if (!model)
        return;
    connect(model, &QAbstractItemModel::modelReset, this, &QVOutlineView::scheduleFit);
    connect(model, &QAbstractItemModel::layoutChanged, this, &QVOutlineView::scheduleFit);
    connect(model, &QAbstractItemModel::rowsInserted, this, &QVOutlineView::scheduleFit);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &QVOutlineView::scheduleFit);
    connect(model, &QAbstractItemModel::dataChanged, this, &QVOutlineView::scheduleFit);
    scheduleFit();
}

void QVOutlineView::fitColumnToNames()
{
    m_fitPending = false;
    if (!model() || !header())
        return;
    header()->resizeSection(0, std::max(viewport()->width(), sizeHintForColumn(0)));
}

void QVOutlineView::scheduleFit()
{
    if (m_fitPending)
        return;
    // The flag stays set until fitColumnToNames runs, so further changes before then queue nothing
    // more.
    m_fitPending = true;
    QMetaObject::invokeMethod(this, &QVOutlineView::fitColumnToNames, Qt::QueuedConnection);
}

void QVOutlineView::resizeEvent(QResizeEvent *event)
{
    QTreeView::resizeEvent(event);
    fitColumnToNames();
}

void QVOutlineView::drawBranches(QPainter *painter, const QRect &rect, const QModelIndex &index) const
{
    // No connecting lines: only the mark of a row that can open, in the
    // indentation cell next to the row.
    if (!model() || !model()->hasChildren(index))
        return;
    static const QIcon closed = QVNamedImage::icon("FolderClose");
    static const QIcon open = QVNamedImage::icon("FolderOpen");
    const int cell = indentation();
    const QRect mark(rect.right() - cell + 1 + (cell - 14) / 2, rect.center().y() - 7, 14, 14);
    (isExpanded(index) ? open : closed).paint(painter, mark);
}
