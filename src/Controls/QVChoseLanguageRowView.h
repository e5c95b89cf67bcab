#pragma once
// Row of a drop-down list: its selection is not visible.
#include "QVTableRowView.h"

class QVChoseLanguageRowView : public QVTableRowView
{
public:
    QVChoseLanguageRowView();
    void drawSelectionInRect(QPainter *painter, const QRectF &rect) const override;
};
