#include "QVFolderSubFileNameCellView.h"

#include "QVItemRoles.h"

void QVFolderSubFileNameCellView::setObjectValue(const QVariant &objectValue, QStyleOptionViewItem &content) const
{
    if (const QVFileWrapperPtr node = computerNodeOfValue(objectValue)) {
        setImage(content, node->fileIcon());
        setText(content, node->fileName());
    }
}
