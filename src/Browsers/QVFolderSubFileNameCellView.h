#pragma once
// Name cell of the computer area's table: the item's icon and name.
#include "QVCellView.h"

class QVFolderSubFileNameCellView : public QVCellView
{
    Q_OBJECT

public:
    using QVCellView::QVCellView;
    void setObjectValue(const QVariant &objectValue, QStyleOptionViewItem &content) const override;
};
