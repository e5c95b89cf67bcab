#include "QVOutlineView.h"

#include <QIcon>
#include <QPainter>

QVOutlineView::QVOutlineView(QWidget *parent) : QTreeView(parent) {}

void QVOutlineView::drawBranches(QPainter *painter, const QRect &rect, const QModelIndex &index) const
{
    // No connecting lines: only the mark of a row that can open, in the
    // indentation cell next to the row.
    if (!model() || !model()->hasChildren(index))
        return;
    static const QIcon closed(QStringLiteral(":/images/FolderClose.svg"));
    static const QIcon open(QStringLiteral(":/images/FolderOpen.svg"));
    const int cell = indentation();
    const QRect mark(rect.right() - cell + 1 + (cell - 14) / 2, rect.center().y() - 7, 14, 14);
    (isExpanded(index) ? open : closed).paint(painter, mark);
}
