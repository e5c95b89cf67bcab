/*
 * Measures a tip text, sizes the widget around it, and paints an arrowed box with the text inside.
 * Measuring and painting both go through tipFont(), so the stored text size matches what is drawn.
 */
#include "QVRegistPWTipView.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

QVRegistPWTipView::QVRegistPWTipView(QWidget *parent) : QWidget(parent) {}

QVRegistPWTipView::QVRegistPWTipView(const QColor &fillColor, const QColor &textColor, QWidget *parent)
    : QWidget(parent), m_fillColor(fillColor), m_textColor(textColor)
{
}

QFont QVRegistPWTipView::tipFont() const
{
    QFont font = this->font();
    font.setPixelSize(12);
    return font;
}

void QVRegistPWTipView::setTipString(const QString &tip)
{
    if (tip.isEmpty())
        return;
    m_tipString = tip;
    // The large rectangle leaves room for the text to be measured without wrapping; line breaks in
    // the tip still count.
    const QRectF bounds = QFontMetricsF(tipFont()).boundingRect(QRectF(0, 0, 2000, 2000), Qt::AlignLeft, tip);
    m_strSize = bounds.size();
    // Text of 100.4 by 14.2 gives a widget of 107 by 25. Rounding up keeps the last fraction of a
    // pixel from being cut off.
    setGeometry(0, 0, static_cast<int>(std::ceil(m_strSize.width() + 6)),
                static_cast<int>(std::ceil(m_strSize.height() + 10)));
    update();
}

void QVRegistPWTipView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = width();
    const double h = height();
    // Screen coordinates: the arrow points up from the box's upper edge.
    QPainterPath outline;
    outline.moveTo(0, h);
    outline.lineTo(0, 6);
    outline.lineTo(w * 0.5 - 4, 6);
    outline.lineTo(w * 0.5, 0);
    outline.lineTo(w * 0.5 + 4, 6);
    outline.lineTo(w, 6);
    outline.lineTo(w, h);
    outline.closeSubpath();
    p.fillPath(outline, m_fillColor);

    if (m_tipString.isEmpty())
        return;
    p.setFont(tipFont());
    p.setPen(m_textColor);
    // The 10 extra pixels of height are 6 for the arrow and 2 above and below the text; the 6 of
    // width split evenly left and right.
    const QRectF text((w - m_strSize.width()) * 0.5, h - 2 - m_strSize.height(), m_strSize.width(),
                      m_strSize.height());
    p.drawText(text, Qt::AlignLeft, m_tipString);
}
