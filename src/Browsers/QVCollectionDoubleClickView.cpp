#include "QVCollectionDoubleClickView.h"

#include <QMouseEvent>

bool QVCollectionDoubleClickView::mouseDown(const QMouseEvent &event, const QModelIndex &item) const
{
    // Qt delivers the second press of a pair as a double-click event; the
    // third press of a triple arrives as an ordinary press.
    if (event.type() != QEvent::MouseButtonDblClick || event.button() != Qt::LeftButton || !item.isValid())
        return false;
    if (m_doubleClickedAction)
        m_doubleClickedAction(item);
    return true;
}
