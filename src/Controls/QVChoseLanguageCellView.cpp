/*
 * Paints one list row from the model's display text and reports the row height its owner has set.
 */
#include "QVChoseLanguageCellView.h"

#include "QVChoseLanguageRowView.h"

#include <QPainter>

QVChoseLanguageCellView::QVChoseLanguageCellView(QObject *parent) : QStyledItemDelegate(parent) {}

void QVChoseLanguageCellView::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    const QRect row = option.rect;
    // The row view lives only for this paint and is used for its way of drawing a selection.
    QVChoseLanguageRowView rowView;
    rowView.setRowIndex(index.row());
    if (option.state & QStyle::State_Selected)
        rowView.drawSelectionInRect(painter, row);

    // Only text items are shown.
    const QVariant value = index.data(Qt::DisplayRole);
    // Returning before save() leaves the painter's state balanced.
    if (value.typeId() != QMetaType::QString)
        return;
    painter->save();
    QFont font = option.font;
    font.setPixelSize(13);
    painter->setFont(font);
    painter->setPen(m_textColor.isValid() ? m_textColor : QColor(51, 51, 51));
    // The text field is 17 high and centred: a row of 24 puts it 3 below the row's top.
    const QRect field(row.x() + 18, row.y() + (row.height() - 17) / 2, row.width() - 18, 17);
    painter->drawText(field, Qt::AlignLeft | Qt::AlignVCenter, value.toString());
    painter->restore();
}

QSize QVChoseLanguageCellView::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return QSize(option.rect.width(), m_rowHeight);
}
