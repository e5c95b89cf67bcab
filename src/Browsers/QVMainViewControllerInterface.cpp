#include "QVMainViewControllerInterface.h"

#include "QVPasteProtectFileOutAppModel.h"

#include <QCborArray>
#include <QCborValue>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>


const QString QVMainViewControllerInterface::VaultClipboardType = QStringLiteral("protectArea.to.protectArea");

bool QVMainViewControllerInterface::isOwnVaultClipboard(const QMimeData *mime)
{
    // Our copy and cut put one of our export objects on the clipboard, and
    // the clipboard hands its owner back that very object.
    return qobject_cast<const QVPasteProtectFileOutAppModel *>(mime) && mime->hasFormat(VaultClipboardType);
}

bool QVMainViewControllerInterface::pasteboardHoldsVaultClipboard()
{
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    if (!isOwnVaultClipboard(mime))
        return false;
    const QCborValue archive = QCborValue::fromCbor(mime->data(VaultClipboardType));
    return archive.isArray() && !archive.toArray().isEmpty();
}

bool QVMainViewControllerInterface::pasteboardHoldsFileUrls()
{
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    if (!mime)
        return false;
    // Our own export: its files are decoded only when read, so its mark is enough.
    if (mime->hasFormat(QVPasteProtectFileOutAppModel::CustomWriteType))
        return mime->hasFormat(QVPasteProtectFileOutAppModel::FileUrlType);
    return !computerPathsOnClipboard(mime).isEmpty();
}

QStringList QVMainViewControllerInterface::computerPathsOnClipboard(const QMimeData *mime)
{
    QStringList paths;
    if (!mime || mime->hasFormat(QVPasteProtectFileOutAppModel::CustomWriteType))
        return paths;
    QList<QByteArray> lines;
    if (mime->hasFormat(QVPasteProtectFileOutAppModel::FileUrlType)) {
        lines = mime->data(QVPasteProtectFileOutAppModel::FileUrlType).split('\n');
    } else if (mime->hasFormat(QVPasteProtectFileOutAppModel::CopiedFilesType)) {
        // "copy" or "cut" first, then one URL a line.
        lines = mime->data(QVPasteProtectFileOutAppModel::CopiedFilesType).split('\n');
        if (!lines.isEmpty())
            lines.removeFirst();
    }
    for (QByteArray line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        // Only local file URLs; their escapes are resolved by QUrl, so
        // "a%20b" names "a b" even when a file "a%20b" exists too. Some
        // programs write names unescaped (UTF-8, blanks): taken as written.
        const QUrl url = QUrl::fromEncoded(line, QUrl::TolerantMode);
        if (url.isValid() && url.isLocalFile() && !url.toLocalFile().isEmpty())
            paths.append(url.toLocalFile());
    }
    return paths;
}
