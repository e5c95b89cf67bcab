/*
 * Stores a fraction and, on the repaint that setting it requests, fills the widget with one or two
 * flat rectangles.
 */
#include "QVProgressBar.h"

#include <QPainter>

QVProgressBar::QVProgressBar(QWidget *parent) : QWidget(parent) {}

void QVProgressBar::setProgress(double progress)
{
    m_progress = progress;
    update();
}

void QVProgressBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRectF r = rect();
    if (m_progress <= 0) {
        p.fillRect(r, m_normalColor);
    } else if (m_progress >= 1) {
        p.fillRect(r, m_progressColor);
    } else {
        // At 0.25 a bar 200 wide gets 50 in the progress colour, then 150 in the normal one.
        const double w = r.width() * m_progress;
        p.fillRect(QRectF(0, 0, w, r.height()), m_progressColor);
        p.fillRect(QRectF(w, 0, r.width() - w, r.height()), m_normalColor);
    }
}
