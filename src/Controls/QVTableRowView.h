#pragma once
// How one list row paints its background and selection: alternating colours
// and a flat pink selection. Views call it from their row drawing, since Qt's
// item views have no row widgets.
#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>

class QPainter;

class QVTableRowView
{
public:
    static inline const QString kReuseIdentifier = QStringLiteral("QVRowView");
    enum class SelectionHighlightStyle { Regular, None };

    QVTableRowView() = default;
    virtual ~QVTableRowView() = default;

    // A row as tables and outlines ask for it: marked as a drop target, the
    // reuse identifier, for tables the two alternating colours, and the row.
    static QVTableRowView forRow(int row, bool alternating);

    int rowIndex() const { return m_rowIndex; }
    void setRowIndex(int row) { m_rowIndex = row; }
    // Used only when it holds exactly two colours.
    QList<QColor> alternateBackColors() const { return m_alternateBackColors; }
    void setAlternateBackColors(const QList<QColor> &colors) { m_alternateBackColors = colors; }

    QString identifier() const { return m_identifier; }
    void setIdentifier(const QString &identifier) { m_identifier = identifier; }
    bool isTargetForDropOperation() const { return m_targetForDropOperation; }
    void setTargetForDropOperation(bool target) { m_targetForDropOperation = target; }
    SelectionHighlightStyle selectionHighlightStyle() const { return m_selectionHighlightStyle; }
    void setSelectionHighlightStyle(SelectionHighlightStyle style) { m_selectionHighlightStyle = style; }

    // Returns false when it drew nothing and the view's own background applies.
    virtual bool drawBackgroundInRect(QPainter *painter, const QRectF &rect) const;
    virtual void drawSelectionInRect(QPainter *painter, const QRectF &rect) const;

private:
    int m_rowIndex = 0;
    QList<QColor> m_alternateBackColors;
    QString m_identifier;
    bool m_targetForDropOperation = false;
    SelectionHighlightStyle m_selectionHighlightStyle = SelectionHighlightStyle::Regular;
};
