/*
 * Describes and paints one row's background and selection with the painter and rectangle its
 * caller passes in.
 */
#include "QVTableRowView.h"

#include <QPainter>

QVTableRowView QVTableRowView::forRow(int row, bool alternating)
{
    QVTableRowView view;
    view.setTargetForDropOperation(true);
    view.setIdentifier(kReuseIdentifier);
    if (alternating)
        view.setAlternateBackColors({QColor(245, 246, 248), QColor(Qt::white)});
    view.setRowIndex(row);
    return view;
}

bool QVTableRowView::drawBackgroundInRect(QPainter *painter, const QRectF &rect) const
{
    if (m_alternateBackColors.size() != 2)
        return false;
    // Rows 0 and 2 take the first colour, row 1 the second. Comparing with 0 also gives a negative
    // odd index a valid position.
    painter->fillRect(rect, m_alternateBackColors[(m_rowIndex % 2 != 0) ? 1 : 0]);
    return true;
}

void QVTableRowView::drawSelectionInRect(QPainter *painter, const QRectF &rect) const
{
    // With style None the background stays visible under a selected row.
    if (m_selectionHighlightStyle == SelectionHighlightStyle::None)
        return;
    painter->fillRect(rect, QColor(254, 242, 244));
}
