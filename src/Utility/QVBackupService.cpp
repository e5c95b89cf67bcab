#include "QVBackupService.h"

#include "QVDispatch.h"
#include "QVFileCopy.h"
#include "QVFileWrapper.h"
#include "QVPartialFile.h"
#include "QVProtectFileWrapper.h"
#include "QVSessionState.h"
#include "QVStoreGate.h"
#include "QVTool.h"
#include "QVTransferPipeline.h"
#include "QVVaultSettings.h"
#include "fs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

const char kAppFolderName[] = "Quorvel";
// Beside the drive's vault folder during a restore: the copy being made, the
// complete copy, and the old vault set aside during the swap.
const char kRestoringSuffix[] = ".restoring";
const char kRestoreSuffix[] = ".restore";
const char kAsideSuffix[] = ".old";
// A backup being written: "." + its date text + this, renamed when complete.
const char kPartialSuffix[] = ".partial";

// Backups and restores copy in slices of at most 3 MiB between progress
// reports (cached openings in the transfers' 2 MiB).
constexpr qint64 kCopyChunkSize = 3 * 1024 * 1024;

// An open file of the copy routine, closed when it goes.
struct Descriptor
{
    int fd;
    explicit Descriptor(int descriptor) : fd(descriptor) {}
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

bool pathExists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Removes a file, a link or a folder with everything in it.
bool removePath(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        return QDir(path).removeRecursively();
    if (!info.exists() && !info.isSymLink())
        return true;
    return QFile::remove(path);
}

// Makes a folder's entries durable (fsync), or with wholeFileSystem
// everything written on the file system holding it (syncfs), so a rename
// that publishes a copy reaches the disk after the copy's contents.
bool syncFolder(const QString &path, bool wholeFileSystem = false)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = (wholeFileSystem ? ::syncfs(fd) : ::fsync(fd)) == 0;
    ::close(fd);
    return synced;
}

void report(const QVBackupService::QVBackupResultBlock &block, bool success, const QString &failure,
            const QString &message)
{
    if (block)
        block(success, failure, message);
}

} // namespace

QVBackupService::QVBackupService(QVStoreGate &store, const QVSessionState &session, QVVaultSettings &settings)
    : m_store(store), m_session(session), m_settings(settings)
{
}

// ---- folders ----

QString QVBackupService::documentsFolderPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString QVBackupService::applicationSupportFolderPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString QVBackupService::backupRootPath()
{
    const QString base = m_settings.acquireCurrentLocationSetting() == 0 ? documentsFolderPath() : applicationSupportFolderPath();
    return QStringLiteral("%1/%2/Backup").arg(base, QLatin1String(kAppFolderName));
}

QString QVBackupService::cacheFolderPath()
{
    return QStringLiteral("%1/%2/cacheFolder").arg(applicationSupportFolderPath(), QLatin1String(kAppFolderName));
}

QString QVBackupService::vaultFolderPath() const
{
    return QStringLiteral("%1/%2").arg(m_session.currentDiskPath(), QLatin1String(FS_VAULT_FOLDER_NAME));
}

// ---- the copy routine ----

void QVBackupService::acquireAllFilesSourceWrapper(const std::shared_ptr<QVFileWrapper> &wrapper,
                                                     const QString &dir, QList<QVCopyItem> &containerArr)
{
    if (!wrapper)
        return;
    if (!wrapper->isDirectory()) {
        QVCopyItem item;
        item.sourcePath = wrapper->filePath();
        item.name = wrapper->fileName();
        item.dirPath = dir;
        item.fileSize = wrapper->fileAttributes().fileSize;
        containerArr.append(item);
        return;
    }
    const QString folder = QStringLiteral("%1/%2").arg(dir, wrapper->fileName());
    for (const std::shared_ptr<QVFileWrapper> &child : wrapper->allSubFileArray())
        acquireAllFilesSourceWrapper(child, folder, containerArr);
}

