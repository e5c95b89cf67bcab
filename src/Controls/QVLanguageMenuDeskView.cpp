/*
 * Paints the grey list panel and lays a white line, one pixel high, along its top edge. The caller
 * positions it through upDataFrame(), which also creates the line.
 */
#include "QVLanguageMenuDeskView.h"

#include "QVTool.h"

#include <QPainter>

QVLanguageMenuDeskView::QVLanguageMenuDeskView(QWidget *parent) : QWidget(parent) {}

void QVLanguageMenuDeskView::upDataFrame(const QRect &frame)
{
    setGeometry(frame);
    // Created on the first call only; later calls just move the panel.
    if (!m_lineView) {
        m_lineView = new QWidget(this);
        m_lineView->setObjectName(QStringLiteral("lineView"));
        m_lineView->setGeometry(0, 0, frame.width(), 1);
        m_lineView->setAttribute(Qt::WA_StyledBackground, true);
        m_lineView->setStyleSheet(QStringLiteral("#lineView { background-color: white; }"));
        // A child added to a parent that is already visible stays hidden until shown.
        m_lineView->show();
    }
    update();
}

void QVLanguageMenuDeskView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Both lower corners, so that the panel hangs from its box.
    p.fillPath(QVTool::setCornerWithType(10, m_cornerRadius, QRectF(rect())), QColor(229, 229, 229));
}
