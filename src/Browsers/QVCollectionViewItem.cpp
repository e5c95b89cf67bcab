#include "QVCollectionViewItem.h"

#include "QVCellView.h"
#include "QVItemRoles.h"
#include "QVTool.h"

#include <QPainter>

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
    const QRect image(tile.x() + (kItemWidth - 44) / 2, tile.y() + 4, 44, 44);
    if (!content.icon.isNull())
        content.icon.paint(painter, image);
    QFont font = content.font;
    font.setPixelSize(11);
    painter->setFont(font);
    painter->setPen(QColor(51, 51, 51));
    const QRect text(tile.x() + 2, image.bottom() + 3, kItemWidth - 4, tile.bottom() - image.bottom() - 3);
    painter->drawText(text, Qt::AlignHCenter | Qt::AlignTop,
                      QFontMetrics(font).elidedText(content.text, Qt::ElideMiddle, text.width()));
    painter->restore();
}

QSize QVCollectionViewItem::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    return {kItemWidth, kItemHeight};
}
