#include "QVMainViewControllerInterface.h"

#include "QVPasteProtectFileOutAppModel.h"

#include <QCborArray>
#include <QCborValue>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

#include <algorithm>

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
    if (!mime || !mime->hasUrls() || mime->formats().size() < 2)
        return false;
    // Our own export: its files are decoded only when read, so its mark is enough.
    if (mime->hasFormat(QStringLiteral("customWrite.to.pasteboard")))
        return true;
    const QList<QUrl> urls = mime->urls();
    return std::any_of(urls.cbegin(), urls.cend(), [](const QUrl &url) { return url.isLocalFile(); });
}
