/*
 * Sets the text from the vault node's date string; other values change nothing.
 */
#include "QVProtectDetailDateCellView.h"

#include "QVItemRoles.h"

void QVProtectDetailDateCellView::setObjectValue(const QVariant &objectValue, QStyleOptionViewItem &content) const
{
    if (const QVProtectFileWrapperPtr node = protectNodeOfValue(objectValue))
        setText(content, node->createDateString());
}
