/*
 * Decodes vault items into an export folder and hands their URLs to whatever reads the clipboard.
 * fullDecodeFiles prepares an empty folder and the item list; the first data request then runs
 * through retrieveData and servedUrls, which decodes item by item and keeps the URLs. For a cut,
 * decoded items wait in m_pendingCuts until the watcher's reports or a clipboard change show that
 * their copies were taken, and deliver then removes them from the vault. A process-wide counter
 * ties each export to its folder, so files lost to a wipe don't count as taken.
 */
#include "QVPasteProtectFileOutAppModel.h"

#include "QVDiskFileManager.h"
#include "QVDiskResultObjct.h"
#include "QVExportFolderWatcher.h"
#include "QVFileWrapper.h"
#include "QVProtectFileWrapper.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include <atomic>

const QString QVPasteProtectFileOutAppModel::FileUrlType = QStringLiteral("text/uri-list");
const QString QVPasteProtectFileOutAppModel::CopiedFilesType = QStringLiteral("x-special/gnome-copied-files");
const QString QVPasteProtectFileOutAppModel::CustomWriteType = QStringLiteral("customWrite.to.pasteboard");

namespace {

// Counts the preparations and wipes of the export folder in this process:
// an export whose count is no longer current lost its copies to a wipe.
std::atomic<quint64> exportFolderPreparations{0};

} // namespace

QVPasteProtectFileOutAppModel::QVPasteProtectFileOutAppModel()
{
    // QGuiApplication::clipboard() needs a GUI application, so under a plain QCoreApplication the
    // object is built without the connection.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this,
                &QVPasteProtectFileOutAppModel::clipboardChanged);
}

QString QVPasteProtectFileOutAppModel::pasteCacheFolderPath()
{
    return QStringLiteral("%1/%2/CachePasteFolder")
        .arg(QVDiskFileManager::applicationSupportFolderPath(), QStringLiteral("Quorvel"));
}

void QVPasteProtectFileOutAppModel::cleanCacheFiles()
{
    // Counted before the files go, so every earlier export already fails holdsExportFolder when
    // their removal is noticed.
    ++exportFolderPreparations;
    const QString folder = pasteCacheFolderPath();
    if (QFileInfo(folder).isDir())
        QDir(folder).removeRecursively();
}

void QVPasteProtectFileOutAppModel::fullDecodeFiles(const QVProtectFileList &files)
{
    // Ends the previous watch before its folder is wiped below; otherwise this object would see
    // its own cleanup as copies being removed.
    stopWatching();
    // Taking the new count makes this export current and all earlier ones stale.
    m_preparation = ++exportFolderPreparations;
    m_cacheFolderPath = pasteCacheFolderPath();
    if (QFileInfo::exists(m_cacheFolderPath))
        QDir(m_cacheFolderPath).removeRecursively();
    QDir().mkpath(m_cacheFolderPath);
    m_myFiles.clear();
    m_cacheFiles.clear();
    m_failedFiles.clear();
    // Null items are dropped here because the decode dereferences each item without a check.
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
    // Wraps to the first item: with three items, index 3 after a full round becomes 0, and so does
    // a negative start index.
    if (m_decodeIndex < 0 || m_decodeIndex >= m_myFiles.size())
        m_decodeIndex = 0;
    const std::shared_ptr<QVProtectFileWrapper> item = m_myFiles.at(m_decodeIndex);
    const std::shared_ptr<QVFileWrapper> destination =
        QVFileWrapper::initWithURL(QUrl::fromLocalFile(m_cacheFolderPath));

    QVDiskFileManager &manager = QVDiskFileManager::shareDiskFileManager();
    // A run dropped by a cancel elsewhere reports nothing: that is a failure too.
    bool succeeded = false;
    // The callback writes to a local by reference and the result is read right after the call, so
    // this relies on the export finishing before it returns.
    manager.exportDecodeSelectedProtectFile({item}, destination,
                                            [&](const QVDiskResultObjct &result) { succeeded = result.isSuccess(); });
    if (succeeded) {
        // A cut item stays in the vault until its copy is delivered.
        if (m_isCut && holdsExportFolder())
            m_pendingCuts.append({item, item->fileName()});
        m_cacheFiles.append(QStringLiteral("%1/%2").arg(m_cacheFolderPath, item->fileName()));
    } else {
        // An empty entry holds the failed item's place. In a round from index 0 with the second of
        // three failing, the list is path, "", path, and index 2 still finds its own copy.
        m_cacheFiles.append(QString());
        m_failedFiles.append(item);
    }

    // Once the items were all served, a request hands out what the first
    // round recorded for its index.
    const QString entry = m_decodeIndex < m_cacheFiles.size() ? m_cacheFiles.at(m_decodeIndex) : m_cacheFiles.last();
    const QUrl url = entry.isEmpty() ? QUrl() : QUrl::fromLocalFile(entry);

    // Reached when the last index is served, such as index 2 of three items, whether or not that
    // item succeeded.
    if (m_decodeIndex + 1 == m_myFiles.size()) {
        // A copy is called, so a callback that replaces the stored block does not destroy the
        // function it is running in.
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
        // Set before decoding, so a request arriving during the loop gets the URLs gathered so far
        // and does not start a second round.
        m_served = true;
        // Watching starts before anything is handed out, so no move is missed.
        if (m_isCut)
            watchExportFolder();
        for (qsizetype i = 0; i < m_myFiles.size(); ++i) {
            const QUrl url = pasteboardPropertyListForType(FileUrlType);
            // A failed item yields an empty URL and is left out, so this list can be shorter than
            // m_myFiles.
            if (url.isValid())
                m_servedUrls.append(url);
        }
        // Nothing is left to wait for after a copy, or after a cut in which no item was decoded.
        if (m_pendingCuts.isEmpty())
            stopWatching();
    }
    return m_servedUrls;
}