QVBackupService::QVCopyOutcome QVBackupService::copyFolderFiles(const QString &source, const QString &target,
                                                                    const QVBackupProgressBlock &progressBlock,
                                                                    QString &failure)
{
    failure.clear();
    if (!QFileInfo(source).isDir())
        return QVCopyOutcome::Failed;
    if (pathExists(target)) {
        failure = QVTool::localized("String_66");
        return QVCopyOutcome::Failed;
    }

    QList<QVCopyItem> items;
    const std::shared_ptr<QVFileWrapper> sourceNode = QVFileWrapper::initWithURL(QUrl::fromLocalFile(source));
    for (const std::shared_ptr<QVFileWrapper> &child : sourceNode->allSubFileArray())
        acquireAllFilesSourceWrapper(child, target, items);

    // The target folder itself, so a source without files still gives one.
    if (!QDir().mkpath(target)) {
        failure = QVTool::localized("String_81");
        return QVCopyOutcome::Failed;
    }

    quint64 total = 0;
    for (const QVCopyItem &item : items)
        total += item.fileSize;
    quint64 done = 0;
    if (progressBlock)
        progressBlock(total, 0);

    std::vector<char> buffer(kCopyChunkSize);
    // Folders made so far: the files of one folder come one after the other,
    // and asking again for each of them would cost more than their copy.
    QSet<QString> made{target};
    for (const QVCopyItem &item : items) {
        const QString destination = QStringLiteral("%1/%2").arg(item.dirPath, item.name);
        if (!made.contains(item.dirPath) && QDir().mkpath(item.dirPath))
            made.insert(item.dirPath);
        if (!made.contains(item.dirPath)) {
            failure = QVTool::localized("String_81");
            return QVCopyOutcome::Failed;
        }
        const Descriptor out(::open(QFile::encodeName(destination).constData(),
                                    O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
        const Descriptor in(out.fd < 0 ? -1 : ::open(QFile::encodeName(item.sourcePath).constData(), O_RDONLY | O_CLOEXEC));
        if (in.fd < 0) {
            failure = QVTool::localized("String_81");
            return QVCopyOutcome::Failed;
        }
        QVFileCopy copy(in.fd, out.fd, buffer);
        for (;;) {
            const ssize_t moved = copy.nextSlice();
            if (moved < 0) {
                failure = QVTool::localized("String_81");
                return QVCopyOutcome::Failed;
            }
            if (moved > 0) {
                done += quint64(moved);
                if (progressBlock)
                    progressBlock(total, done);
            }
            if (m_isCancelBackupAndRestore) {
                removePath(target);
                return QVCopyOutcome::Cancelled;
            }
            if (moved == 0)
                break;
        }
    }
    return QVCopyOutcome::Done;
}

bool QVBackupService::copyCompleteFolder(const QString &source, const QString &staging,
                                           const QVBackupProgressBlock &progressBlock,
                                           const QVBackupResultBlock &resultBlock, bool holdStore)
{
    QString failure;
    QVCopyOutcome outcome;
    bool synced = false;
    {
        std::unique_lock<std::mutex> gate;
        QVBackupProgressBlock progress = progressBlock;
        if (holdStore) {
            gate = m_store.hold();
            // The callback may ask the store (a listing, a setting): it runs
            // between two slices with the gate let go.
            if (progressBlock)
                progress = [&gate, &progressBlock](quint64 total, quint64 done) {
                    gate.unlock();
                    progressBlock(total, done);
                    gate.lock();
                };
        }
        outcome = copyFolderFiles(source, staging, progress, failure);
        synced = outcome == QVCopyOutcome::Done && syncFolder(staging, true);
    }
    switch (outcome) {
    case QVCopyOutcome::Cancelled:
        report(resultBlock, true, QString(), QVTool::localized("String_65"));
        return false;
    case QVCopyOutcome::Failed:
        break;
    case QVCopyOutcome::Done:
        if (synced)
            return true;
        failure = QVTool::localized("String_81");
        break;
    }
    removePath(staging);
    report(resultBlock, false, failure, QString());
    return false;
}

void QVBackupService::copyComputerFolderFile(const QString &source, const QString &target,
                                               const QVBackupProgressBlock &progressBlock,
                                               const QVBackupResultBlock &resultBlock)
{
    QString failure;
    switch (copyFolderFiles(source, target, progressBlock, failure)) {
    case QVCopyOutcome::Done:
        return report(resultBlock, true, QString(), QString());
    case QVCopyOutcome::Cancelled:
        return report(resultBlock, true, QString(), QVTool::localized("String_65"));
    case QVCopyOutcome::Failed:
        return report(resultBlock, false, failure, QString());
    }
}

void QVBackupService::cancelBackup()
{
    m_isCancelBackupAndRestore = true;
}

void QVBackupService::lowerBackupCancel()
{
    m_isCancelBackupAndRestore = false;
}

// ---- backup ----

void QVBackupService::backUpDiskDataProgressBlock(const QVBackupProgressBlock &progressBlock,
                                                    const QVBackupResultBlock &resultBlock)
{
    QVSerialCall::Scope call(m_backupCall);
    const QVSessionActivity::Scope work(m_session.activity(), QVSessionActivity::Work::WholeVault);
    if (!work)
        return report(resultBlock, false, QVTool::localized("String_191"), QString());
    const CancelSpan span(m_isCancelBackupAndRestore);
    const QString vault = vaultFolderPath();
    if (!QFileInfo(vault).isDir())
        return report(resultBlock, false, QStringLiteral("未发现保管库"), QString());

    const QString root = backupRootPath();
    const QString date = QVTool::shareTool().currentDate();
    const QString target = QStringLiteral("%1/%2").arg(root, date);
    if (pathExists(target))
        return report(resultBlock, false, QVTool::localized("String_66"), QString());

    // The copy is made under a name that is no date and gets its dated name
    // only once complete, so a failed or cancelled backup is never listed,
    // restored or counted by pruning.
    removeUnfinishedBackups(root);
    const QString partial = QStringLiteral("%1/.%2%3").arg(root, date, QLatin1String(kPartialSuffix));
    if (!copyCompleteFolder(vault, partial, progressBlock, resultBlock, true))
        return;
    if (!QDir().rename(partial, target) || !syncFolder(root)) {
        removePath(pathExists(partial) ? partial : target);
        return report(resultBlock, false, QVTool::localized("String_81"), QString());
    }
    report(resultBlock, true, QString(), QString());

    if (m_settings.isTurnOnAutoBackUp())
        pruneBackups(root, m_settings.maxBackupFileNumber());
}

void QVBackupService::removeUnfinishedBackups(const QString &root)
{
    const QVTool &tool = QVTool::shareTool();
    const QString suffix = QLatin1String(kPartialSuffix);
    const QStringList names =
        QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        if (!name.startsWith(QLatin1Char('.')) || !name.endsWith(suffix))
            continue;
        if (tool.stringToDate(name.mid(1, name.size() - 1 - suffix.size())).isValid())
            removePath(QStringLiteral("%1/%2").arg(root, name));
    }
}

void QVBackupService::pruneBackups(const QString &root, int maximum)
{
    // A maximum below 1 comes from a damaged or hand-edited setting: keeping
    // none would delete the backup just made with all the others.
    if (maximum < 1)
        return;
    const QVTool &tool = QVTool::shareTool();
    QStringList dated;
    const std::shared_ptr<QVFileWrapper> rootNode = QVFileWrapper::initWithURL(QUrl::fromLocalFile(root));
    for (const std::shared_ptr<QVFileWrapper> &child : rootNode->allSubFileArray())
        if (tool.stringToDate(child->fileName()).isValid())
            dated.append(child->fileName());
    const qsizetype keep = maximum;
    if (dated.size() <= keep)
        return;
    // Date texts sort in time order: the first ones are the oldest.
    std::sort(dated.begin(), dated.end());
    for (qsizetype i = 0; i < dated.size() - keep; ++i)
        removePath(QStringLiteral("%1/%2").arg(root, dated.at(i)));  // a failure leaves it for the next time
}

QList<std::shared_ptr<QVFileWrapper>> QVBackupService::allBackUpFolders()
{
    const QVTool &tool = QVTool::shareTool();
    QList<std::shared_ptr<QVFileWrapper>> folders;
    const std::shared_ptr<QVFileWrapper> rootNode =
        QVFileWrapper::initWithURL(QUrl::fromLocalFile(backupRootPath()));
    for (const std::shared_ptr<QVFileWrapper> &child : rootNode->allSubFileArray()) {
        if (!tool.stringToDate(child->fileName()).isValid())
            continue;
        child->setFolderSize(quint64(QVTool::folderSizeAtPath(child->filePath())));
        folders.append(child);
    }
    return folders;
}

// ---- restore ----

void QVBackupService::RestoreDiskDataWithSelectedPath(const QString &path,
                                                        const QVBackupProgressBlock &progressBlock,
                                                        const QVBackupResultBlock &resultBlock)
{
    QVSerialCall::Scope call(m_backupCall);
    const QVSessionActivity::Scope work(m_session.activity(), QVSessionActivity::Work::WholeVault);
    if (!work)
        return report(resultBlock, false, QVTool::localized("String_191"), QString());
    const CancelSpan span(m_isCancelBackupAndRestore);
    // Without a drive the vault path would be one at the file system's root.
    if (path.isEmpty() || !QFileInfo(path).isDir() || m_session.currentDiskPath().isEmpty())
        return report(resultBlock, false, QString(), QString());
    // Only a whole vault may replace the drive's: a folder without its top
    // index or its configuration would read as "no vault yet".
    for (const char *file : {"index", "config"})
        if (!QFileInfo(QStringLiteral("%1/%2").arg(path, QLatin1String(file))).isFile())
            return report(resultBlock, false, QVTool::localized("String_81"), QString());

    // The backup is copied beside the vault folder under a name that says
    // it is unfinished, synced, and renamed to say it is complete; only then
    // is the vault swapped for it, each rename synced. Attaching the drive
    // mends a swap cut short at any point (mendInterruptedRestore).
    const QString vault = vaultFolderPath();
    const QString copying = vault + QLatin1String(kRestoringSuffix);
    const QString complete = vault + QLatin1String(kRestoreSuffix);
    const QString aside = vault + QLatin1String(kAsideSuffix);
    const QString drive = m_session.currentDiskPath();
    removePath(copying);  // left by earlier restores that never ended
    removePath(complete);

    if (!copyCompleteFolder(path, copying, progressBlock, resultBlock))
        return;
    if (!QDir().rename(copying, complete) || !syncFolder(drive)) {
        removePath(pathExists(copying) ? copying : complete);
        return report(resultBlock, false, QVTool::localized("String_81"), QString());
    }

    bool swapped = false;
    {
        // No store call may be reading the folder while it is swapped.
        const auto lock = m_store.hold();
        const bool hadVault = pathExists(vault);
        if (hadVault && pathExists(aside))
            removePath(aside);
        if (!hadVault || (QDir().rename(vault, aside) && syncFolder(drive))) {
            swapped = QDir().rename(complete, vault);
            if (!swapped && hadVault)
                QDir().rename(aside, vault);
            syncFolder(drive);
        }
    }
    if (!swapped) {
        removePath(complete);
        return report(resultBlock, false, QVTool::localized("String_81"), QString());
    }
    removePath(aside);
    report(resultBlock, true, QString(), QString());
}

void QVBackupService::mendInterruptedRestore(const QString &drive)
{
    const QString vault = QStringLiteral("%1/%2").arg(drive, QLatin1String(FS_VAULT_FOLDER_NAME));
    const QString complete = vault + QLatin1String(kRestoreSuffix);
    const QString aside = vault + QLatin1String(kAsideSuffix);
    // An unfinished copy is never used.
    removePath(vault + QLatin1String(kRestoringSuffix));
    if (!pathExists(vault)) {
        // Cut short between the two renames of the swap (the complete copy
        // goes in), or after the vault went aside (it comes back).
        if (pathExists(complete))
            QDir().rename(complete, vault);
        else if (pathExists(aside))
            QDir().rename(aside, vault);
        syncFolder(drive);
    }
    if (pathExists(vault)) {
        removePath(complete);
        removePath(aside);
    }
}

// ---- cache folders ----

void QVBackupService::cleanCacheFiles()
{
    const QString folder = cacheFolderPath();
    dispatchGlobal([folder] {
        if (QFileInfo(folder).isDir())
            QDir(folder).removeRecursively();
    });
}

QString QVBackupService::cacheFileToComputer(const std::shared_ptr<QVProtectFileWrapper> &wrapper)
{
    if (!wrapper)
        return {};
    const QString folder =
        QStringLiteral("%1/%2").arg(cacheFolderPath(), QVTool::md5ForString(QVTool::shareTool().currentDate()));
    if (!QDir().mkpath(folder))
        return {};
    const QString name = wrapper->fileName();
    if (!QVFileWrapper::isSafeComputerName(name))
        return {};
    const QString destination = QStringLiteral("%1/%2").arg(folder, name);
    const quint64 size = wrapper->fileSize();
    const fs_handle handle = m_store.open(wrapper->filePath(), FS_OPEN_READ, size);
    if (handle < 0)
        return {};
    // Under a temporary name until whole: a short or damaged read leaves
    // nothing that a program could open as the file.
    QVPartialFile out(destination);
    if (!out.open()) {
        m_store.close(handle);
        return {};
    }
    // The transfers' chunk loop, with nothing to cancel or report.
    const QVTransferPipeline::ChunkResult copied = QVTransferPipeline::copyChunkLoop(
        [&](char *buffer, qint64 capacity) { return m_store.read(handle, buffer, capacity); },
        [&](const char *bytes, qint64 length) { return out.write(bytes, length); },
        QVTransferPipeline::ChunkEnd::AtEndOfSource, 0, {});
    m_store.close(handle);
    // An opening within the same second replaces the copy of the one before.
    if (copied.outcome != QVTransferPipeline::Outcome::Done || copied.bytes != size
        || !out.commit(QVPartialFile::Replace))
        return {};
    return destination;
}
