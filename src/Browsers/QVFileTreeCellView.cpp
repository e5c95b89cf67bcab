/*
 * Fills a tree row's icon and text from the node in the row's value, trying a computer node first
 * and a vault node second; a value with neither leaves the content untouched.
 */
#include "QVFileTreeCellView.h"

#include "QVItemRoles.h"
#include "QVNodeIcon.h"
#include "QVTool.h"

QVFileTreeCellView::QVFileTreeCellView(QObject *parent) : QVCellView(parent)
{
    setAlternatingRows(false);
}

void QVFileTreeCellView::setObjectValue(const QVariant &objectValue, QStyleOptionViewItem &content) const
{
    if (const QVFileWrapperPtr computer = computerNodeOfValue(objectValue)) {
        setImage(content, QVNodeIcon::iconFor(computer));
        setText(content, computer->fileName());
    } else if (const QVProtectFileWrapperPtr node = protectNodeOfValue(objectValue)) {
        // The vault root gets a fixed image and a localized label instead of its own name.
        if (node->isRootWrapper()) {
            setImage(content, imageNamed(QStringLiteral("main44")));
            setText(content, QVTool::shareTool().acquireLocallizedStringFromKey(QStringLiteral("String_55")));
        } else {
            showProtectNodeName(*node, content);
        }
    }
}
