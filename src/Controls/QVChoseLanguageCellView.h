#pragma once
// Draws one row of a drop-down list: a text item 18 points in, in the list's
// text colour, and no visible selection.
#include <QColor>
#include <QStyledItemDelegate>

class QVChoseLanguageCellView : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit QVChoseLanguageCellView(QObject *parent = nullptr);

    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor &color) { m_textColor = color; }
    int rowHeight() const { return m_rowHeight; }
    void setRowHeight(int height) { m_rowHeight = height; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QColor m_textColor{51, 51, 51};
    int m_rowHeight = 24;
};
