/*
 * Takes the size text from the table model and clears the image; a value without a computer node
 * changes nothing.
 */
#include "QVFolderSubFileSizeCellView.h"

#include "QVFolderSubFileTableModel.h"
#include "QVItemRoles.h"

void QVFolderSubFileSizeCellView::setObjectValue(const QVariant &objectValue, QStyleOptionViewItem &content) const
{
    if (const QVFileWrapperPtr node = computerNodeOfValue(objectValue)) {
        setImage(content, QIcon());
        setText(content, QVFolderSubFileTableModel::sizeText(*node));
    }
}
