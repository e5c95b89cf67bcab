#pragma once
// Base of the cell views: a delegate that draws one cell of a browser list
// from the row's object value (QVObjectValueRole). Before a cell acts, the
// model's own display data fills it; setObjectValue() then shows the node,
// and a value the cell does not know leaves the cell as it was.
//
// Cells paint their row's background as a list row does (QVTableRowView):
// alternating colours for tables, and the flat pink selection.
#include <QStyledItemDelegate>

class QVCellView : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit QVCellView(QObject *parent = nullptr);

    // What the cell shows for the value: the image in content.icon, the text
    // in content.text.
    virtual void setObjectValue(const QVariant &objectValue, QStyleOptionViewItem &content) const = 0;

    // Rows alternate between 245/246/248 and white (tables); off for outlines.
    bool alternatingRows() const { return m_alternatingRows; }
    void setAlternatingRows(bool alternating) { m_alternatingRows = alternating; }

    // Narrow margins around the image and the text, for a slim column (the
    // folder tree) where every point goes to the name.
    bool compact() const { return m_compact; }
    void setCompact(bool compact) { m_compact = compact; }

    // The image of a node's icon name: "NSFolder" is the desktop's folder
    // image, any other name one of the program's images; null when unknown.
    static QIcon imageNamed(const QString &iconName);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // The width the cell needs to show its image and its whole text.
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

    // Image and text shared by the name cells: the node's icon, and the
    // localised drive name for the vault root.
    static void showProtectNodeName(const class QVProtectFileWrapper &node, QStyleOptionViewItem &content);
    static void setImage(QStyleOptionViewItem &content, const QIcon &image);
    static void setText(QStyleOptionViewItem &content, const QString &text);

private:
    int leftPadding() const { return m_compact ? 1 : 6; }
    int imageGap() const { return m_compact ? 4 : 6; }
    int rightPadding() const { return m_compact ? 1 : 4; }

    bool m_alternatingRows = true;
    bool m_compact = false;
};
