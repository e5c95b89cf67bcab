#pragma once
// The one session object between the windows and the vault store. It alone
// calls the store, one call at a time.
//
// Its operations are written in several files, one per family:
//   QVDiskFileManager.cpp          session, account, settings, drive usage, format
//   QVDiskFileManagerTree.cpp      the vault tree: load, new folder, delete, rename, search, sizes
//   QVDiskFileManagerTransfer.cpp  encode, decode, copy or move
//   QVDiskFileManagerBackup.cpp    backup, restore, cache folders
// Each family keeps its declarations inside its own block below.
#include "QVStoreGate.h"
#include "QVTransferPipeline.h"

#include <QList>
#include <QSet>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class QVDiskResultObjct;
class QVProtectFileWrapper;
class QVFileWrapper;
class QVVaultTree;
class QVComputerTree;

class QVDiskFileManager : public QObject
{
    Q_OBJECT

public:
    // The instance the windows share.
    static QVDiskFileManager &shareDiskFileManager();
    // A manager of its own (tests of windows own one). Made on any thread, it
    // lives on the main thread. The store below is one per process: managers
    // share its gate, so two never call it at once.
    QVDiskFileManager();
    ~QVDiskFileManager() override;

    // The owners every tree change goes through (main thread; see their
    // headers): the vault tree the runs edit, and the computer folders the
    // decode run adds to.
    QVVaultTree &vaultTree() const { return *m_vaultTree; }
    QVComputerTree &computerTree() const { return *m_computerTree; }

    // ---- session, account and settings ----
    // Completion of an account operation: called exactly once, synchronously,
    // on the caller's thread, before the method returns.
    using QVDiskComplateBlock = std::function<void(const QVDiskResultObjct &)>;
    // What the manager does to end the program when its drive goes away.
    using QVQuitAction = std::function<void()>;

    // The store is attached to the drive.
    bool mountSucess() const { return m_mountSucess.load(); }
    void setMountSucess(bool mountSucess) { m_mountSucess.store(mountSucess); }
    // The user is signed in.
    bool isLogin() const { return m_isLogin.load(); }
    void setIsLogin(bool isLogin) { m_isLogin.store(isLogin); }
    // The volume path of the drive last attached; kept after log-out.
    QString currentDiskPath() const;

    // Attaches the store to the drive at path, first mending a restore cut
    // short there (mendInterruptedRestore). Success code 1: the vault
    // exists, 0: no vault yet. Failures "1+1" "1" (no path), "1+0" "fs_mount--r".
    void startManagerWithDiskPath(const QString &path, const QVDiskComplateBlock &complateBlock);
    // Creates the vault. Success 0; "2+1" "1" not attached, "2+1" "2" no
    // password, "2+0" "fs_mkfs--r".
    void createAccountWithPassword(const QString &password, const QString &tip,
                                   const QVDiskComplateBlock &complateBlock);
    // Signs in. Success 0; "3+1" "1" not attached, "3+1" "2" no password,
    // "3+0" "fs_login--r" (wrong password).
    void loginWithPassword(const QString &password, const QVDiskComplateBlock &complateBlock);
    // Success 0; "4+1" "1" not attached, "2" no old password, "3" no new
    // password; "4+0" with the localised failure text.
    void changePasswordWithOld(const QString &oldPassword, const QString &newPassword, const QString &riminder,
                               const QVDiskComplateBlock &complate);
    // Cancels transfers and backup, waits until every running transfer,
    // backup or restore call has seen its cancel and returned (so a partial
    // file is removed before the store goes), detaches and clears both
    // flags. Always succeeds (code 0). Callbacks of those calls must not
    // wait for the thread that logs out.
    void logOutComplate(const QVDiskComplateBlock &complate);

    // The stored password hint; a null QString when there is none.
    QString acquirePasswordTip();
    // Used share and free space of the attached drive, for the info panel.
    QString diskUsedStateString();
    // Deletes the vault folder of the drive; true when it is gone.
    bool formatDisk();

    // Backup location: 0 Documents, 1 Application Support.
    int acquireCurrentLocationSetting();
    bool setCurrentBackupLocation(int location);
    // Whether each backup deletes the oldest beyond the maximum number.
    bool isTurnOnAutoBackUp();
    bool setBackupSetting(bool on);
    int maxBackupFileNumber();
    bool setMaxBackupFileNum(const QString &number);
    // Stored, not used anywhere.
    bool setCurrentFixAppLocation(int location);

