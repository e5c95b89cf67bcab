/*
 * Draws a computer node's icon and file name; a value that holds no such node leaves the content
 * unchanged.
 */
#include "QVFolderSubFileNameCellView.h"

#include "QVNodeIcon.h"
#include "QVItemRoles.h"

void QVFolderSubFileNameCellView::setObjectValue(const QVariant &objectValue, QStyleOptionViewItem &content) const
{
    if (const QVFileWrapperPtr node = computerNodeOfValue(objectValue)) {
        setImage(content, QVNodeIcon::iconFor(node));
        setText(content, node->fileName());
    }
}
