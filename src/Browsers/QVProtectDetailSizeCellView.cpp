/*
 * Asks the vault node whether it is a folder before formatting its size; other values change
 * nothing.
 */
#include "QVProtectDetailSizeCellView.h"

#include "QVItemRoles.h"
#include "QVTool.h"

void QVProtectDetailSizeCellView::setObjectValue(const QVariant &objectValue, QStyleOptionViewItem &content) const
{
    if (const QVProtectFileWrapperPtr node = protectNodeOfValue(objectValue))
        setText(content, node->isDirectory() ? QStringLiteral("--") : QVTool::formattedFileSize(node->fileSize()));
}
