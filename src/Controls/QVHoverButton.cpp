/*
 * Draws a button from a few cached values. Colour, enable and hover changes go through
 * refreshBackground(), which picks the layer colour and radius that paintEvent() then uses, while
 * the title colour is tracked separately in m_privateColor. A release is passed to the delayed
 * click, which calls sendAction() once the delay is over.
 */
#include "QVHoverButton.h"

#include "QVDelayedClick.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {
// Stand-ins for the unset backgrounds: light grey, grey, dark grey.
const QColor kLightGray(170, 170, 170);
const QColor kGray(128, 128, 128);
const QColor kDarkGray(85, 85, 85);
}

int QVHoverButton::actionDelayMs() { return QVDelayedClick::delayMs(); }
void QVHoverButton::setActionDelayMs(int ms) { QVDelayedClick::setDelayMs(ms); }

QVHoverButton::QVHoverButton(QWidget *parent) : QWidget(parent)
{
    m_click = new QVDelayedClick(this, [this] { sendAction(); });
    setAttribute(Qt::WA_Hover);
    // The flag starts as false, so this call passes the setter's equality check.
    setIsEnable(true);
    refreshBackground();
}

void QVHoverButton::setTitle(const QString &title)
{
    // QString treats a null and an empty string as equal, so the null state is compared
    // separately.
    if (title == m_title && title.isNull() == m_title.isNull())
        return;
    m_title = title;
    update();
}

void QVHoverButton::setTitleSize(double size)
{
    if (size == m_titleSize)
        return;
    m_titleSize = size;
    update();
}

void QVHoverButton::setTitleColor(const QColor &color)
{
    m_titleColor = color;
    // Replaces the colour in use at once, even under the mouse; the hover colour returns at the
    // next enter.
    m_privateColor = color;
    update();
}

void QVHoverButton::setHoverTitleColor(const QColor &color)
{
    m_hoverTitleColor = color;
}

void QVHoverButton::setNormalBackColor(const QColor &color)
{
    if (color == m_normalBackColor)
        return;
    m_normalBackColor = color;
    refreshBackground();
}

void QVHoverButton::setHoverBackColor(const QColor &color)
{
    if (color == m_hoverBackColor)
        return;
    m_hoverBackColor = color;
    refreshBackground();
}

void QVHoverButton::setDisableBackColor(const QColor &color)
{
    if (color == m_disableBackColor)
        return;
    m_disableBackColor = color;
    refreshBackground();
}

void QVHoverButton::setIsEnable(bool enable)
{
    if (enable == m_isEnable)
        return;
    m_isEnable = enable;
    refreshBackground();
}

void QVHoverButton::refreshBackground()
{
    // The disabled state is tested first, so a disabled button shows no hover background.
    if (!m_isEnable)
        m_layerColor = m_disableBackColor.isValid() ? m_disableBackColor : kDarkGray;
    else if (m_mouseIsIn)
        m_layerColor = m_hoverBackColor.isValid() ? m_hoverBackColor : kGray;
    else
        m_layerColor = m_normalBackColor.isValid() ? m_normalBackColor : kLightGray;
    m_layerRadius = m_cornerRadius;
    update();
}

void QVHoverButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath background;
    background.addRoundedRect(QRectF(rect()), m_layerRadius, m_layerRadius);
    p.fillPath(background, m_layerColor);

    // The default title is stored, not just drawn, so title() returns it after the first paint.
    if (m_title.isEmpty())
        m_title = QStringLiteral("按钮");
    QFont font = this->font();
    // An unset size of 0 gives 12 pixels, and the lower bound of 1 keeps a tiny size valid, as
    // setPixelSize() needs a value above zero.
    font.setPixelSize(qMax(1, qRound(m_titleSize > 0 ? m_titleSize : 12.0)));
    p.setFont(font);
    p.setPen(m_privateColor.isValid() ? m_privateColor : QColor(Qt::white));
    const QRect r = rect();
    // Measures the wrapped text first, because word wrap may give several lines. In a button 30
    // high, text 14 high starts at y = (30 - 14) / 2 = 8.
    const int h = p.fontMetrics().boundingRect(r, Qt::AlignHCenter | Qt::TextWordWrap, m_title).height();
    p.drawText(QRect(0, (r.height() - h) / 2, r.width(), h), Qt::AlignHCenter | Qt::TextWordWrap, m_title);
}

void QVHoverButton::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    m_mouseIsIn = true;
    m_privateColor = m_hoverTitleColor.isValid() ? m_hoverTitleColor : m_titleColor;
    if (m_hoverTitleColor.isValid())
        update();
    refreshBackground();
}

void QVHoverButton::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    m_mouseIsIn = false;
    m_privateColor = m_titleColor;
    if (m_hoverTitleColor.isValid())
        update();
    refreshBackground();
}

void QVHoverButton::mousePressEvent(QMouseEvent *event)
{
    // Accepting the press makes this widget receive the matching release, even when the mouse has
    // moved outside.
    event->accept();
}

void QVHoverButton::mouseReleaseEvent(QMouseEvent *event)
{
    m_click->release(event, m_isEnable && m_target && m_action);
}

void QVHoverButton::sendAction()
{
    // Checked again because the target may have been destroyed, which clears the QPointer, during
    // the delay.
    if (m_target && m_action)
        m_action(this);
}
