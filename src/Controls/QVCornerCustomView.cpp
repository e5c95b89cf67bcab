/*
 * Keeps the radius, colour and corner bits from one call and builds the outline anew from the
 * current rect at each paint, so it fits after a resize.
 */
#include "QVCornerCustomView.h"

#include "QVTool.h"

#include <QPainter>

QVCornerCustomView::QVCornerCustomView(QWidget *parent) : QWidget(parent) {}

void QVCornerCustomView::setCornerValue(double radius, const QColor &backColor, qint64 cornerType)
{
    m_corner = radius;
    m_backColor = backColor;
    m_type = cornerType;
    update();
}

void QVCornerCustomView::paintEvent(QPaintEvent *)
{
    if (!m_backColor.isValid())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(QVTool::setCornerWithType(m_type, m_corner, QRectF(rect())), m_backColor);
}
