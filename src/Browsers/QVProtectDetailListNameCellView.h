#pragma once
// Name cell of the vault detail-list page; it shows what the list page's
// name cell shows.
#include "QVProtectListNameCellView.h"

class QVProtectDetailListNameCellView : public QVProtectListNameCellView
{
    Q_OBJECT

public:
    using QVProtectListNameCellView::QVProtectListNameCellView;
};