// ---- delivery of a cut ----

bool QVPasteProtectFileOutAppModel::holdsExportFolder() const
{
    // Zero means never prepared. Without that test a new object would match the counter's own
    // starting value of 0.
    return m_preparation != 0 && m_preparation == exportFolderPreparations.load();
}

void QVPasteProtectFileOutAppModel::watchExportFolder()
{
    if (m_watcher || !holdsExportFolder())
        return;
    m_watcher = new QVExportFolderWatcher(m_cacheFolderPath, this);
    connect(m_watcher, &QVExportFolderWatcher::entryMovedOut, this, &QVPasteProtectFileOutAppModel::copyMovedOut);
    connect(m_watcher, &QVExportFolderWatcher::entryRemoved, this, &QVPasteProtectFileOutAppModel::copyRemoved);
    connect(m_watcher, &QVExportFolderWatcher::folderGone, this, &QVPasteProtectFileOutAppModel::stopWatching);
}

void QVPasteProtectFileOutAppModel::stopWatching()
{
    // Forgetting the pending cuts is what keeps their items in the vault: deliver takes items from
    // this list only.
    m_pendingCuts.clear();
    if (m_watcher) {
        m_watcher->disconnect(this);
        m_watcher->deleteLater();  // it may be the one signalling now
        m_watcher = nullptr;
    }
}

void QVPasteProtectFileOutAppModel::cutDeliveredByOwnPaste()
{
    stopWatching();
}

void QVPasteProtectFileOutAppModel::copyMovedOut(const QString &name)
{
    if (!holdsExportFolder())
        return stopWatching();
    QList<qsizetype> taken;
    // Collects every match, since items from different vault folders can share a name.
    for (qsizetype i = 0; i < m_pendingCuts.size(); ++i)
        if (m_pendingCuts.at(i).name == name)
            taken.append(i);
    deliver(taken);
}

// Only marks the entry. A removal alone does not prove a move, so the decision waits for
// clipboardChanged.
void QVPasteProtectFileOutAppModel::copyRemoved(const QString &name)
{
    for (QVPendingCut &pending : m_pendingCuts)
        if (pending.name == name)
            pending.removed = true;
}

void QVPasteProtectFileOutAppModel::clipboardChanged()
{
    if (!m_watcher)
        return;
    // What happened to the folder up to now counts; a wipe reports the folder gone.
    m_watcher->readEvents();
    // m_watcher is tested again because readEvents can signal copyMovedOut or folderGone, and both
    // may end in stopWatching, which clears it.
    if (!m_watcher || !holdsExportFolder() || !QFileInfo(m_cacheFolderPath).isDir())
        return stopWatching();
    QList<qsizetype> taken;
    for (qsizetype i = 0; i < m_pendingCuts.size(); ++i) {
        const QVPendingCut &pending = m_pendingCuts.at(i);
        // A copy that exists again under the same name does not count as taken, even if a removal
        // was reported earlier.
        if (pending.removed && !QFileInfo::exists(QStringLiteral("%1/%2").arg(m_cacheFolderPath, pending.name)))
            taken.append(i);
    }
    deliver(taken);
}

// Expects ascending indexes into m_pendingCuts, as both callers build them.
void QVPasteProtectFileOutAppModel::deliver(const QList<qsizetype> &indexes)
{
    if (indexes.isEmpty())
        return;
    QVProtectFileList items;
    // Runs from the back so that removals don't shift the indexes still to come: for 0 and 2,
    // entry 2 goes first and 0 stays valid. Prepending restores the original order.
    for (auto i = indexes.size(); i-- > 0;) {
        items.prepend(m_pendingCuts.at(indexes.at(i)).item);
        m_pendingCuts.removeAt(indexes.at(i));
    }
    // The entries have already left m_pendingCuts, so a signal raised during the removal cannot
    // deliver the same items twice.
    QVDiskFileManager::shareDiskFileManager().removeProtectedFiles(items, {});
    if (m_pendingCuts.isEmpty())
        stopWatching();
}

// ---- QMimeData ----

QStringList QVPasteProtectFileOutAppModel::formats() const
{
    // The export's own types come first, then those stored with setData, without duplicates.
    QStringList all = writableTypesForPasteboard();
    for (const QString &format : QMimeData::formats())
        if (!all.contains(format))
            all.append(format);
    return all;
}

bool QVPasteProtectFileOutAppModel::hasFormat(const QString &mimeType) const
{
    // True for the three export types even before anything is decoded, so probing for a format
    // costs no decode.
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
        // Each URL ends in CRLF, as text/uri-list requires.
        for (const QUrl &url : urls)
            bytes += url.toEncoded() + "\r\n";
        return bytes;
    }
    // A cut asks the receiver to move the copies out of the export folder.
    bytes = m_isCut ? "cut" : "copy";
    // The newline goes before each URL, giving "cut", then one URL per line, with no newline at
    // the end.
    for (const QUrl &url : urls)
        bytes += '\n' + url.toEncoded();
    return bytes;
}
