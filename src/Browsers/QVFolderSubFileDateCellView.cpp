/*
 * Fills a date cell from a computer node and clears its image; any other value leaves the cell's
 * content untouched.
 */
#include "QVFolderSubFileDateCellView.h"

#include "QVFolderSubFileTableModel.h"
#include "QVItemRoles.h"

void QVFolderSubFileDateCellView::setObjectValue(const QVariant &objectValue, QStyleOptionViewItem &content) const
{
    if (const QVFileWrapperPtr node = computerNodeOfValue(objectValue)) {
        setImage(content, QIcon());
        setText(content, QVFolderSubFileTableModel::dateText(*node));
    }
}
