/*
 * Paints the table header by hand and turns left clicks into sort states. A click finds its
 * section with headerRectOfColumn(), changes the shared state according to the column's
 * identifier, repaints and tells the delegate, which does the sorting. Painting reads the same
 * state back through imageNameForColumn(), so image and order agree. Hover is kept apart from this
 * as a flag and a point, fed by mouse moves and ended by a move outside the tracking area or by a
 * Leave event.
 */
#include "QVTableHeaderView.h"

#include "QVCellView.h"
#include "QVClock.h"
#include "QVItemRoles.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

namespace {

// Two values for each sortable column: 0 and 1 for name, 2 and 3 for date, 4 and 5 for size. The
// even one comes with the first click on a column.
qint64 g_sortState = 0;

} // namespace

qint64 QVTableHeaderView::sortState()
{
    return g_sortState;
}

void QVTableHeaderView::setSortStateForTesting(qint64 state)
{
    g_sortState = state;
}

QVTableHeaderView::QVTableHeaderView(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSortIndicatorShown(false);
    // Clicks are handled in mousePressEvent(), so Qt's own section clicking stays off.
    setSectionsClickable(false);
    setHighlightSections(false);
    setSectionsMovable(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void QVTableHeaderView::showEvent(QShowEvent *event)
{
    QHeaderView::showEvent(event);
    if (m_trackingScheduled)
        return;
    // Half a second after the header first appears, the tracking area takes
    // the header's bounds as they are then.
    m_trackingScheduled = true;
    QVClock::singleShot(this, 0.5, [this] {
        // Until this runs the area is an empty rectangle that contains no point, so no hover can
        // begin.
        m_trackingArea = viewport()->rect();
        viewport()->setMouseTracking(true);
        setMouseTracking(true);
    });
}

void QVTableHeaderView::setIsSupportSort(bool isSupportSort)
{
    if (isSupportSort == m_isSupportSort)
        return;
    m_isSupportSort = isSupportSort;
    viewport()->update();
}

QString QVTableHeaderView::columnIdentifier(int column) const
{
    return model() ? model()->headerData(column, orientation(), QVColumnIdentifierRole).toString() : QString();
}

QRect QVTableHeaderView::headerRectOfColumn(int column) const
{
    // The empty rectangle contains no point, so an invalid or hidden column is neither painted,
    // hovered nor hit by a click.
    if (column < 0 || column >= count() || isSectionHidden(column))
        return {};
    return QRect(sectionViewportPosition(column), 0, sectionSize(column), viewport()->height());
}

QString QVTableHeaderView::imageNameForColumn(int column) const
{
    // The range check also guards the index into the six-entry table below, since the setter
    // stores whatever it is given.
    if (!m_isSupportSort || g_sortState < 0 || g_sortState > 5)
        return {};
    static const char *const sortedColumn[] = {"name", "name", "date", "date", "size", "size"};
    const bool hovered = m_isHoverInHeader && headerRectOfColumn(column).contains(m_hoverPoint.toPoint());
    if (columnIdentifier(column) != QLatin1String(sortedColumn[g_sortState]))
        return hovered ? QStringLiteral("main59") : QStringLiteral("main36");
    // State 3, for example, belongs to date and is odd: the date column gets main35, or main58
    // under the mouse, while the other columns get main36 or main59.
    if (g_sortState % 2 == 0)
        return hovered ? QStringLiteral("main57") : QStringLiteral("main34");
    return hovered ? QStringLiteral("main58") : QStringLiteral("main35");
}

QFont QVTableHeaderView::titleFont() const
{
    QFont font = this->font();
    font.setPixelSize(12);
    return font;
}

void QVTableHeaderView::paintEvent(QPaintEvent *event)
{
    QPainter p(viewport());
    p.fillRect(event->rect(), Qt::white);
    const QFont font = titleFont();
    const QFontMetricsF metrics(font);
    p.setFont(font);
    p.setPen(QColor(102, 102, 102));
    for (int i = 0; i < count(); ++i) {
        const QRect r = headerRectOfColumn(i);
        if (r.isEmpty())
            continue;
        const QString title = model() ? model()->headerData(i, orientation(), Qt::DisplayRole).toString() : QString();
        const QSizeF size = metrics.size(Qt::TextSingleLine, title);
        // drawText() at a point expects the baseline, hence the added ascent: a height of 24 with
        // text 14 high and an ascent of 11 gives y = 5 + 11 = 16.
        p.drawText(QPointF(r.x() + 4, r.y() + (r.height() - size.height()) * 0.5 + metrics.ascent()), title);
        const QString image = imageNameForColumn(i);
        if (!image.isEmpty())
            QVCellView::imageNamed(image).paint(
                &p, QRect(qRound(r.x() + 4 + size.width() + 4), qRound((viewport()->height() - 12) * 0.5), 12, 12));
    }
}

void QVTableHeaderView::mousePressEvent(QMouseEvent *event)
{
    QHeaderView::mousePressEvent(event);
    // A sort is a plain click; the other buttons (a context click) sort nothing.
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint point = event->position().toPoint();
    int clicked = 0;
    for (int i = 0; i < count(); ++i)
        if (headerRectOfColumn(i).contains(point)) {
            clicked = i;
            break;
        }
    m_myClickedIndex = clicked;
    if (!m_isSupportSort)
        return;
    const QString identifier = columnIdentifier(clicked);
    // A column that is not the current one starts at its even value. From state 4, clicks on name,
    // name and size give 0, 1 and 4; an unknown identifier gives 0.
    if (identifier == QLatin1String("name"))
        g_sortState = g_sortState == 0 ? 1 : 0;
    else if (identifier == QLatin1String("date"))
        g_sortState = g_sortState == 2 ? 3 : 2;
    else if (identifier == QLatin1String("size"))
        g_sortState = g_sortState == 4 ? 5 : 4;
    else
        g_sortState = 0;
    viewport()->update();
    // The state is stored before this call, so a delegate that reads sortState() sees the value it
    // was passed.
    if (m_headerDelegate)
        m_headerDelegate->tableHeaderView(this, g_sortState);
}

void QVTableHeaderView::mouseMoveEvent(QMouseEvent *event)
{
    QHeaderView::mouseMoveEvent(event);
    const QPointF point = event->position();
    // Only inside the tracking area, and only while the window is the key window.
    const bool inside = m_trackingArea.contains(point.toPoint()) && window()->isActiveWindow();
    if (inside)
        mouseEntered(point);
    else if (m_isHoverInHeader)
        mouseExited();
}

bool QVTableHeaderView::viewportEvent(QEvent *event)
{
    const bool handled = QHeaderView::viewportEvent(event);
    // No more moves arrive once the mouse has left the viewport, so the hover has to end here.
    if (event->type() == QEvent::Leave && m_isHoverInHeader)
        mouseExited();
    return handled;
}

void QVTableHeaderView::mouseEntered(const QPointF &point)
{
    m_isHoverInHeader = true;
    m_hoverPoint = point;
    viewport()->update();
}

void QVTableHeaderView::mouseExited()
{
    m_isHoverInHeader = false;
    viewport()->update();
}
