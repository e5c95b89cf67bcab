#pragma once
// The one session object between the windows and the vault store. It keeps
// the session and the account (attach, create, sign in, change password,
// log out) and hands every other call to the service that does it:
//   QVVaultTreeService.h  the vault tree: load, new folder, delete, rename, search, sizes
//   QVTransferService.h   encode, decode, copy or move (the runs: QVTransferRun.h)
//   QVBackupService.h     backup, restore, cache folders
//   QVVaultSettings.h     the vault's settings
// The contracts of the calls below are written in those headers.
#include "QVBackupService.h"
#include "QVSessionState.h"
#include "QVStoreGate.h"
#include "QVTransferService.h"
#include "QVVaultSettings.h"
#include "QVVaultTreeService.h"

#include <QList>
#include <QObject>
#include <QString>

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

    // ---- session and account ----
    // Completion of an account operation: called exactly once, synchronously,
    // on the caller's thread, before the method returns.
    using QVDiskComplateBlock = std::function<void(const QVDiskResultObjct &)>;
    // What the manager does to end the program when its drive goes away.
    using QVQuitAction = std::function<void()>;

    // The store is attached to the drive.
    bool mountSucess() const { return m_session.mountSucess(); }
    void setMountSucess(bool mountSucess) { m_session.setMountSucess(mountSucess); }
    // The user is signed in.
    bool isLogin() const { return m_session.isLogin(); }
    void setIsLogin(bool isLogin) { m_session.setIsLogin(isLogin); }
    // The volume path of the drive last attached; kept after log-out.
    QString currentDiskPath() const { return m_session.currentDiskPath(); }

    // Attaches the store to the drive at path, first mending a restore cut
    // short there (mendInterruptedRestore). Success code 1: the vault
    // exists, 0: no vault yet. Failures "1+1" "1" (no path), "1+0" "fs_mount--r".
    void startManagerWithDiskPath(const QString &path, const QVDiskComplateBlock &completionBlock);
    // Creates the vault. Success 0; "2+1" "1" not attached, "2+1" "2" no
    // password, "2+0" "fs_mkfs--r".
    void createAccountWithPassword(const QString &password, const QString &tip,
                                   const QVDiskComplateBlock &completionBlock);
    // Signs in. Success 0; "3+1" "1" not attached, "3+1" "2" no password,
    // "3+0" "fs_login--r" (wrong password).
    void loginWithPassword(const QString &password, const QVDiskComplateBlock &completionBlock);
    // Success 0; "4+1" "1" not attached, "2" no old password, "3" no new
    // password; "4+0" with the localised failure text.
    void changePasswordWithOld(const QString &oldPassword, const QString &newPassword, const QString &riminder,
                               const QVDiskComplateBlock &completion);
    // Cancels transfers and backup, waits until every running transfer,
    // backup or restore call has seen its cancel and returned (so a partial
    // file is removed before the store goes), detaches and clears both
    // flags. Always succeeds (code 0). Callbacks of those calls must not
    // wait for the thread that logs out.
    void logOutComplate(const QVDiskComplateBlock &completion);

    // The stored password hint; a null QString when there is none.
    QString acquirePasswordTip();
    // Used share and free space of the attached drive, for the info panel,
    // as the system's own tools give them: free is the space the user can
    // write (not the blocks a file system keeps back for its administrator),
    // used the share of what is used in what is used or free.
    QString diskUsedStateString();
    // The text for a drive of `blocks` blocks of blockSize bytes, of which
    // `free` are free and `available` can be written by the user.
    static QString usedStateText(quint64 blockSize, quint64 blocks, quint64 free, quint64 available);
    // Deletes the vault folder of the drive; true when it is gone. Refused
    // (false) while a transfer, a backup or a restore runs.
    bool formatDisk();
    // Says driveChanged when path lies on the drive attached (an item of
    // the computer removed or written there outside a run).
    void noteComputerItemChanged(const QString &path);

    // A USB volume went away (main thread): ends the program when it was
    // the drive attached.
    void diskRemoved(const QString &volumePath);
    // Replaces the default end of the program (QCoreApplication::quit).
    void setQuitAction(QVQuitAction quitAction);

    // ---- settings (QVVaultSettings.h) ----
    int acquireCurrentLocationSetting() { return m_settings.acquireCurrentLocationSetting(); }
    bool setCurrentBackupLocation(int location) { return m_settings.setCurrentBackupLocation(location); }
    bool isTurnOnAutoBackUp() { return m_settings.isTurnOnAutoBackUp(); }
    bool setBackupSetting(bool on) { return m_settings.setBackupSetting(on); }
    int maxBackupFileNumber() { return m_settings.maxBackupFileNumber(); }
    bool setMaxBackupFileNum(const QString &number) { return m_settings.setMaxBackupFileNum(number); }
    bool setCurrentFixAppLocation(int location) { return m_settings.setCurrentFixAppLocation(location); }

    // ---- vault tree (QVVaultTreeService.h) ----
    using QVTreeComplateBlock = QVVaultTreeService::QVTreeComplateBlock;
    using QVSizeAndFileNum = QVVaultTreeService::QVSizeAndFileNum;
    using QVProtectList = QList<std::shared_ptr<QVProtectFileWrapper>>;

    void acquireProtectFileWithComplate(const QVTreeComplateBlock &completion)
    {
        m_tree.acquireProtectFileWithComplate(completion);
    }
    void fullFileToFolderFile(const std::shared_ptr<QVProtectFileWrapper> &folder)
    {
        m_tree.fullFileToFolderFile(folder);
    }
    void createDirInFolderPath(const QString &folderPath, const QString &dirName, const QVTreeComplateBlock &completion)
    {
        m_tree.createDirInFolderPath(folderPath, dirName, completion);
    }
    quint64 allSelectedProtectFileSize(const QVProtectList &wrappers)
    {
        return m_tree.allSelectedProtectFileSize(wrappers);
    }
    quint64 protectWrapperSize(const std::shared_ptr<QVProtectFileWrapper> &wrapper)
    {
        return m_tree.protectWrapperSize(wrapper);
    }
    QVSizeAndFileNum protectWrapperSizeAndFileNum(const std::shared_ptr<QVProtectFileWrapper> &wrapper)
    {
        return m_tree.protectWrapperSizeAndFileNum(wrapper);
    }
    void removeProtectedFiles(const QVProtectList &wrappers, const QVTreeComplateBlock &completion)
    {
        m_tree.removeProtectedFiles(wrappers, announcingDriveChange(completion));
    }
    void seperateProtectFolderWrapper(const std::shared_ptr<QVProtectFileWrapper> &wrapper, QVProtectList &folderArr,
                                      QVProtectList &fileArr)
    {
        m_tree.seperateProtectFolderWrapper(wrapper, folderArr, fileArr);
    }
    QString renameProtectWrapper(const std::shared_ptr<QVProtectFileWrapper> &wrapper, const QString &newName)
    {
        return m_tree.renameProtectWrapper(wrapper, newName);
    }
    void wrapperChangeSubFilePath(const std::shared_ptr<QVProtectFileWrapper> &folder)
    {
        m_tree.wrapperChangeSubFilePath(folder);
    }
    QVProtectList searchFileWithKeyString(const QString &keyString,
                                          const std::shared_ptr<QVProtectFileWrapper> &wrapper)
    {
        return m_tree.searchFileWithKeyString(keyString, wrapper);
    }

    // ---- transfers (QVTransferService.h) ----
    using QVTransferComplateBlock = QVTransferService::QVTransferComplateBlock;
    using QVTransferProgressBlock = QVTransferService::QVTransferProgressBlock;
    using QVOperateDiskProgressBlock = QVTransferService::QVOperateDiskProgressBlock;

    void setDecodeProgressBlock(const QVTransferProgressBlock &block) { m_transfer.setDecodeProgressBlock(block); }
    QVTransferProgressBlock decodeProgressBlock() const { return m_transfer.decodeProgressBlock(); }
    void setEncodeProgressBlock(const QVTransferProgressBlock &block) { m_transfer.setEncodeProgressBlock(block); }
    QVTransferProgressBlock encodeProgressBlock() const { return m_transfer.encodeProgressBlock(); }
    void setOperateDiskProgressBlock(const QVOperateDiskProgressBlock &block)
    {
        m_transfer.setOperateDiskProgressBlock(block);
    }
    QVOperateDiskProgressBlock operateDiskProgressBlock() const { return m_transfer.operateDiskProgressBlock(); }

    void startDecoderSelectedProtectFile(const QVProtectList &files,
                                         const std::shared_ptr<QVFileWrapper> &computerFolder,
                                         const QVTransferComplateBlock &completionBlock)
    {
        m_transfer.startDecoderSelectedProtectFile(files, computerFolder, announcingDriveChange(completionBlock));
    }
    void exportDecodeSelectedProtectFile(const QVProtectList &files,
                                         const std::shared_ptr<QVFileWrapper> &computerFolder,
                                         const QVTransferComplateBlock &completionBlock)
    {
        m_transfer.exportDecodeSelectedProtectFile(files, computerFolder, announcingDriveChange(completionBlock));
    }
    void startEncoderSelectedFilePath(const QList<std::shared_ptr<QVFileWrapper>> &files,
                                      const std::shared_ptr<QVProtectFileWrapper> &protectFolderWrapper,
                                      const QVTransferComplateBlock &completion)
    {
        m_transfer.startEncoderSelectedFilePath(files, protectFolderWrapper, announcingDriveChange(completion));
    }
    void operateDiskFile(const QVProtectList &files, const std::shared_ptr<QVProtectFileWrapper> &destanceWrapper,
                         bool isCopy, const QVTransferComplateBlock &completion)
    {
        m_transfer.operateDiskFile(files, destanceWrapper, isCopy, announcingDriveChange(completion));
    }

    void continueDecodeFiles() { m_transfer.continueDecodeFiles(); }
    void continueEncodeFile() { m_transfer.continueEncodeFile(); }
    void continueOperateDiskFiles() { m_transfer.continueOperateDiskFiles(); }
    void continueDecodeFileWithIsExistType(quint64 type) { m_transfer.continueDecodeFileWithIsExistType(type); }
    void continueEncodeFileWithIsExistType(quint64 type) { m_transfer.continueEncodeFileWithIsExistType(type); }
    void continueOperateDiskFileWithIsExistType(quint64 type)
    {
        m_transfer.continueOperateDiskFileWithIsExistType(type);
    }
    void continueDecodeFileWithIsErrorType(quint64 type) { m_transfer.continueDecodeFileWithIsErrorType(type); }
    void continueEncodeFileWithIsErrorType(quint64 type) { m_transfer.continueEncodeFileWithIsErrorType(type); }
    void continueOperateDiskFileWithIsErrorType(quint64 type)
    {
        m_transfer.continueOperateDiskFileWithIsErrorType(type);
    }
    void continueOperateDiskFileWithIsToSelfType(quint64 type)
    {
        m_transfer.continueOperateDiskFileWithIsToSelfType(type);
    }
    void cancelDecodeFile() { m_transfer.cancelDecodeFile(); }
    void cancelEncodeFile() { m_transfer.cancelEncodeFile(); }
    void cancelOperateDiskFiles() { m_transfer.cancelOperateDiskFiles(); }

    quint64 allSelectedComputerFileSize(const QList<std::shared_ptr<QVFileWrapper>> &files)
    {
        return QVTransferService::allSelectedComputerFileSize(files);
    }
    quint64 computerWrapperSize(const std::shared_ptr<QVFileWrapper> &file)
    {
        return QVTransferService::computerWrapperSize(file);
    }

    // ---- backup, restore and caches (QVBackupService.h) ----
    using QVBackupProgressBlock = QVBackupService::QVBackupProgressBlock;
    using QVBackupResultBlock = QVBackupService::QVBackupResultBlock;
    using QVCopyItem = QVBackupService::QVCopyItem;

    void backUpDiskDataProgressBlock(const QVBackupProgressBlock &progressBlock, const QVBackupResultBlock &resultBlock)
    {
        m_backup.backUpDiskDataProgressBlock(progressBlock, resultBlock);
    }
    void cancelBackup() { m_backup.cancelBackup(); }
    void lowerBackupCancel() { m_backup.lowerBackupCancel(); }
    QList<std::shared_ptr<QVFileWrapper>> allBackUpFolders() { return m_backup.allBackUpFolders(); }
    void RestoreDiskDataWithSelectedPath(const QString &path, const QVBackupProgressBlock &progressBlock,
                                         const QVBackupResultBlock &resultBlock)
    {
        m_backup.RestoreDiskDataWithSelectedPath(path, progressBlock, announcingDriveChange(resultBlock));
    }
    static void mendInterruptedRestore(const QString &drive) { QVBackupService::mendInterruptedRestore(drive); }
    void copyComputerFolderFile(const QString &source, const QString &target,
                                const QVBackupProgressBlock &progressBlock, const QVBackupResultBlock &resultBlock)
    {
        m_backup.copyComputerFolderFile(source, target, progressBlock, resultBlock);
    }
    void acquireAllFilesSourceWrapper(const std::shared_ptr<QVFileWrapper> &wrapper, const QString &dir,
                                      QList<QVCopyItem> &containerArr)
    {
        QVBackupService::acquireAllFilesSourceWrapper(wrapper, dir, containerArr);
    }
    void cleanCacheFiles() { QVBackupService::cleanCacheFiles(); }
    QString cacheFileToComputer(const std::shared_ptr<QVProtectFileWrapper> &wrapper)
    {
        return m_backup.cacheFileToComputer(wrapper);
    }
    static QString documentsFolderPath() { return QVBackupService::documentsFolderPath(); }
    static QString applicationSupportFolderPath() { return QVBackupService::applicationSupportFolderPath(); }
    QString backupRootPath() { return m_backup.backupRootPath(); }
    static QString cacheFolderPath() { return QVBackupService::cacheFolderPath(); }
    QString vaultFolderPath() const { return m_backup.vaultFolderPath(); }

signals:
    // A run that can change what the drive holds stopped or ended: a
    // transfer (any direction: a decode may write onto the drive), a delete,
    // a restore, a format. Emitted on the thread it ended on (a worker's is
    // queued to receivers of the main thread), before the run's own callback.
    void driveChanged();

private:
    template <typename... Args>
    std::function<void(Args...)> announcingDriveChange(std::function<void(Args...)> block)
    {
        return [this, block](Args... args) {
            emit driveChanged();
            if (block)
                block(args...);
        };
    }

    QVVaultTree *m_vaultTree;
    QVComputerTree *m_computerTree;
    // Every store call, from any family, passes the one gate of the process.
    QVStoreGate &m_store;
    QVSessionState m_session;
    // Guards the quit action: written by workers, read on the main thread.
    mutable std::mutex m_quitMutex;
    QVQuitAction m_quitAction;

    QVVaultSettings m_settings{m_store};
    QVVaultTreeService m_tree{m_store, *m_vaultTree, m_session};
    QVTransferService m_transfer{m_store, *m_vaultTree, *m_computerTree, m_session, m_tree};
    QVBackupService m_backup{m_store, m_session, m_settings};
};
