#include "QVChoseLanguageRowView.h"

QVChoseLanguageRowView::QVChoseLanguageRowView()
{
    setTargetForDropOperation(true);
    setIdentifier(kReuseIdentifier);
}

void QVChoseLanguageRowView::drawSelectionInRect(QPainter *, const QRectF &) const
{
    // Filling with the clear colour draws nothing.
}
