/*
 * Paints a white rounded panel and keeps three labels in place on it: the name left of the
 * separator, two texts right of it. A resize recomputes the label positions from the new size,
 * while the separator stays at x = 100. The name label paints itself with the lines that nameLines
 * returns for its current width, so measuring and drawing share one rule.
 */
#include "QVDiskInfoView.h"

#include "QVTool.h"

#include <QLabel>
#include <QPainter>

#include <algorithm>

namespace {

// The drive's name on centred lines broken only at spaces:
// Qt's word wrap may break between Chinese characters, which split
// "Quorvault 加密盘" inside its last word.
class QVDriveNameLabel : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QFontMetrics fm(font());
        const QStringList lines = QVDiskInfoView::nameLines(text(), fm, width());
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        // Centres the block of lines: two lines of height 16 in a label 52 high start at (52 - 32)
        // / 2 = 10 and 26.
        int y = (height() - int(lines.size()) * fm.height()) / 2;
        for (const QString &line : std::as_const(lines)) {
            p.drawText(QRect(0, y, width(), fm.height()), Qt::AlignCenter,
                       fm.elidedText(line, Qt::ElideRight, width()));
            y += fm.height();
        }
    }
};

} // namespace

QStringList QVDiskInfoView::nameLines(const QString &name, const QFontMetrics &fm, int width)
{
    QStringList lines;
    for (const QString &word : name.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // A word joins the last line while the result still fits. One wider than the label gets
        // its own line, which the painting shortens with an ellipsis. Repeated spaces vanish, and
        // an empty name gives no lines.
        if (!lines.isEmpty() && fm.horizontalAdvance(lines.last() + QLatin1Char(' ') + word) <= width)
            lines.last() += QLatin1Char(' ') + word;
        else
            lines.append(word);
    }
    return lines;
}

QVDiskInfoView::QVDiskInfoView(QWidget *parent) : QWidget(parent)
{
    m_diskNameLab = new QVDriveNameLabel(this);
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
