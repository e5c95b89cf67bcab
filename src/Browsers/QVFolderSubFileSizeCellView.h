#pragma once
// Size cell of the computer area's table: "--" for a folder, else the size text.
#include "QVCellView.h"

class QVFolderSubFileSizeCellView : public QVCellView
{
    Q_OBJECT

public:
    using QVCellView::QVCellView;
    void setObjectValue(const QVariant &objectValue, QStyleOptionViewItem &content) const override;
};
