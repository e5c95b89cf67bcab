/*
 * Carries vault nodes in a drag and reads the drops the vault area takes. Item paths and row
 * numbers are archived in the constructor, whereas the files behind the URLs are decoded only when
 * the URLs are first read: retrieveData calls prepare, which sets up the base class and starts the
 * decode. The static functions tell apart rows of this program's own drag, items from the computer
 * area and files from elsewhere.
 */
#include "QVProtectDragData.h"

#include "QVFileWrapper.h"
#include "QVPathItemArchive.h"
#include "QVProtectFileWrapper.h"

#include <QCborArray>
#include <QCborValue>
#include <QDir>
#include <QTemporaryDir>
#include <QUrl>

const QString QVProtectDragData::ComputerAreaType = QStringLiteral("computerArea.to.protectArea");
const QString QVProtectDragData::DragProtectAreaType = QStringLiteral("dragProtectArea.to.protectArea");
const QString QVProtectDragData::ToComputerAreaType = QStringLiteral("protectArea.to.computerArea");

QVProtectDragData::QVProtectDragData(const QList<int> &rows, const QVProtectFileWrapperList &nodes)
    : m_nodes(nodes), m_itemsArchive(archiveItems(nodes)), m_rowsArchive(archiveRows(rows))
{
}

QByteArray QVProtectDragData::archiveItems(const QVProtectFileWrapperList &nodes)
{
    QList<QVPathItem> items;
    for (const QVProtectFileWrapperPtr &node : nodes)
        if (node)
            items.append(QVPathItem{node->filePath(), node->isDirectory()});
    return QVPathItemArchive::archive(items);
}

QByteArray QVProtectDragData::archiveRows(const QList<int> &rows)
{
    QCborArray array;
    for (int row : rows)
        array.append(qint64(row));
    return QCborValue(array).toCbor();
}

QStringList QVProtectDragData::formats() const
{
    // The list is fixed, so asking what the drag offers starts no decode.
    return {ComputerAreaType, DragProtectAreaType, FileUrlType, CustomWriteType};
}

bool QVProtectDragData::hasFormat(const QString &mimeType) const
{
    return formats().contains(mimeType);
}

void QVProtectDragData::prepare()
{
    if (m_prepared)
        return;
    // Set before the work starts, so later reads of the URLs do not decode again.
    m_prepared = true;
    // A folder of its own inside the clipboard's cache folder, so a drag
    // leaves the copies of a copy command alone; both go with that folder.
    QDir().mkpath(pasteCacheFolderPath());
    QTemporaryDir folder(pasteCacheFolderPath() + QStringLiteral("/.drag-XXXXXX"));
    // The QTemporaryDir object ends with this function; with automatic removal on, the folder
    // would vanish before its files are read.
    folder.setAutoRemove(false);
    setCacheFolderPath(folder.path());
    // The folder, the files and the emptied result lists must be in place before decoding starts
    // at index 0.
    setMyFiles(m_nodes);
    setCacheFiles({});
    setFailedFiles({});
    startDecodeIndex(0);
}

QVariant QVProtectDragData::retrieveData(const QString &mimeType, QMetaType type) const
{
    if (mimeType == ComputerAreaType)
        return m_itemsArchive;
    if (mimeType == DragProtectAreaType)
        return m_rowsArchive;
    if (mimeType == FileUrlType)
        // Qt asks through a const call; the decode state is this object's own.
        const_cast<QVProtectDragData *>(this)->prepare();
    if (mimeType == FileUrlType || mimeType == CustomWriteType)
        return QVPasteProtectFileOutAppModel::retrieveData(mimeType, type);
    return {};
}

// ---- reading a drop ----

QStringList QVProtectDragData::acceptedDropTypes()
{
    return {DragProtectAreaType, ToComputerAreaType, FileUrlType};
}

bool QVProtectDragData::holdsComputerFiles(const QMimeData *data)
{
    // CustomWriteType marks an export of this program's own, whose URLs must not be taken for
    // computer files to add.
    return data && data->hasFormat(FileUrlType) && !data->hasFormat(CustomWriteType);
}

bool QVProtectDragData::holdsOwnDraggedRows(const QMimeData *data)
{
    // A drag inside the program hands the drop its own data object.
    return qobject_cast<const QVProtectDragData *>(data) && data->hasFormat(DragProtectAreaType);
}

bool QVProtectDragData::validateDrop(const QMimeData *data)
{
    // A vault drag from another running copy fails all three tests: its data object is not ours,
    // and its URLs come with the CustomWriteType mark.
    return data && (data->hasFormat(ToComputerAreaType) || holdsOwnDraggedRows(data) || holdsComputerFiles(data));
}

QVComputerItemList QVProtectDragData::computerAreaItems(const QMimeData *data)
{
    QVComputerItemList items;
    for (const QVPathItem &item : QVPathItemArchive::unarchive(data->data(ToComputerAreaType)))
        items.append(item);
    return items;
}

QVComputerItemList QVProtectDragData::computerFiles(const QMimeData *data)
{
    QVComputerItemList items;
    for (const QUrl &url : data->urls())
        if (url.isLocalFile())
            items.append(QVFileWrapper::initWithURL(url));
    return items;
}

QList<qint64> QVProtectDragData::draggedRows(const QMimeData *data)
{
    QList<qint64> rows;
    const QCborValue value = QCborValue::fromCbor(data->data(DragProtectAreaType));
    // Data that is not an array gives no rows, and entries that are not integers are skipped.
    for (const QCborValue &entry : value.toArray())
        if (entry.isInteger())
            rows.append(entry.toInteger());
    return rows;
}
