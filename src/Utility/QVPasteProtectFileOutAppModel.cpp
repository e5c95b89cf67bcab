#include "QVPasteProtectFileOutAppModel.h"

#include "QVDiskFileManager.h"
#include "QVDiskResultObjct.h"
#include "QVExportFolderWatcher.h"
#include "QVFileWrapper.h"
#include "QVProtectFileWrapper.h"

#include <QClipboard>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <atomic>

#include <sys/stat.h>

const QString QVPasteProtectFileOutAppModel::FileUrlType = QStringLiteral("text/uri-list");
const QString QVPasteProtectFileOutAppModel::CopiedFilesType = QStringLiteral("x-special/gnome-copied-files");
const QString QVPasteProtectFileOutAppModel::CustomWriteType = QStringLiteral("customWrite.to.pasteboard");

namespace {

// Counts the preparations and wipes of the export folder in this process:
// an export whose count is no longer current lost its copies to a wipe.
std::atomic<quint64> exportFolderPreparations{0};

// The one cut being delivered: a new export ends it, since preparing the
// export folder wipes the copies it waits for.
QPointer<QVCutDelivery> currentDelivery;

bool statPath(const QString &path, quint64 &device, quint64 &inode)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    device = quint64(st.st_dev);
    inode = quint64(st.st_ino);
    return true;
}

} // namespace

QVPasteProtectFileOutAppModel::QVPasteProtectFileOutAppModel() = default;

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
    endDelivery();
    if (currentDelivery)
        currentDelivery->end();
    m_preparation = ++exportFolderPreparations;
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

    // Watching starts before the copy exists, so no move of it is missed.
    if (m_isCut && !m_delivery && !m_served && holdsExportFolder()) {
        m_delivery = new QVCutDelivery(m_cacheFolderPath, m_preparation, m_cutComplateBlock);
        currentDelivery = m_delivery;
    }

    QVDiskFileManager &manager = QVDiskFileManager::shareDiskFileManager();
    // A run dropped by a cancel elsewhere reports nothing: that is a failure too.
    bool succeeded = false;
    manager.exportDecodeSelectedProtectFile({item}, destination,
                                            [&](const QVDiskResultObjct &result) { succeeded = result.isSuccess(); });
    if (succeeded) {
        // A cut item stays in the vault until its copy is delivered.
        if (m_delivery)
            m_delivery->handedOut(item, item->fileName());
        m_cacheFiles.append(QStringLiteral("%1/%2").arg(m_cacheFolderPath, item->fileName()));
    } else {
        m_cacheFiles.append(QString());
        m_failedFiles.append(item);
    }

    // Once the items were all served, a request hands out what the first
    // round recorded for its index.
    const QString entry = m_decodeIndex < m_cacheFiles.size() ? m_cacheFiles.at(m_decodeIndex) : m_cacheFiles.last();
    const QUrl url = entry.isEmpty() ? QUrl() : QUrl::fromLocalFile(entry);

    if (m_decodeIndex + 1 == m_myFiles.size()) {
        // A read of a cut delivers nothing: only its failures are told now.
        const QVPasteComplateBlock block = m_isCut ? m_cutComplateBlock : m_copyComplateBlock;
        if (block && (!m_isCut || !m_failedFiles.isEmpty()))
            block(m_failedFiles);
    }
    ++m_decodeIndex;
    return url;
}

const QList<QUrl> &QVPasteProtectFileOutAppModel::servedUrls()
{
    if (!m_served) {
        for (qsizetype i = 0; i < m_myFiles.size(); ++i) {
            const QUrl url = pasteboardPropertyListForType(FileUrlType);
            if (url.isValid())
                m_servedUrls.append(url);
        }
        m_served = true;
        if (m_delivery)
            m_delivery->servingDone();
    }
    return m_servedUrls;
}

bool QVPasteProtectFileOutAppModel::holdsExportFolder() const
{
    // Zero means never prepared. Without that test a new object would match the counter's own
    // starting value of 0.
    return m_preparation != 0 && m_preparation == exportFolderPreparations.load();
}

void QVPasteProtectFileOutAppModel::endDelivery()
{
    if (m_delivery)
        m_delivery->end();
    m_delivery = nullptr;
}

void QVPasteProtectFileOutAppModel::cutDeliveredByOwnPaste()
{
    endDelivery();
}

// ---- delivery of a cut ----

QVCutDelivery::QVCutDelivery(const QString &folder, quint64 preparation,
                             QVPasteProtectFileOutAppModel::QVPasteComplateBlock completion)
    // The application's child, so one still waiting at exit goes with it.
    : QObject(QCoreApplication::instance()), m_folder(folder), m_preparation(preparation),
      m_completion(std::move(completion))
{
    m_watcher = new QVExportFolderWatcher(m_folder, this);
    connect(m_watcher, &QVExportFolderWatcher::entryMovedAway, this, &QVCutDelivery::copyMovedAway);
    connect(m_watcher, &QVExportFolderWatcher::entryRemoved, this, &QVCutDelivery::copyRemoved);
    connect(m_watcher, &QVExportFolderWatcher::folderGone, this, &QVCutDelivery::end);
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &QVCutDelivery::clipboardChanged);
    if (!m_watcher->isWatching())
        end();
}

QVCutDelivery::~QVCutDelivery() = default;

