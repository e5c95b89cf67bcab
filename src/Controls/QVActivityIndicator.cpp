/*
 * Draws a ring of fins and animates it by changing their alpha values. Starting creates a timer
 * whose ticks run updateFrame(), which dims each fin, lights the one at m_position and repaints.
 * Stopping only sets the fading flag; the ticks go on without lighting a head until the fins are
 * faint enough, and then updateFrame() removes the timer.
 */
#include "QVActivityIndicator.h"

#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

QVActivityIndicator::QVActivityIndicator(QWidget *parent) : QWidget(parent)
{
    m_finColors.reserve(kFinCount);
    for (int i = 0; i < kFinCount; ++i)
        m_finColors.append(m_foreColor);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void QVActivityIndicator::startAnimation()
{
    // A start during the fade-out goes through and begins a new run; during a normal run it
    // changes nothing.
    if (m_isAnimating && !m_isFadingOut)
        return;
    actuallyStartAnimation();
}

void QVActivityIndicator::stopAnimation()
{
    m_isFadingOut = true;
}

void QVActivityIndicator::setColor(const QColor &color)
{
    if (color == m_foreColor)
        return;
    m_foreColor = color;
    for (QColor &fin : m_finColors) {
        // Each fin keeps its own alpha, so a colour change in mid-run does not disturb the trail.
        const float alpha = fin.alphaF();
        fin = color;
        fin.setAlphaF(alpha);
    }
    update();
}

void QVActivityIndicator::setBackgroundColor(const QColor &color)
{
    if (color == m_backColor)
        return;
    m_backColor = color;
    update();
}

void QVActivityIndicator::actuallyStartAnimation()
{
    // Dropping the old timer first keeps a single one ticking; two would turn the head at double
    // speed.
    actuallyStopAnimation();
    m_isAnimating = true;
    m_isFadingOut = false;
    // The first tick counts this down to 0 and lights the top fin; the next wraps to 12 and lights
    // fin 11.
    m_position = 1;
    m_animationTimer = new QTimer(this);
    m_animationTimer->setInterval(kTickMs);
    connect(m_animationTimer, &QTimer::timeout, this, &QVActivityIndicator::updateFrame);
    m_animationTimer->start();
}

void QVActivityIndicator::actuallyStopAnimation()
{
    m_isAnimating = false;
    m_isFadingOut = false;
    if (m_animationTimer) {
        m_animationTimer->stop();
        // This can run inside the timer's own timeout signal, so the timer must not be deleted on
        // the spot.
        m_animationTimer->deleteLater();
        m_animationTimer = nullptr;
    }
}

void QVActivityIndicator::updateFrame()
{
    const int count = static_cast<int>(m_finColors.size());
    if (m_position < 1)
        m_position = count;
    --m_position;

    for (QColor &fin : m_finColors) {
        // A fin lit at full alpha is down to about 0.17 after eleven ticks, just before the head
        // returns to it.
        const float alpha = std::max(0.0f, fin.alphaF() * 0.85f);
        fin = m_foreColor;
        fin.setAlphaF(alpha);
    }

    if (!m_isFadingOut) {
        if (m_position >= 0 && m_position < count)
            m_finColors[m_position] = m_foreColor;
    } else {
        // From full alpha it takes 29 ticks to get to 0.01 or less, about 1.5 seconds.
        const bool allFaded = std::all_of(m_finColors.cbegin(), m_finColors.cend(),
                                          [](const QColor &c) { return std::fabs(c.alphaF()) <= 0.01f; });
        if (allFaded || count == 0)
            actuallyStopAnimation();
    }
    update();
}

void QVActivityIndicator::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    p.fillRect(bounds, m_backColor);

    const double s = std::min(bounds.width(), bounds.height());
    const int count = static_cast<int>(m_finColors.size());
    if (count == 0)
        return;
    p.save();
    p.translate(bounds.center());
    // Fin i sits i steps anticlockwise of the top, so a head index that counts
    // down travels clockwise on screen (Qt's positive rotation is clockwise).
    const double stepDegrees = 6.282185 / count * 180.0 / M_PI;
    for (int i = 0; i < count; ++i) {
        QColor color = m_foreColor;
        if (m_isAnimating)
            color = m_finColors[i];
        else
            color.setAlphaF(0.0);
        QPen pen(color, 0.0859375 * s, Qt::SolidLine, Qt::RoundCap);
        p.setPen(pen);
        // At a side of 30 the fin runs from 7.0 to 12.7 out from the centre with a pen 2.6 wide,
        // so its round cap still ends inside the widget.
        p.drawLine(QPointF(0, -0.234375 * s), QPointF(0, -0.421875 * s));
        p.rotate(-stepDegrees);
    }
    p.restore();
}
