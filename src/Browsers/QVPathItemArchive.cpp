/*
 * Converts path items to CBOR bytes and back, using the same two keys in both directions.
 */
#include "QVPathItemArchive.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>

namespace QVPathItemArchive {

QByteArray archive(const QList<QVPathItem> &items)
{
    QCborArray array;
    for (const QVPathItem &item : items) {
        QCborMap map;
        map.insert(QStringLiteral("isDir"), item.isDir);
        map.insert(QStringLiteral("path"), item.path);
        array.append(map);
    }
    return QCborValue(array).toCbor();
}

QList<QVPathItem> unarchive(const QByteArray &data)
{
    QList<QVPathItem> items;
    const QCborValue value = QCborValue::fromCbor(data);
    for (const QCborValue &entry : value.toArray()) {
        // An entry that is not a map turns into an empty map, so it is dropped for its empty path;
        // a missing isDir reads as false.
        const QCborMap map = entry.toMap();
        const QString path = map.value(QStringLiteral("path")).toString();
        if (!path.isEmpty())
            items.append(QVPathItem{path, map.value(QStringLiteral("isDir")).toBool()});
    }
    return items;
}

} // namespace QVPathItemArchive
