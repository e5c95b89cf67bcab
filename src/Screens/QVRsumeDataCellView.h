#pragma once
// The cells of the restore wizard's backup table: the list row's alternating
// background and selection, and the value as text when it is text (any
// other value shows nothing).
#include <QStyledItemDelegate>

class QVRsumeDataCellView : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};
