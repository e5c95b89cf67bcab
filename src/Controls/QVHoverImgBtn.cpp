/*
 * Draws one of three icons according to the enabled and hover flags and sends a delayed action on
 * a click. Setters and mouse events change the flags or icons and then go through refreshImage,
 * which picks the icon that paintEvent draws. A release passes to QVDelayedClick, whose callback
 * runs the action later, so the conditions are tested both at the release and at the send.
 */
#include "QVHoverImgBtn.h"

#include "QVDelayedClick.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>

QVHoverImgBtn::QVHoverImgBtn(QWidget *parent) : QLabel(parent)
{
    m_click = new QVDelayedClick(this, [this] {
        // Disabled while the click waited (a dialog came): it does not act.
        if (m_isEnable && m_btnTaget && m_btnAction)
            m_btnAction(this);
    });
    setIsEnable(true);
    refreshImage();
}

// Compares cache keys, which copies of one icon share; two icons loaded separately from the same
// file count as different and merely cause a repaint.
static bool sameIcon(const QIcon &a, const QIcon &b)
{
    return a.cacheKey() == b.cacheKey();
}

void QVHoverImgBtn::setNormalImg(const QIcon &img)
{
    if (sameIcon(img, m_normalImg))
        return;
    m_normalImg = img;
    refreshImage();
}

void QVHoverImgBtn::setHoverImg(const QIcon &img)
{
    if (sameIcon(img, m_hoverImg))
        return;
    m_hoverImg = img;
    refreshImage();
}

void QVHoverImgBtn::setIsEnable(bool enable)
{
    if (enable == m_isEnable)
        return;
    m_isEnable = enable;
    refreshImage();
}

void QVHoverImgBtn::refreshImage()
{
    // Disabled wins over hover: with the mouse inside a disabled button, m_disableImg is shown.
    m_shownImg = m_isEnable ? (m_mouseIsIn ? m_hoverImg : m_normalImg) : m_disableImg;
    update();
}

void QVHoverImgBtn::paintEvent(QPaintEvent *)
{
    if (m_shownImg.isNull())
        return;
    QPainter p(this);
    m_shownImg.paint(&p, rect(), Qt::AlignCenter);
}

void QVHoverImgBtn::enterEvent(QEnterEvent *event)
{
    QLabel::enterEvent(event);
    m_mouseIsIn = true;
    refreshImage();
    if (m_mouseHoverBlock)
        m_mouseHoverBlock();
}

void QVHoverImgBtn::leaveEvent(QEvent *event)
{
    QLabel::leaveEvent(event);
    m_mouseIsIn = false;
    refreshImage();
    if (m_mouseOutBlock)
        m_mouseOutBlock();
}

void QVHoverImgBtn::mousePressEvent(QMouseEvent *event)
{
    // Accepting the press makes this widget receive the matching release; an ignored press would
    // go on to the parent.
    event->accept();
}

void QVHoverImgBtn::mouseReleaseEvent(QMouseEvent *event)
{
    m_click->release(event, m_isEnable && m_btnTaget && m_btnAction);
}
