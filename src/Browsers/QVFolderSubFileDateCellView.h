#pragma once
// Date cell of the computer area's table: the item's creation date text.
#include "QVCellView.h"

class QVFolderSubFileDateCellView : public QVCellView
{
    Q_OBJECT

public:
    using QVCellView::QVCellView;
    void setObjectValue(const QVariant &objectValue, QStyleOptionViewItem &content) const override;
};
