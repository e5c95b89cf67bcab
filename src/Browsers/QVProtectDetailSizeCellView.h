#pragma once
// Size cell of the vault detail-list page: "--" for a folder, the formatted
// size for a file; the image is left as it was.
#include "QVCellView.h"

class QVProtectDetailSizeCellView : public QVCellView
{
    Q_OBJECT

public:
    using QVCellView::QVCellView;
    void setObjectValue(const QVariant &objectValue, QStyleOptionViewItem &content) const override;
};
