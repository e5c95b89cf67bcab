/*
 * Paints a table cell in layers: the row's background, the selection if there is one, then the
 * text, which initStyleOption supplies or leaves empty.
 */
#include "QVRsumeDataCellView.h"

#include "QVTableRowView.h"

#include <QPainter>

void QVRsumeDataCellView::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QVTableRowView row = QVTableRowView::forRow(index.row(), true);
    row.drawBackgroundInRect(painter, option.rect);
    if (option.state & QStyle::State_Selected)
        row.drawSelectionInRect(painter, option.rect);

    QStyleOptionViewItem plain = option;
    initStyleOption(&plain, index);
    plain.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver);
    plain.backgroundBrush = Qt::NoBrush;
    plain.palette.setColor(QPalette::Text, QColor(51, 51, 51));
    // The view uses one painter for many cells, so pen and font are put back afterwards.
    painter->save();
    painter->setPen(QColor(51, 51, 51));
    // A cell 118 wide leaves 118 - 8 - 4 = 106 for the text; longer text ends in an ellipsis.
    const QRect textRect = option.rect.adjusted(8, 0, -4, 0);
    painter->setFont(plain.font);
    painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                      plain.fontMetrics.elidedText(plain.text, Qt::ElideRight, textRect.width()));
    painter->restore();
}

void QVRsumeDataCellView::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    const QVariant value = index.data(Qt::DisplayRole);
    // The base class would turn the number 5 into "5"; here that cell stays empty.
    option->text = value.typeId() == QMetaType::QString ? value.toString() : QString();
}
