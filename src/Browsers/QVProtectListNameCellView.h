#pragma once
// Name cell of the vault list page: the node's icon and name, the localised
// drive name for the vault root.
#include "QVCellView.h"

class QVProtectListNameCellView : public QVCellView
{
    Q_OBJECT

public:
    using QVCellView::QVCellView;
    void setObjectValue(const QVariant &objectValue, QStyleOptionViewItem &content) const override;
};