    // A USB volume went away (main thread): ends the program when it was
    // the drive attached.
    void diskRemoved(const QString &volumePath);
    // Replaces the default end of the program (QCoreApplication::quit).
    void setQuitAction(QVQuitAction quitAction);

    // ---- end of session, account and settings ----

    // ---- vault tree ----
    // Every operation runs synchronously on the calling thread (callers use
    // the global queue) and calls its callback, if any, before it returns,
    // holding neither the store gate nor the tree mutex.
    using QVTreeComplateBlock = QVDiskComplateBlock;

    // Totals of a node's subtree: bytes of its files and their number
    // (folders are not counted).
    struct QVSizeAndFileNum {
        quint64 size = 0;
        quint32 number = 0;
    };

    // Loads the whole vault tree in one pass; success value: the root
    // container holding the vault root. Files of 0 bytes are left out.
    void acquireProtectFileWithComplate(const QVTreeComplateBlock &complate);
    // Fills a folder node from its store listing, and its subfolders below it.
    void fullFileToFolderFile(const std::shared_ptr<QVProtectFileWrapper> &folder);
    // Makes a vault folder named dirName in the folder at folderPath ("" or
    // "/" for the vault root); success value: the new node, not attached.
    void createDirInFolderPath(const QString &folderPath, const QString &dirName,
                               const QVTreeComplateBlock &complate);
    quint64 allSelectedProtectFileSize(const QList<std::shared_ptr<QVProtectFileWrapper>> &wrappers);
    // A file's size, or the total over a folder's subtree.
    quint64 protectWrapperSize(const std::shared_ptr<QVProtectFileWrapper> &wrapper);
    QVSizeAndFileNum protectWrapperSizeAndFileNum(const std::shared_ptr<QVProtectFileWrapper> &wrapper);
    // Deletes the nodes and everything below them from the store and the
    // tree: files first, then folders deepest first.
    void removeProtectedFiles(const QList<std::shared_ptr<QVProtectFileWrapper>> &wrappers,
                              const QVTreeComplateBlock &complate);
    // Walks a folder's subtree (the folder first, pre-order) and appends its
    // folders to folderArr and its files to fileArr; a file node adds nothing.
    void seperateProtectFolderWrapper(const std::shared_ptr<QVProtectFileWrapper> &wrapper,
                                      QList<std::shared_ptr<QVProtectFileWrapper>> &folderArr,
                                      QList<std::shared_ptr<QVProtectFileWrapper>> &fileArr);
    // Renames a node in the store and the tree; a null QString on success,
    // else the localised message to show.
    QString renameProtectWrapper(const std::shared_ptr<QVProtectFileWrapper> &wrapper, const QString &newName);
    // Rewrites parentFolderPath of the whole subtree below a folder.
    void wrapperChangeSubFilePath(const std::shared_ptr<QVProtectFileWrapper> &folder);
    // The folders, then the files, of the node's subtree whose names contain
    // keyString (literal, case-sensitive), in walk order.
    QList<std::shared_ptr<QVProtectFileWrapper>> searchFileWithKeyString(
        const QString &keyString, const std::shared_ptr<QVProtectFileWrapper> &wrapper);

    // ---- end of vault tree ----

    // ---- transfers ----
    // Three pipelines, each with at most one run: decode (vault items out to
    // a folder on the computer), encode (computer items into a vault folder)
    // and copy or move inside the vault. A start, answer or continue call
    // runs on the caller's thread up to the run's next stop, its end or a
    // cancel, and calls its callbacks on that thread, holding neither the
    // store gate nor the tree mutex. Calls of one pipeline are serialised;
    // a cancel never waits and no report follows it.
    // The completion callback gets each stop (area "7+1", "8+1" or "12+1",
    // code 5 to 9) and the end of the run (success code 0); after a stop,
    // call exactly one answer or the cancel of the same pipeline. A callback
    // must not call a start, answer or continue of its own pipeline (the
    // call would wait for itself); hop to another queue first. Cancel is fine.
    using QVTransferComplateBlock = std::function<void(const QVDiskResultObjct &)>;
    // (total bytes, bytes done, name of the item being copied)
    using QVTransferProgressBlock = std::function<void(quint64, quint64, const QString &)>;
    // (total bytes, bytes done, the vault node being copied)
    using QVOperateDiskProgressBlock =
        std::function<void(quint64, quint64, const std::shared_ptr<QVProtectFileWrapper> &)>;

