#include "QVPasteProtectFileOutAppModel.h"

#include "QVDiskFileManager.h"
#include "QVDiskResultObjct.h"
#include "QVFileWrapper.h"
#include "QVProtectFileWrapper.h"

#include <QDir>
#include <QFileInfo>

const QString QVPasteProtectFileOutAppModel::FileUrlType = QStringLiteral("text/uri-list");
const QString QVPasteProtectFileOutAppModel::CopiedFilesType = QStringLiteral("x-special/gnome-copied-files");
const QString QVPasteProtectFileOutAppModel::CustomWriteType = QStringLiteral("customWrite.to.pasteboard");

QVPasteProtectFileOutAppModel::QVPasteProtectFileOutAppModel() = default;

QString QVPasteProtectFileOutAppModel::pasteCacheFolderPath()
{
    return QStringLiteral("%1/%2/CachePasteFolder")
        .arg(QVDiskFileManager::applicationSupportFolderPath(), QStringLiteral("Quorvel"));
}

void QVPasteProtectFileOutAppModel::cleanCacheFiles()
{
    const QString folder = pasteCacheFolderPath();
    if (QFileInfo(folder).isDir())
        QDir(folder).removeRecursively();
}

void QVPasteProtectFileOutAppModel::fullDecodeFiles(const QVProtectFileList &files)
{
    m_cacheFolderPath = pasteCacheFolderPath();
    if (QFileInfo::exists(m_cacheFolderPath))
        QDir(m_cacheFolderPath).removeRecursively();
    QDir().mkpath(m_cacheFolderPath);
    m_myFiles.clear();
    m_cacheFiles.clear();
    m_failedFiles.clear();
    for (const auto &file : files)
        if (file)
            m_myFiles.append(file);
    m_served = false;
    m_servedUrls.clear();
}

void QVPasteProtectFileOutAppModel::startDecodeIndex(qint64 index)
{
    m_decodeIndex = index;
}

QStringList QVPasteProtectFileOutAppModel::writableTypesForPasteboard()
{
    return {FileUrlType, CopiedFilesType, CustomWriteType};
}

QUrl QVPasteProtectFileOutAppModel::pasteboardPropertyListForType(const QString &)
{
    if (m_myFiles.isEmpty())
        return {};
    if (m_decodeIndex < 0 || m_decodeIndex >= m_myFiles.size())
        m_decodeIndex = 0;
    const std::shared_ptr<QVProtectFileWrapper> item = m_myFiles.at(m_decodeIndex);
    const std::shared_ptr<QVFileWrapper> destination =
        QVFileWrapper::initWithURL(QUrl::fromLocalFile(m_cacheFolderPath));

    QVDiskFileManager &manager = QVDiskFileManager::shareDiskFileManager();
    // A run dropped by a cancel elsewhere reports nothing: that is a failure too.
    bool succeeded = false;
    manager.exportDecodeSelectedProtectFile({item}, destination,
                                            [&](const QVDiskResultObjct &result) { succeeded = result.isSuccess(); });
    if (succeeded) {
        if (m_isCut)
            manager.removeProtectedFiles({item}, {});
        m_cacheFiles.append(QStringLiteral("%1/%2").arg(m_cacheFolderPath, item->fileName()));
    } else {
        // A stopped run stays paused until the next decode start replaces it.
        m_cacheFiles.append(QString());
        m_failedFiles.append(item);
    }

    // Once the items were all served, a request hands out what the first
    // round recorded for its index.
    const QString entry = m_decodeIndex < m_cacheFiles.size() ? m_cacheFiles.at(m_decodeIndex) : m_cacheFiles.last();
    const QUrl url = entry.isEmpty() ? QUrl() : QUrl::fromLocalFile(entry);

    if (m_decodeIndex + 1 == m_myFiles.size()) {
        const QVPasteComplateBlock block = m_isCut ? m_cutComplateBlock : m_copyComplateBlock;
        if (block)
            block(m_failedFiles);
    }
    ++m_decodeIndex;
    return url;
}

const QList<QUrl> &QVPasteProtectFileOutAppModel::servedUrls()
{
    if (!m_served) {
        m_served = true;
        for (qsizetype i = 0; i < m_myFiles.size(); ++i) {
            const QUrl url = pasteboardPropertyListForType(FileUrlType);
            if (url.isValid())
                m_servedUrls.append(url);
        }
    }
    return m_servedUrls;
}

QStringList QVPasteProtectFileOutAppModel::formats() const
{
    QStringList all = writableTypesForPasteboard();
    for (const QString &format : QMimeData::formats())
        if (!all.contains(format))
            all.append(format);
    return all;
}

bool QVPasteProtectFileOutAppModel::hasFormat(const QString &mimeType) const
{
    return writableTypesForPasteboard().contains(mimeType) || QMimeData::hasFormat(mimeType);
}

QVariant QVPasteProtectFileOutAppModel::retrieveData(const QString &mimeType, QMetaType type) const
{
    if (mimeType == CustomWriteType)
        return QByteArray("1");  // a mark only: asking for it decodes nothing
    if (mimeType != FileUrlType && mimeType != CopiedFilesType)
        return QMimeData::retrieveData(mimeType, type);
    // Qt asks through a const call; the decode state is this object's own.
    const QList<QUrl> &urls = const_cast<QVPasteProtectFileOutAppModel *>(this)->servedUrls();
    QByteArray bytes;
    if (mimeType == FileUrlType) {
        for (const QUrl &url : urls)
            bytes += url.toEncoded() + "\r\n";
        return bytes;
    }
    // The pasted copies come from the cache, so a cut is a copy for the receiver.
    bytes = "copy";
    for (const QUrl &url : urls)
        bytes += '\n' + url.toEncoded();
    return bytes;
}
