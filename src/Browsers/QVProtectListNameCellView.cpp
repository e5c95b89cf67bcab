/*
 * Fills a name cell from the row's node and leaves content untouched when there is none.
 */
#include "QVProtectListNameCellView.h"

#include "QVItemRoles.h"

void QVProtectListNameCellView::setObjectValue(const QVariant &objectValue, QStyleOptionViewItem &content) const
{
    if (const QVProtectFileWrapperPtr node = protectNodeOfValue(objectValue))
        showProtectNodeName(*node, content);
}