    // Set before a start; decode's and encode's are cleared at the end of
    // every run and on cancel, copy or move's is kept.
    void setDecodeProgressBlock(const QVTransferProgressBlock &block);
    QVTransferProgressBlock decodeProgressBlock() const;
    void setEncodeProgressBlock(const QVTransferProgressBlock &block);
    QVTransferProgressBlock encodeProgressBlock() const;
    void setOperateDiskProgressBlock(const QVOperateDiskProgressBlock &block);
    QVOperateDiskProgressBlock operateDiskProgressBlock() const;

    void startDecoderSelectedProtectFile(const QList<std::shared_ptr<QVProtectFileWrapper>> &files,
                                         const std::shared_ptr<QVFileWrapper> &computerFolder,
                                         const QVTransferComplateBlock &complateBlock);
    // The clipboard export's decode: the same checks, steps and results as
    // startDecoderSelectedProtectFile, on a pipeline of its own that reports
    // no progress, so it neither waits for nor drops the transfer runner's
    // decode (a paused one keeps waiting for its answer). A stop ends the
    // export's run at once: nobody answers it.
    void exportDecodeSelectedProtectFile(const QList<std::shared_ptr<QVProtectFileWrapper>> &files,
                                         const std::shared_ptr<QVFileWrapper> &computerFolder,
                                         const QVTransferComplateBlock &complateBlock);
    void startEncoderSelectedFilePath(const QList<std::shared_ptr<QVFileWrapper>> &files,
                                      const std::shared_ptr<QVProtectFileWrapper> &protectFolderWrapper,
                                      const QVTransferComplateBlock &complate);
    // isCopy false moves: each source goes once it is copied.
    void operateDiskFile(const QList<std::shared_ptr<QVProtectFileWrapper>> &files,
                         const std::shared_ptr<QVProtectFileWrapper> &destanceWrapper, bool isCopy,
                         const QVTransferComplateBlock &complate);

    void continueDecodeFiles();
    void continueEncodeFile();
    void continueOperateDiskFiles();
    // Exist answers (after 5 or 6): 1 skip all later conflicts, 2 skip this
    // item, 3 keep both for all, 4 keep both for this item.
    void continueDecodeFileWithIsExistType(quint64 type);
    void continueEncodeFileWithIsExistType(quint64 type);
    void continueOperateDiskFileWithIsExistType(quint64 type);
    // Error answers (after 7 or 8): 1 skip all later failures, 2 skip this
    // item, 3 cancel the run.
    void continueDecodeFileWithIsErrorType(quint64 type);
    void continueEncodeFileWithIsErrorType(quint64 type);
    void continueOperateDiskFileWithIsErrorType(quint64 type);
    // Into-itself answer (after 9): 1 skip it and every later one, 2 cancel.
    void continueOperateDiskFileWithIsToSelfType(quint64 type);

    void cancelDecodeFile();
    void cancelEncodeFile();
    void cancelOperateDiskFiles();

    // Bytes of computer items: a file's size, a folder's files without the
    // hidden ones, folders counted recursively.
    quint64 allSelectedComputerFileSize(const QList<std::shared_ptr<QVFileWrapper>> &files);
    quint64 computerWrapperSize(const std::shared_ptr<QVFileWrapper> &file);

    // ---- end of transfers ----

    // ---- backup, restore and caches ----
    // Whole-folder copies on the computer, outside the store. Everything
    // runs on the caller's thread and calls its callbacks there before it
    // returns; callers use the global queue.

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

    // Copies the drive's vault folder to a new dated folder under the backup
    // root, then, with automatic deletion on, removes the oldest dated
    // backups beyond the maximum. The folder gets its dated name only when
    // the copy is complete and synced; a failed or cancelled backup leaves
    // nothing and prunes nothing.
    void backUpDiskDataProgressBlock(const QVBackupProgressBlock &progressBlock,
                                     const QVBackupResultBlock &resultBlock);
    // Stops a running backup or restore after its current chunk; never waits.
    void cancelBackup();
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
    void acquireAllFilesSourceWrapper(const std::shared_ptr<QVFileWrapper> &wrapper, const QString &dir,
                                      QList<QVCopyItem> &containerArr);
    // Removes the decoded-files cache on the global queue; returns at once.
    void cleanCacheFiles();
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

    // ---- end of backup, restore and caches ----

private:
    QVVaultTree *m_vaultTree;
    QVComputerTree *m_computerTree;

