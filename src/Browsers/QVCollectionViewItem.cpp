/*
 * Draws a thumbnail tile and posts nothing itself; the notification centre here is just the shared
 * sender for the grid's double clicks. paint() fills its option from the node, centres a fixed
 * tile in the cell, and passes the name through nameLines() and then nameLineRects(). Both must be
 * given the same font as the painter, since the break and the line heights are measured with it.
 */
#include "QVCollectionViewItem.h"

#include "QVCellView.h"
#include "QVItemRoles.h"
#include "QVTool.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

QVCollectionViewNotificationCenter &QVCollectionViewNotificationCenter::defaultCenter()
{
    static QVCollectionViewNotificationCenter center;
    return center;
}

QVCollectionViewItem::QVCollectionViewItem(QObject *parent) : QStyledItemDelegate(parent) {}

void QVCollectionViewItem::setRepresentedObject(const QVariant &representedObject, QStyleOptionViewItem &content)
{
    const QVProtectFileWrapperPtr node = protectNodeOfValue(representedObject);
    if (!node)
        return;
    content.text = node->isRootWrapper() ? QVTool::shareTool().acquireLocallizedStringFromKey(QStringLiteral("String_55"))
                                         : node->fileName();
    content.icon = QVCellView::imageNamed(node->iconName());
    content.features |= QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration;
}

QColor QVCollectionViewItem::backgroundColor(bool selected)
{
    return selected ? QColor(254, 242, 244) : QColor(Qt::white);
}

void QVCollectionViewItem::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    setRepresentedObject(index.data(QVObjectValueRole), *option);
}

void QVCollectionViewItem::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem content(option);
    initStyleOption(&content, index);
    painter->save();
    QRect tile(QPoint(), QSize(kItemWidth, kItemHeight));
    tile.moveCenter(content.rect.center());
    painter->fillRect(tile, backgroundColor(content.state & QStyle::State_Selected));
    // In a tile at 0,0 the image covers 16 to 59 across and 4 to 47 down; the name then has the 36
    // points from 50 to 85.
    const QRect image(tile.x() + (kItemWidth - 44) / 2, tile.y() + 4, 44, 44);
    if (!content.icon.isNull())
        content.icon.paint(painter, image);
    QFont font = content.font;
    font.setPixelSize(11);
    painter->setFont(font);
    painter->setPen(QColor(51, 51, 51));
    const QRect text(QPoint(tile.x() + 2, image.bottom() + 3), QPoint(tile.right() - 2, tile.bottom()));
    const QStringList lines = nameLines(content.text, font, text.width());
    const QList<QRect> rects = nameLineRects(lines, font, text);
    for (qsizetype i = 0; i < lines.size(); ++i)
        painter->drawText(rects.at(i), Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip, lines.at(i));
    painter->restore();
}

QStringList QVCollectionViewItem::nameLines(const QString &name, const QFont &font, int width)
{
    const QFontMetrics metrics(font);
    if (metrics.horizontalAdvance(name) <= width)
        return {name};
    // The longest head that fits, then back to the last space in it, else to
    // the extension's dot, else the head as it is (Chinese names).
    qsizetype fits = 1;
    // The count starts at 1, so the first line gets a character even when the width is too small
    // for it and the cut below cannot be 0.
    while (fits < name.size() && metrics.horizontalAdvance(name.left(fits + 1)) <= width)
        ++fits;
    // The search starts at the character just after the head, so a head that ends with a word
    // stays whole: "ab cd" with fits 2 is cut at 2, into "ab" and "cd".
    qsizetype cut = name.lastIndexOf(QLatin1Char(' '), fits);
    if (cut <= 0) {
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        // "report.pdf" with fits 7 has its dot at 6 and becomes "report" and ".pdf"; with fits 4
        // the dot lies beyond the head and the lines are "repo" and "rt.pdf".
        cut = dot > 0 && dot <= fits ? dot : fits;
    }
    return {name.left(cut).trimmed(), metrics.elidedText(name.mid(cut).trimmed(), Qt::ElideMiddle, width)};
}

QList<QRect> QVCollectionViewItem::nameLineRects(const QStringList &lines, const QFont &font, const QRect &area)
{
    const QFontMetrics metrics(font);
    QList<QRect> rects;
    int top = area.top();
    for (const QString &line : lines) {
        // The text engine's box takes the fallback fonts into account.
        const int height = std::max(metrics.height(), metrics.boundingRect(area, Qt::AlignHCenter | Qt::AlignTop, line).height());
        rects.append(QRect(area.left(), top, area.width(), height));
        // The next line starts below the real height of this one, so a tall fallback font pushes
        // it down instead of overlapping it.
        top += height;
    }
    return rects;
}

QSize QVCollectionViewItem::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return {kItemWidth, kItemHeight};
}
