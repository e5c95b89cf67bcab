#include "QVDiskInfoView.h"

#include "QVTool.h"

#include <QLabel>
#include <QPainter>

#include <algorithm>

QVDiskInfoView::QVDiskInfoView(QWidget *parent) : QWidget(parent)
{
    m_diskNameLab = new QLabel(this);
    m_diskNameLab->setAlignment(Qt::AlignCenter);
    m_diskNameLab->setWordWrap(true);
    m_diskNameLab->setStyleSheet(QStringLiteral("font-size: 13px; font-weight: bold; color: rgb(51, 51, 51);"));
    m_protectTypeLab = new QLabel(this);
    m_protectTypeLab->setStyleSheet(QStringLiteral("font-size: 12px; color: rgb(102, 102, 102);"));
    m_usedStateLab = new QLabel(this);
    m_usedStateLab->setStyleSheet(QStringLiteral("font-size: 12px; color: rgb(102, 102, 102);"));
    resize(360, kPreferredHeight);
}

void QVDiskInfoView::resizeEvent(QResizeEvent *)
{
    m_diskNameLab->setGeometry(8, 0, 84, height());
    // The two texts as one block in the middle, never above the top edge.
    const int top = std::max(0, (height() - 42) / 2);
    m_protectTypeLab->setGeometry(116, top, width() - 132, 20);
    m_usedStateLab->setGeometry(116, top + 22, width() - 132, 20);
}

void QVDiskInfoView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(QVTool::setCornerWithType(15, 20, QRectF(rect())), Qt::white);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(QColor(245, 246, 248), 1));
    p.drawLine(QPointF(100, 0), QPointF(100, height()));
}