    // ---- session state ----
    // Every store call, from any family, passes the one gate of the process.
    QVStoreGate &m_store;

    // Reads a setting; a null QString when missing. Takes the store gate.
    QString configValue(const char *key);
    // Writes a setting and reports whether it reads back equal.
    bool storeConfigValue(const char *key, const QString &value);

    std::atomic<bool> m_mountSucess{false};
    std::atomic<bool> m_isLogin{false};
    // Guards the drive path and the quit action: written by workers, read on
    // the main thread.
    mutable std::mutex m_sessionMutex;
    QString m_currentDiskPath;
    QVQuitAction m_quitAction;

    // ---- end of session state ----

    // ---- vault tree state ----
    // The folder walk without taking the tree mutex (the caller holds it);
    // levels receives the folderLever written for each folder.
    void seperateProtectFolderWrapperLocked(const std::shared_ptr<QVProtectFileWrapper> &wrapper,
                                            QList<std::shared_ptr<QVProtectFileWrapper>> &folderArr,
                                            QList<std::shared_ptr<QVProtectFileWrapper>> &fileArr,
                                            QList<qint64> *levels);

    // Fills a folder node from its store listing and its subfolders below it,
    // through the tree owner or, for a tree not handed to it yet, directly.
    void fillFolder(const std::shared_ptr<QVProtectFileWrapper> &folder, bool throughOwner);
    // removeProtectedFiles, leaving out the files in `gone` (already out of
    // the store and the tree, their removal possibly still queued).
    void removeProtectedNodes(const QList<std::shared_ptr<QVProtectFileWrapper>> &wrappers,
                              const QVTreeComplateBlock &complate,
                              const QSet<const QVProtectFileWrapper *> &gone);

    // ---- end of vault tree state ----

    // ---- transfer state ----
    // The steps of each direction (QVDiskFileManagerTransfer.cpp).
    class QVTransferSteps;
    class QVVaultDestinationSteps;
    class QVDecodeRun;
    class QVEncodeRun;
    class QVOperateDiskRun;

    void reportDecodeProgress(quint64 total, quint64 done, const QString &name);
    void reportEncodeProgress(quint64 total, quint64 done, const QString &name);
    void reportOperateDiskProgress(quint64 total, quint64 done, const std::shared_ptr<QVProtectFileWrapper> &item);

    mutable std::mutex m_transferProgressMutex;
    QVTransferProgressBlock m_decodeProgressBlock;
    QVTransferProgressBlock m_encodeProgressBlock;
    QVOperateDiskProgressBlock m_operateDiskProgressBlock;

    QVTransferPipeline m_decodePipeline{[this] { setDecodeProgressBlock({}); }};
    QVTransferPipeline m_exportDecodePipeline;
    void startDecode(QVTransferPipeline &pipeline, const QList<std::shared_ptr<QVProtectFileWrapper>> &files,
                     const std::shared_ptr<QVFileWrapper> &computerFolder,
                     const QVTransferComplateBlock &complateBlock, bool reportsProgress);
    QVTransferPipeline m_encodePipeline{[this] { setEncodeProgressBlock({}); }};
    QVTransferPipeline m_operateDiskPipeline;

    // ---- end of transfer state ----

    // ---- backup state ----
    // One flag for backup and restore alike; lowered when a copy starts.
    std::atomic<bool> m_isCancelBackupAndRestore{false};
    // Held by each backup and restore call, so log-out can wait for it.
    QVSerialCall m_backupCall;

    enum class QVCopyOutcome { Done, Failed, Cancelled };
    // The copy routine; failure receives the message of a failure.
    QVCopyOutcome copyFolderFiles(const QString &source, const QString &target,
                                  const QVBackupProgressBlock &progressBlock, QString &failure);
    // Copies source to staging (which must not exist) and syncs it to the
    // disk; true when that is done. Otherwise staging is gone and the result
    // (failure, or the cancel's success) has been reported.
    bool copyCompleteFolder(const QString &source, const QString &staging,
                            const QVBackupProgressBlock &progressBlock, const QVBackupResultBlock &resultBlock);
    // Removes what backups that never finished left under root.
    void removeUnfinishedBackups(const QString &root);
    // Removes the oldest dated backups under root beyond maximum; a maximum
    // below 1 removes nothing.
    void pruneBackups(const QString &root, int maximum);

    // ---- end of backup state ----
};
