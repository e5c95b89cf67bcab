#pragma once
// The vault tree operations of the session: load, new folder, sizes,
// delete, rename, search. Store calls pass the store gate; tree reads and
// changes that must be consistent hold the tree mutex; neither is held while
// a callback runs, and the tree mutex is never held around a store call.
// Nodes of the shown tree change only through the tree owner (QVVaultTree).
//
// Every operation runs synchronously on the calling thread (callers use the
// global queue) and calls its callback, if any, before it returns.
#include <QList>
#include <QSet>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

class QVDiskResultObjct;
class QVProtectFileWrapper;
class QVSessionState;
class QVStoreGate;
class QVVaultTree;

class QVVaultTreeService
{
public:
    using QVTreeComplateBlock = std::function<void(const QVDiskResultObjct &)>;
    using NodePtr = std::shared_ptr<QVProtectFileWrapper>;
    using NodeList = QList<NodePtr>;

    // Totals of a node's subtree: bytes of its files and their number
    // (folders are not counted).
    struct QVSizeAndFileNum {
        quint64 size = 0;
        quint32 number = 0;
    };

    QVVaultTreeService(QVStoreGate &store, QVVaultTree &tree, const QVSessionState &session);

    // Loads the whole vault tree in one pass; success value: the root
    // container holding the vault root. Files of 0 bytes are left out.
    void acquireProtectFileWithComplate(const QVTreeComplateBlock &completion);
    // Fills a folder node from its store listing, and its subfolders below it.
    void fullFileToFolderFile(const NodePtr &folder);
    // Makes a vault folder named dirName in the folder at folderPath ("" or
    // "/" for the vault root); success value: the new node, not attached.
    void createDirInFolderPath(const QString &folderPath, const QString &dirName,
                               const QVTreeComplateBlock &completion);
    quint64 allSelectedProtectFileSize(const NodeList &wrappers);
    // A file's size, or the total over a folder's subtree.
    quint64 protectWrapperSize(const NodePtr &wrapper);
    QVSizeAndFileNum protectWrapperSizeAndFileNum(const NodePtr &wrapper);
    // Deletes the nodes and everything below them from the store and the
    // tree: files first, then folders deepest first, in one store batch, so
    // each folder index is written once. A failed commit fails the delete;
    // what it left in the store stays in the tree. Refused ("9+1" 11) while
    // a backup, a restore or a format runs.
    void removeProtectedFiles(const NodeList &wrappers, const QVTreeComplateBlock &completion);
    // removeProtectedFiles, leaving out the files in `gone` (already out of
    // the store and the tree, their removal possibly still queued), inside
    // the caller's batch (a move's run), which commits it.
    void removeProtectedNodes(const NodeList &wrappers, const QVTreeComplateBlock &completion,
                              const QSet<const QVProtectFileWrapper *> &gone);
    // Walks a folder's subtree (the folder first, pre-order) and appends its
    // folders to folderArr and its files to fileArr; a file node adds nothing.
    void seperateProtectFolderWrapper(const NodePtr &wrapper, NodeList &folderArr, NodeList &fileArr);
    // Renames a node in the store and the tree; a null QString on success,
    // else the localised message to show.
    QString renameProtectWrapper(const NodePtr &wrapper, const QString &newName);
    // Rewrites parentFolderPath of the whole subtree below a folder.
    void wrapperChangeSubFilePath(const NodePtr &folder);
    // The folders, then the files, of the node's subtree whose names contain
    // keyString (literal, case-sensitive), in walk order.
    NodeList searchFileWithKeyString(const QString &keyString, const NodePtr &wrapper);

private:
    // The folder walk without taking the tree mutex (the caller holds it);
    // levels receives the folderLever written for each folder.
    void seperateProtectFolderWrapperLocked(const NodePtr &wrapper, NodeList &folderArr, NodeList &fileArr,
                                            QList<qint64> *levels);
    // Fills a folder node from its store listing and its subfolders below it,
    // through the tree owner or, for a tree not handed to it yet, directly.
    void fillFolder(const NodePtr &folder, bool throughOwner);
    void removeNodes(const NodeList &wrappers, const QVTreeComplateBlock &completion,
                     const QSet<const QVProtectFileWrapper *> &gone, bool ownBatch);

    QVStoreGate &m_store;
    QVVaultTree &m_tree;
    const QVSessionState &m_session;
};
