#pragma once
// Backup, restore and the cache folders: whole-folder copies on the
// computer, outside the store (a backup holds the vault's encrypted files
// as they are). Everything runs on the caller's thread and calls its
// callbacks there before it returns; callers use the global queue.
#include "QVSerialCall.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <functional>
#include <memory>

class QVFileWrapper;
class QVProtectFileWrapper;
class QVSessionState;
class QVStoreGate;
class QVVaultSettings;

class QVBackupService
{
public:
    // (total bytes, bytes done)
    using QVBackupProgressBlock = std::function<void(quint64, quint64)>;
    // (success, failure message, success message): a caller shows the
    // failure message on failure, the success message (or its own) on success.
    using QVBackupResultBlock = std::function<void(bool, const QString &, const QString &)>;

    // One file to copy: the flattening of a folder gives one per file.
    struct QVCopyItem {
        QString sourcePath;
        QString name;
        QString dirPath;  // folder that receives the file
        quint64 fileSize = 0;
    };

    QVBackupService(QVStoreGate &store, const QVSessionState &session, QVVaultSettings &settings);

    // Copies the drive's vault folder to a new dated folder under the backup
    // root, then, with automatic deletion on, removes the oldest dated
    // backups beyond the maximum. The folder gets its dated name only when
    // the copy is complete and synced; a failed or cancelled backup leaves
    // nothing and prunes nothing. The store gate is held while the vault
    // folder is copied, so no store call changes it in the middle of a
    // slice; it is let go while the progress callback runs.
    // Backup, restore and format refuse (the "String_191" text) while a
    // transfer runs or is paused, and while one of them runs.
    void backUpDiskDataProgressBlock(const QVBackupProgressBlock &progressBlock,
                                     const QVBackupResultBlock &resultBlock);
    // Stops a running backup or restore after its current chunk, or the one
    // about to start; never waits.
    void cancelBackup();
    // Lowers the cancel flag. The backup command calls it on the main thread
    // before it offers its cancel, so a cancel pressed before the copy starts
    // counts; every backup and restore call lowers it when it ends, so a
    // cancel never reaches a later call.
    void lowerBackupCancel();
    // Returns once no backup or restore call is running (log-out waits here
    // after cancelBackup).
    void waitUntilIdle() { m_backupCall.waitUntilIdle(); }
    // The dated folders under the backup root, each with its folderSize.
    QList<std::shared_ptr<QVFileWrapper>> allBackUpFolders();
    // Replaces the drive's vault folder by the backup folder at path. The
    // backup is copied beside the vault folder first and swapped in only when
    // complete: a cancelled or failed restore leaves the old vault as it was.
    // A folder without the files "index" and "config" is no whole vault and
    // is refused with the "String_81" text.
    void RestoreDiskDataWithSelectedPath(const QString &path, const QVBackupProgressBlock &progressBlock,
                                         const QVBackupResultBlock &resultBlock);
    // Puts right what a restore cut short left on the drive at path, so it
    // holds exactly one whole vault: a missing ".Quorvault" is replaced by the
    // complete copy ".Quorvault.restore" (the swap was under way) or else by
    // the old vault ".Quorvault.old"; once ".Quorvault" is there, the others
    // and an unfinished copy go. Called by the attach before the store.
    static void mendInterruptedRestore(const QString &drive);
    // Copies the files below source into target (which must not exist yet)
    // at their relative paths, in slices of at most 3 MiB between progress
    // reports, moved inside the kernel where the file systems allow. A
    // cancel removes target and reports success with the "String_65" text.
    void copyComputerFolderFile(const QString &source, const QString &target,
                                const QVBackupProgressBlock &progressBlock, const QVBackupResultBlock &resultBlock);
    // Appends one copy item per file of the node (a folder: per file below
    // it) to containerArr, each received under dir at its relative path.
    static void acquireAllFilesSourceWrapper(const std::shared_ptr<QVFileWrapper> &wrapper, const QString &dir,
                                             QList<QVCopyItem> &containerArr);
    // Removes the decoded-files cache on the global queue; returns at once.
    static void cleanCacheFiles();
    // Decodes a vault file into a new cache sub-folder; its path, or a null
    // QString when anything fails or fewer bytes than its size were read.
    QString cacheFileToComputer(const std::shared_ptr<QVProtectFileWrapper> &wrapper);

    // The computer's folders (from QStandardPaths, so HOME and XDG_DATA_HOME
    // move them): Documents, Application Support (the generic data folder),
    // the backup root for the current location setting, the decoded-files
    // cache and the drive's vault folder.
    static QString documentsFolderPath();
    static QString applicationSupportFolderPath();
    QString backupRootPath();
    static QString cacheFolderPath();
    QString vaultFolderPath() const;

private:
    enum class QVCopyOutcome { Done, Failed, Cancelled };
    // The copy routine; failure receives the message of a failure.
    QVCopyOutcome copyFolderFiles(const QString &source, const QString &target,
                                  const QVBackupProgressBlock &progressBlock, QString &failure);
    // Copies source to staging (which must not exist) and syncs it to the
    // disk; true when that is done. Otherwise staging is gone and the result
    // (failure, or the cancel's success) has been reported.
    // With holdStore the store gate is held over the copy and the sync,
    // except while the progress callback runs.
    bool copyCompleteFolder(const QString &source, const QString &staging,
                            const QVBackupProgressBlock &progressBlock, const QVBackupResultBlock &resultBlock,
                            bool holdStore = false);
    // Removes what backups that never finished left under root.
    static void removeUnfinishedBackups(const QString &root);
    // Removes the oldest dated backups under root beyond maximum; a maximum
    // below 1 removes nothing.
    static void pruneBackups(const QString &root, int maximum);

    QVStoreGate &m_store;
    const QVSessionState &m_session;
    QVVaultSettings &m_settings;
    // One flag for backup and restore alike; see lowerBackupCancel.
    std::atomic<bool> m_isCancelBackupAndRestore{false};
    // Lowers the flag when a backup or restore call ends.
    struct CancelSpan
    {
        std::atomic<bool> &flag;
        ~CancelSpan() { flag = false; }
    };
    // Held by each backup and restore call, so log-out can wait for it.
    QVSerialCall m_backupCall;
};