void QVCutDelivery::handedOut(const std::shared_ptr<QVProtectFileWrapper> &item, const QString &name)
{
    if (m_ended)
        return;
    Pending pending{item, name};
    // Without its inode the copy could not be followed: the item stays.
    if (statPath(QStringLiteral("%1/%2").arg(m_folder, name), pending.device, pending.inode))
        m_pending.append(pending);
}

void QVCutDelivery::servingDone()
{
    settle();
}

void QVCutDelivery::end()
{
    if (m_ended)
        return;
    m_ended = true;
    m_pending.clear();
    if (m_watcher)
        m_watcher->disconnect(this);
    deleteLater();  // the watcher may be the one signalling now
}

bool QVCutDelivery::holdsExportFolder() const
{
    return m_preparation == exportFolderPreparations.load();
}

std::optional<QString> QVCutDelivery::findCopy(const Pending &pending) const
{
    const QDir folder(m_folder);
    const QStringList top = folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    quint64 device = 0, inode = 0;
    for (const QString &name : top)
        if (statPath(folder.filePath(name), device, inode) && device == pending.device && inode == pending.inode)
            return name;
    QDirIterator deeper(m_folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
    while (deeper.hasNext())
        if (statPath(deeper.next(), device, inode) && device == pending.device && inode == pending.inode)
            return QString();
    return std::nullopt;
}

void QVCutDelivery::copyMovedAway(const QString &name)
{
    if (m_ended)
        return;
    if (!holdsExportFolder())
        return end();
    QList<qsizetype> taken;
    for (qsizetype i = 0; i < m_pending.size(); ++i) {
        Pending &pending = m_pending[i];
        if (pending.name != name)
            continue;
        const std::optional<QString> now = findCopy(pending);
        if (!now)
            taken.append(i);            // it left the folder: delivered
        else if (!now->isEmpty())
            pending.name = *now;        // renamed inside the folder
        else
            pending.name.clear();       // moved deeper: followed no more, it stays
    }
    deliver(taken);
    for (auto i = m_pending.size(); i-- > 0;)
        if (m_pending.at(i).name.isEmpty())
            m_stayed.append(m_pending.takeAt(i).item);
    settle();
}

void QVCutDelivery::copyRemoved(const QString &name)
{
    for (Pending &pending : m_pending)
        if (pending.name == name)
            pending.removed = true;
}

void QVCutDelivery::clipboardChanged()
{
    if (m_ended || !m_watcher)
        return;
    // What happened to the folder up to now counts; a wipe reports the folder gone.
    m_watcher->readEvents();
    if (m_ended)
        return;
    if (!holdsExportFolder() || !QFileInfo(m_folder).isDir())
        return end();
    QList<qsizetype> taken;
    for (qsizetype i = 0; i < m_pending.size(); ++i)
        if (m_pending.at(i).removed && !findCopy(m_pending.at(i)))
            taken.append(i);
    deliver(taken);
    settle();
}

void QVCutDelivery::deliver(const QList<qsizetype> &indexes)
{
    if (indexes.isEmpty() || m_ended)
        return;
    QVProtectFileList items;
    for (auto i = indexes.size(); i-- > 0;) {
        items.prepend(m_pending.at(indexes.at(i)).item);
        m_pending.removeAt(indexes.at(i));
    }
    QVDiskFileManager &manager = QVDiskFileManager::shareDiskFileManager();
    for (const auto &item : items) {
        bool removed = false;
        manager.removeProtectedFiles({item}, [&removed](const QVDiskResultObjct &result) { removed = result.isSuccess(); });
        // Its copy left, it stayed: the user holds two copies, nothing lost.
        if (!removed)
            m_stayed.append(item);
        m_delivered = true;
    }
}

void QVCutDelivery::settle()
{
    if (m_ended || !m_pending.isEmpty())
        return;
    // Nothing is pending any more: the cut's one message, when items left.
    const auto completion = m_delivered ? m_completion : nullptr;
    const QVProtectFileList failed = m_stayed;
    end();
    if (completion)
        completion(failed);
}

// ---- QMimeData ----

// Offered, and answered with no text: a text paste (into one of our own fields
// or another program's) would otherwise take the URL list as the text, since
// the toolkit falls back to any "text/" format, and decode the items for it.
static const QString PlainTextType = QStringLiteral("text/plain");

QStringList QVPasteProtectFileOutAppModel::formats() const
{
    QStringList all = writableTypesForPasteboard();
    for (const QString &format : QMimeData::formats())
        if (!all.contains(format))
            all.append(format);
    if (!all.contains(PlainTextType))
        all.append(PlainTextType);
    return all;
}

bool QVPasteProtectFileOutAppModel::hasFormat(const QString &mimeType) const
{
    return writableTypesForPasteboard().contains(mimeType) || mimeType == PlainTextType
        || QMimeData::hasFormat(mimeType);
}

QVariant QVPasteProtectFileOutAppModel::retrieveData(const QString &mimeType, QMetaType type) const
{
    if (mimeType == CustomWriteType)
        return QByteArray("1");  // a mark only: asking for it decodes nothing
    if (mimeType == PlainTextType && !QMimeData::formats().contains(mimeType))
        return QByteArray("");  // empty but not null, so the toolkit does not fall back to the URLs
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
    // A cut asks the receiver to move the copies out of the export folder.
    bytes = m_isCut ? "cut" : "copy";
    for (const QUrl &url : urls)
        bytes += '\n' + url.toEncoded();
    return bytes;
}
