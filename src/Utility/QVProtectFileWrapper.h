#pragma once
// One node of the in-memory vault tree: a vault folder or file, the vault
// root, or the root container above it.
//
// Ownership: nodes are held by std::shared_ptr. A node owns its children
// (allSubFileArray, a list of shared_ptr); the parent link is a weak_ptr and
// owns nothing. A view that still holds a node keeps it alive after a worker
// removed it from the tree.
//
// Threads: the whole vault tree is guarded by ONE recursive mutex,
// treeMutex(). Every accessor below takes it, so a single read or write is
// safe from any thread; child lists are handed out as copies. A step that
// must read and then change atomically (a conflict check followed by an
// insert, a subtree path rewrite) holds
//     std::lock_guard lock(QVProtectFileWrapper::treeMutex());
// around the whole step. Never call the store or a callback while holding
// it; where that cannot be avoided take the store gate first and the tree
// mutex second, never the other way round.
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>

class QVProtectFileWrapper;
using QVProtectFileWrapperPtr = std::shared_ptr<QVProtectFileWrapper>;
using QVProtectFileWrapperList = QList<QVProtectFileWrapperPtr>;

// File-type codes of a node (fileType).
enum QVFileTypeCode : qint64 {
    QVFileTypeFolder = 0,
    QVFileTypeMusic = 1,
    QVFileTypePicture = 2,
    QVFileTypeArchive = 3,
    QVFileTypeText = 4,
    QVFileTypeVideo = 5,
    QVFileTypeOther = 6,
};

// Sort types of sortFilesWithType() / sortFileArray(); any other value sorts
// as QVSortSizeDescending.
enum QVSortType : qint64 {
    QVSortNameAscending = 0,
    QVSortNameDescending = 1,
    QVSortDateAscending = 2,
    QVSortDateDescending = 3,
    QVSortSizeAscending = 4,
    QVSortSizeDescending = 5,
};

class QVProtectFileWrapper : public std::enable_shared_from_this<QVProtectFileWrapper>
{
public:
    // The one lock over every node of the vault tree (see the header comment).
    static std::recursive_mutex &treeMutex();

    // A node with every field zero, empty or false.
    QVProtectFileWrapper();
    ~QVProtectFileWrapper();
    QVProtectFileWrapper(const QVProtectFileWrapper &) = delete;
    QVProtectFileWrapper &operator=(const QVProtectFileWrapper &) = delete;

    static QVProtectFileWrapperPtr create() { return std::make_shared<QVProtectFileWrapper>(); }

    bool isDirectory() const;
    void setIsDirectory(bool isDirectory);

    bool isRootWrapper() const;
    void setIsRootWrapper(bool isRootWrapper);

    bool isRootContainerWrapper() const;
    void setIsRootContainerWrapper(bool isRootContainerWrapper);

    // Vault path of the folder holding the item: "/" directly under the vault
    // root, "" for the vault root and the root container.
    QString parentFolderPath() const;
    void setParentFolderPath(const QString &parentFolderPath);

    // Null for the root container, a search result container, a folder just
    // made by the manager, and a node that was removed from the tree.
    QVProtectFileWrapperPtr parentWrapper() const;
    void setParentWrapper(const QVProtectFileWrapperPtr &parentWrapper);

    QString fileName() const;
    void setFileName(const QString &fileName);

    // The image name to show: by file type for files, the stored name
    // ("NSFolder", "main44") for folders and the vault root.
    QString iconName() const;
    void setIconName(const QString &iconName);

    qint64 fileType() const;
    void setFileType(qint64 fileType);

    quint64 fileSize() const;
    void setFileSize(quint64 fileSize);

    // "yyyy-MM-dd HH:mm:ss"; UTC fields for items read from the store, local
    // time for items made while the program runs; "--" for the vault root.
    QString createDateString() const;
    void setCreateDateString(const QString &createDateString);

    // The children, files and folders (a copy of the list).
    QVProtectFileWrapperList allSubFileArray() const;
    void setAllSubFileArray(const QVProtectFileWrapperList &allSubFileArray);
    // The children that are folders, in child order; computed on every call.
    QVProtectFileWrapperList allSubFolderArray() const;

    // Child-list edits made under the tree lock, so no copy-and-set-back
    // loses a concurrent change.
    void appendSubFile(const QVProtectFileWrapperPtr &child);
    // Removes child from the list; false when it was not there.
    bool removeSubFile(const QVProtectFileWrapperPtr &child);
    bool containsSubFile(const QVProtectFileWrapperPtr &child) const;
    // Position of child among the children; -1 when it is not there.
    qsizetype indexOfSubFile(const QVProtectFileWrapperPtr &child) const;
    qsizetype subFileCount() const;
    // Does a child of that kind have this name, as the store compares names?
    // Answered from an index of the children's names, built on first use
    // and kept up as children come, go or are renamed (a rename reaches the
    // index of the folder its parent link points at).
    bool holdsChild(const QString &name, bool isFolder) const;
    // Rewrites parentFolderPath of the whole subtree below this folder from
    // its own path, in one step under the tree lock.
    void rewriteSubtreePaths();

    // Depth number written by the manager's folder walk and read by delete.
    qint64 folderLever() const;
    void setFolderLever(qint64 folderLever);

    // The node's vault path: "/" for the vault root, "" for the root
    // container, else parentFolderPath and fileName joined by joinVaultPath.
    QString filePath() const;
    // Joins a vault folder path and a name: "/" or "" as folder path gives
    // "/" + name; never a doubled "/".
    static QString joinVaultPath(const QString &folderPath, const QString &name);
    // A name the store takes as one item of its folder: it reads '\' as a
    // separator and "name?n" as a part of the file "name".
    static bool isSafeVaultName(const QString &name);
    // Names as the store compares them: ignoring ASCII letter case only.
    static bool sameVaultName(const QString &a, const QString &b);
    // A hash that is equal for names sameVaultName finds equal.
    static size_t vaultNameHash(const QString &name);

    // New nodes, not attached (parent link empty, no children), dated with
    // createDateString: a folder (the folder icon, type folder, size 0) and
    // a file (its type from its name).
    static QVProtectFileWrapperPtr makeFolderNode(const QString &parentFolderPath, const QString &name,
                                                  const QString &createDateString);
    static QVProtectFileWrapperPtr makeFileNode(const QString &parentFolderPath, const QString &name, quint64 size,
                                                const QString &createDateString);

    // Sorts this node's children in place by sortFileArray().
    void sortFilesWithType(qint64 type);
    // Sorts nodes in place: folders, video, music, text, picture, archive,
    // other; inside each group by the sort type: names and date texts with
    // a literal, case-sensitive text comparison, sizes by their byte counts.
    static void sortFileArray(QVProtectFileWrapperList &array, qint64 type);

private:
    struct ChildNames;
    void forgetChildNames() const;

    bool m_isDirectory = false;
    bool m_isRootWrapper = false;
    bool m_isRootContainerWrapper = false;
    QString m_parentFolderPath;
    std::weak_ptr<QVProtectFileWrapper> m_parentWrapper;
    QString m_fileName;
    QString m_iconName;
    qint64 m_fileType = 0;
    quint64 m_fileSize = 0;
    QString m_createDateString;
    QVProtectFileWrapperList m_allSubFileArray;
    qint64 m_folderLever = 0;
    mutable std::unique_ptr<ChildNames> m_childNames;  // null until holdsChild
};
