#pragma once
// The header of the vault's table pages. It paints its sections itself: each
// column's title and, while sorting is on, a small sort image chosen by the
// process-wide sort state and the column's identifier (header data under
// QVColumnIdentifierRole), in its hovered variant under the mouse. A click on
// a title advances the sort state and reports it to the delegate. Qt's own
// sort indicator stays off.
//
// The sort state is one value for the whole process, shared by every header:
// it starts at 0 and survives pages, folders, locking and signing in again.
#include <QHeaderView>
#include <QPointF>
#include <QRect>

class QVTableHeaderView;

class QVTableHeaderViewDelegate
{
public:
    virtual ~QVTableHeaderViewDelegate() = default;
    virtual void tableHeaderView(QVTableHeaderView *headerView, qint64 sortDataByType) = 0;
};

class QVTableHeaderView : public QHeaderView
{
    Q_OBJECT

public:
    explicit QVTableHeaderView(QWidget *parent = nullptr);

    // The process-wide sort state (sort types 0 to 5).
    static qint64 sortState();
    // Tests: start from a given state.
    static void setSortStateForTesting(qint64 state);

    bool isSupportSort() const { return m_isSupportSort; }
    void setIsSupportSort(bool isSupportSort);

    // Not owned.
    QVTableHeaderViewDelegate *headerDelegate() const { return m_headerDelegate; }
    void setHeaderDelegate(QVTableHeaderViewDelegate *delegate) { m_headerDelegate = delegate; }

    int myClickedIndex() const { return m_myClickedIndex; }
    bool isHoverInHeader() const { return m_isHoverInHeader; }
    QPointF hoverPoint() const { return m_hoverPoint; }
    // The area that follows the mouse; empty until half a second after the
    // header was first shown, and not renewed when the header changes size.
    QRect trackingArea() const { return m_trackingArea; }

    // The sort image a column shows now ("main34" ...), "" for none.
    QString imageNameForColumn(int column) const;
    QRect headerRectOfColumn(int column) const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    QString columnIdentifier(int column) const;
    QFont titleFont() const;
    void mouseEntered(const QPointF &point);
    void mouseExited();

    bool m_isSupportSort = false;
    QVTableHeaderViewDelegate *m_headerDelegate = nullptr;
    int m_myClickedIndex = 0;
    bool m_isHoverInHeader = false;
    QPointF m_hoverPoint;
    QRect m_trackingArea;
    bool m_trackingScheduled = false;
};
