#pragma once
// One thumbnail of the thumbnail page, drawn by this delegate from the item's
// object value (QVObjectValueRole): a white tile, pink while selected, with
// the node's image above its name (the localised drive name for the vault
// root). A value that is not a vault node leaves the model's own data.
//
// A double click on a thumbnail is posted as the signal
// QVCollectionViewDoubleClickedNotificationName of the one shared
// QVCollectionViewNotificationCenter, with the item's index; the item's
// represented object is index.data(QVObjectValueRole).
#include <QModelIndex>
#include <QObject>
#include <QStyledItemDelegate>

class QVCollectionViewNotificationCenter : public QObject
{
    Q_OBJECT

public:
    static QVCollectionViewNotificationCenter &defaultCenter();

signals:
    void QVCollectionViewDoubleClickedNotificationName(const QModelIndex &item);

private:
    QVCollectionViewNotificationCenter() = default;
};

class QVCollectionViewItem : public QStyledItemDelegate
{
    Q_OBJECT

public:
    // Every item is exactly this size: the image and two lines of name,
    // lines of Chinese too (their font stands taller than the Latin one).
    static constexpr int kItemWidth = 76;
    static constexpr int kItemHeight = 86;

    explicit QVCollectionViewItem(QObject *parent = nullptr);

    // What the item shows for its represented object: image in content.icon,
    // text in content.text.
    static void setRepresentedObject(const QVariant &representedObject, QStyleOptionViewItem &content);
    // Background of an item by its selection flag.
    static QColor backgroundColor(bool selected);
    // The name as the item shows it in the given width: one line when it
    // fits, else two, broken between words where it can; what the second
    // line cannot hold is elided in its middle, so the extension stays.
    static QStringList nameLines(const QString &name, const QFont &font, int width);
    // Where each line of the name is drawn in area, one under the other,
    // each as tall as its own text needs: a line in Chinese takes its
    // height from the font its characters come from, not from font's own.
    static QList<QRect> nameLineRects(const QStringList &lines, const QFont &font, const QRect &area);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};
