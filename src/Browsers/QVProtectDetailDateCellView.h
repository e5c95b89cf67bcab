#pragma once
// Date cell of the vault detail-list page: the node's date text; the image
// is left as it was.
#include "QVCellView.h"

class QVProtectDetailDateCellView : public QVCellView
{
    Q_OBJECT

public:
    using QVCellView::QVCellView;
    void setObjectValue(const QVariant &objectValue, QStyleOptionViewItem &content) const override;
};
