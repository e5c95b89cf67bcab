/*
 * Fills and draws one cell of a browser list. initStyleOption() lets the model's display data fill
 * the option and then lets the subclass's setObjectValue() write over it; paint() and sizeHint()
 * both start from such a filled copy. The two must use the same paddings, image size and gap, or a
 * column sized by the hint would cut its names.
 */
#include "QVCellView.h"

#include "QVItemRoles.h"
#include "QVNamedImage.h"
#include "QVTableRowView.h"
#include "QVTool.h"

#include <QApplication>
#include <QFile>
#include <QFileIconProvider>
#include <QHash>
#include <QPainter>

QVCellView::QVCellView(QObject *parent) : QStyledItemDelegate(parent) {}

QIcon QVCellView::imageNamed(const QString &iconName)
{
    // Shared by all cells. A name without an image is kept as a null icon too, so the disk is
    // asked once per name.
    static QHash<QString, QIcon> cache;
    const auto found = cache.constFind(iconName);
    if (found != cache.constEnd())
        return *found;
    QIcon icon;
    if (iconName == QLatin1String("NSFolder")) {
        // QFileIconProvider needs a QApplication; under a plainer application object the program's
        // own folder image is used.
        if (qobject_cast<QApplication *>(QCoreApplication::instance()))
            icon = QFileIconProvider().icon(QFileIconProvider::Folder);
        if (icon.isNull() || icon.availableSizes().isEmpty())
            icon = QVNamedImage::icon("FolderClose");
    } else if (!iconName.isEmpty()) {
        const QString path = QVNamedImage::path(iconName);
        if (QFile::exists(path))
            icon = QIcon(path);
    }
    cache.insert(iconName, icon);
    return icon;
}

void QVCellView::setImage(QStyleOptionViewItem &content, const QIcon &image)
{
    content.icon = image;
    if (image.isNull())
        content.features &= ~QStyleOptionViewItem::HasDecoration;
    else
        content.features |= QStyleOptionViewItem::HasDecoration;
}

void QVCellView::setText(QStyleOptionViewItem &content, const QString &text)
{
    content.text = text;
    content.features |= QStyleOptionViewItem::HasDisplay;
}

void QVCellView::showProtectNodeName(const QVProtectFileWrapper &node, QStyleOptionViewItem &content)
{
    setImage(content, imageNamed(node.iconName()));
    setText(content, node.isRootWrapper() ? QVTool::shareTool().acquireLocallizedStringFromKey(QStringLiteral("String_55"))
                                          : node.fileName());
}

void QVCellView::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    setObjectValue(index.data(QVObjectValueRole), *option);
}

void QVCellView::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem content(option);
    initStyleOption(&content, index);

    painter->save();
    const QVTableRowView row = QVTableRowView::forRow(index.row(), m_alternatingRows);
    row.drawBackgroundInRect(painter, content.rect);
    if (content.state & QStyle::State_Selected)
        row.drawSelectionInRect(painter, content.rect);

    QRect area = content.rect.adjusted(leftPadding(), 0, -rightPadding(), 0);
    if (!content.icon.isNull()) {
        // In a row of height 24 at y 0 the centre is 11, so the image covers 3 to 18.
        const QRect image(area.x(), area.center().y() - 8, 16, 16);
        content.icon.paint(painter, image);
        // right() is the last column inside the image, hence the + 1: an image at x 6 ends at 21,
        // and with a gap of 6 the text starts at 28.
        area.setLeft(image.right() + 1 + imageGap());
    }
    painter->setFont(content.font);
    painter->setPen(QColor(51, 51, 51));
    const QString text = content.fontMetrics.elidedText(content.text, Qt::ElideMiddle, area.width());
    painter->drawText(area, Qt::AlignVCenter | Qt::AlignLeft, text);
    painter->restore();
}

QSize QVCellView::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem content(option);
    initStyleOption(&content, index);
    int width = leftPadding() + content.fontMetrics.horizontalAdvance(content.text) + rightPadding();
    if (!content.icon.isNull())
        width += 16 + imageGap();
    // The base class calls initStyleOption() again on a copy of its own, so this height already
    // counts the cell's text and image.
    const QSize size = QStyledItemDelegate::sizeHint(option, index);
    return QSize(width, std::max(size.height(), 24));
}
