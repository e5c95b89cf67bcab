#pragma once
// A file or folder on the computer (the computer node): an item chosen for
// encoding, a folder of the computer area, a dropped item, a decode
// destination, a backup folder. A node does not follow the disk by itself:
// the computer area reads its shown folders again and brings their lists to
// the disk through the tree owner (QVComputerTree::refreshChildren).
//
// Ownership: nodes are held by std::shared_ptr; a node owns its children,
// and the three child lists share the same child nodes.
//
// Threads: each node guards its own fields with its own mutex; every
// accessor takes it, and lists are handed out as copies. The children are
// read from disk once, on the first access of any of the three lists, so a
// worker may build and sort them while the main thread reads them. Lock
// order: a node may lock a child while holding its own mutex, never the
// other way round.
#include <QDateTime>
#include <QFileInfo>
#include <QIcon>
#include <QList>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <memory>
#include <mutex>

class QVFileWrapper;
using QVFileWrapperPtr = std::shared_ptr<QVFileWrapper>;
using QVFileWrapperList = QList<QVFileWrapperPtr>;

// The attributes of an item as read with its node.
struct QVFileAttributes {
    bool exists = false;           // false when nothing could be read
    quint64 fileSize = 0;          // bytes (the folder entry's own size for a folder)
    QDateTime fileCreationDate;    // birth time; the modification time where the file system keeps none
    QDateTime fileModificationDate;

    static QVFileAttributes fromFileInfo(const QFileInfo &info);
};

class QVFileWrapper : public std::enable_shared_from_this<QVFileWrapper>
{
public:
    // An empty node (fields set one by one by the caller).
    QVFileWrapper();
    // Reads the item at url; when that fails, retries once with the url's
    // path percent-decoded (a dropped item's path can still carry escapes).
    explicit QVFileWrapper(const QUrl &url);
    QVFileWrapper(const QVFileWrapper &) = delete;
    QVFileWrapper &operator=(const QVFileWrapper &) = delete;

    static QVFileWrapperPtr create() { return std::make_shared<QVFileWrapper>(); }
    static QVFileWrapperPtr initWithURL(const QUrl &url) { return std::make_shared<QVFileWrapper>(url); }

    bool isDirectory() const;
    void setIsDirectory(bool isDirectory);

    // Bytes of a backup folder; set only by the backup listing.
    quint64 folderSize() const;
    void setFolderSize(quint64 folderSize);

    QString fileName() const;
    void setFileName(const QString &fileName);

    // Full path of the folder holding the item.
    QString parentFolderPath() const;
    void setParentFolderPath(const QString &parentFolderPath);

    // The item's full path: parentFolderPath and fileName joined by joinComputerPath.
    QString filePath() const;
    // Joins a computer folder path and a name with "/", never a doubled one.
    static QString joinComputerPath(const QString &folderPath, const QString &name);
    // A name that is one plain component of a computer path: a damaged or
    // hostile vault name must not make a copy write outside its folder.
    static bool isSafeComputerName(const QString &name);

    // The icon kept for the item: null until set (the browsers' decoration
    // role looks it up, QVNodeIcon, and keeps it here).
    QIcon fileIcon() const;
    void setFileIcon(const QIcon &fileIcon);

    // All children, hidden ones too. Built with the other two lists on the
    // first access of any of them.
    QVFileWrapperList allSubFileArray() const;
    void setAllSubFileArray(const QVFileWrapperList &list);
    // Children whose name does not begin with ".".
    QVFileWrapperList allWithoutHiddenFileSubFileArray() const;
    void setAllWithoutHiddenFileSubFileArray(const QVFileWrapperList &list);
    // Children that are folders and whose name does not begin with ".".
    QVFileWrapperList allSubFolderFileArray() const;
    void setAllSubFolderFileArray(const QVFileWrapperList &list);
    // Appends a child to the lists it belongs in, building them first
    // (used when a folder is made inside a shown folder); evenIfHidden puts
    // a hidden name in the visible lists too, as decoded items are.
    void appendSubFile(const QVFileWrapperPtr &child, bool evenIfHidden = false);
    // Appends a child to the full list only, building the lists first.
    void appendToAllSubFiles(const QVFileWrapperPtr &child);
    // Sets the three lists in one step (lists a refresh worked out).
    void setSubFileLists(const QVFileWrapperList &all, const QVFileWrapperList &withoutHidden,
                         const QVFileWrapperList &folders);
    // Whether the lists were read or set yet (the first access reads them).
    bool hasSubFileLists() const;
    // New nodes for the entries of the folder at folderPath as they are on
    // disk now, in no defined order (any thread; touches no node).
    static QVFileWrapperList readEntries(const QString &folderPath);
    // Sizes of the three lists (all, without hidden, folders), built first.
    struct QVSubFileCounts {
        qsizetype all = 0;
        qsizetype withoutHidden = 0;
        qsizetype folders = 0;
    };
    QVSubFileCounts subFileCounts() const;
    // A name beginning with ".".
    static bool isHiddenName(const QString &name);

    QVFileAttributes fileAttributes() const;
    void setFileAttributes(const QVFileAttributes &fileAttributes);

    // The item as read from disk; an empty QFileInfo when there is none.
    QFileInfo systemFileWrapper() const;
    void setSystemFileWrapper(const QFileInfo &systemFileWrapper);

    // Sorts the three lists in place (all, folders, without hidden).
    void sortFile();
    // Sorts nodes in place: folders, video, music, text, picture, archive,
    // other; each group by name, literal and case-sensitive.
    static void sortFileArray(QVFileWrapperList &array);

private:
    // Builds the three lists when they were never built or set; m_mutex held.
    void buildChildrenLocked() const;

    mutable std::mutex m_mutex;
    bool m_isDirectory = false;
    quint64 m_folderSize = 0;
    QString m_fileName;
    QString m_parentFolderPath;
    QIcon m_fileIcon;
    mutable bool m_childrenBuilt = false;
    mutable QVFileWrapperList m_allSubFileArray;
    mutable QVFileWrapperList m_allWithoutHiddenFileSubFileArray;
    mutable QVFileWrapperList m_allSubFolderFileArray;
    QVFileAttributes m_fileAttributes;
    QFileInfo m_systemFileWrapper;
};
