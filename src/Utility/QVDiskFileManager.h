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
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>

class QVDiskResultObjct;
class QVProtectFileWrapper;
class QVFileWrapper;

class QVDiskFileManager : public QObject
{
    Q_OBJECT

public:
    static QVDiskFileManager &shareDiskFileManager();

    // ---- session, account and settings ----

    // ---- end of session, account and settings ----

    // ---- vault tree ----
    // Every operation runs synchronously on the calling thread (callers use
    // the global queue) and calls its callback, if any, before it returns,
    // holding neither the store mutex nor the tree mutex.
    using QVTreeComplateBlock = std::function<void(const QVDiskResultObjct &)>;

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

    // ---- end of transfers ----

    // ---- backup, restore and caches ----

    // ---- end of backup, restore and caches ----

private:
    QVDiskFileManager();

    // ---- session state ----
    // Held around every store call, from any family: the store must never see two calls at once.
    std::mutex m_storeMutex;

    // ---- end of session state ----

    // ---- vault tree state ----
    // The folder walk without taking the tree mutex (the caller holds it);
    // levels receives the folderLever written for each folder.
    void seperateProtectFolderWrapperLocked(const std::shared_ptr<QVProtectFileWrapper> &wrapper,
                                            QList<std::shared_ptr<QVProtectFileWrapper>> &folderArr,
                                            QList<std::shared_ptr<QVProtectFileWrapper>> &fileArr,
                                            QList<qint64> *levels);

    // ---- end of vault tree state ----

    // ---- transfer state ----

    // ---- end of transfer state ----

    // ---- backup state ----

    // ---- end of backup state ----
};
