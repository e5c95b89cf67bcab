/*
 * Reads a computer file or folder into a node and keeps its three child lists under the node's
 * mutex. The accessors of a single list go through buildChildrenLocked(), which reads the disk
 * once through readEntries() and spreads the entries over the lists; m_childrenBuilt records that
 * this was done. Because std::mutex is not recursive, code holding the lock uses the fields
 * directly and calls no locking accessor of its own node. sortFile() orders the lists through
 * sortFileArray(), which asks each child for its name and kind.
 */
#include "QVFileWrapper.h"

#include "QVTool.h"

#include <QDir>

#include <algorithm>
#include <array>
#include <vector>

using Lock = std::lock_guard<std::mutex>;

namespace {

QString stripTrailingSlashes(QString path)
{
    // The size test keeps the root: "/a/b//" becomes "/a/b", while "/" stays "/".
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

QString parentOf(const QString &path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    // A bare name has no parent and gives an empty string. "/a/b" gives "/a", and "/a" gives "/"
    // rather than the empty text left of its slash.
    if (slash < 0)
        return QString();
    if (slash == 0)
        return QStringLiteral("/");
    return path.left(slash);
}

QString lastComponent(const QString &path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? path : path.mid(slash + 1);
}

// Lists cross threads as unshared copies: a shared one would be detached
// later, outside the lock, while the node edits the original.
QVFileWrapperList deepCopy(const QVFileWrapperList &list)
{
    // Only the list is new: it holds the same shared nodes. Filling it from iterators avoids the
    // implicit sharing that a plain QList copy would start.
    return QVFileWrapperList(list.cbegin(), list.cend());
}

bool isHidden(const QString &name)
{
    return name.startsWith(QLatin1Char('.'));
}

} // namespace

QVFileAttributes QVFileAttributes::fromFileInfo(const QFileInfo &info)
{
    QVFileAttributes attributes;
    // exists() follows links, so a dangling link gets the default attributes, with exists false
    // and size 0.
    if (info.filePath().isEmpty() || !info.exists())
        return attributes;
    attributes.exists = true;
    attributes.fileSize = static_cast<quint64>(std::max<qint64>(0, info.size()));
    attributes.fileModificationDate = info.lastModified();
    attributes.fileCreationDate = info.birthTime();
    if (!attributes.fileCreationDate.isValid())
        attributes.fileCreationDate = attributes.fileModificationDate;
    return attributes;
}

QVFileWrapper::QVFileWrapper() = default;

QVFileWrapper::QVFileWrapper(const QUrl &url)
{
    QString path = stripTrailingSlashes(url.isLocalFile() ? url.toLocalFile() : url.path());
    QFileInfo info(path);
    // The path is tried as given first, so a file whose real name contains "%20" is found before
    // that text would be decoded to a space.
    if (path.isEmpty() || !info.exists()) {
        // The second read is used whatever it gives.
        path = stripTrailingSlashes(QUrl::fromPercentEncoding(path.toUtf8()));
        info = QFileInfo(path);
    }

    if (!path.isEmpty() && info.exists()) {
        m_systemFileWrapper = info;
        m_isDirectory = info.isDir();
        m_fileAttributes = QVFileAttributes::fromFileInfo(info);
        m_fileName = info.fileName();
    }
    // An item that was not found still gets a name from the url, without the extra decoding. The
    // root's name stays empty, but its parent is "/", so filePath() gives "/" again.
    if (m_fileName.isEmpty())
        m_fileName = lastComponent(stripTrailingSlashes(url.path()));
    m_parentFolderPath = parentOf(path);
}

bool QVFileWrapper::isDirectory() const
{
    Lock lock(m_mutex);
    return m_isDirectory;
}

void QVFileWrapper::setIsDirectory(bool isDirectory)
{
    Lock lock(m_mutex);
    m_isDirectory = isDirectory;
}

quint64 QVFileWrapper::folderSize() const
{
    Lock lock(m_mutex);
    return m_folderSize;
}

void QVFileWrapper::setFolderSize(quint64 folderSize)
{
    Lock lock(m_mutex);
    m_folderSize = folderSize;
}

QString QVFileWrapper::fileName() const
{
    Lock lock(m_mutex);
    return m_fileName;
}

void QVFileWrapper::setFileName(const QString &fileName)
{
    Lock lock(m_mutex);
    m_fileName = fileName;
}

QString QVFileWrapper::parentFolderPath() const
{
    Lock lock(m_mutex);
    return m_parentFolderPath;
}

void QVFileWrapper::setParentFolderPath(const QString &parentFolderPath)
{
    Lock lock(m_mutex);
    m_parentFolderPath = parentFolderPath;
}

bool QVFileWrapper::isSafeComputerName(const QString &name)
{
    // A slash or ".." would let the joined path leave its folder, "." would name the folder
    // itself, and a NUL would cut the path short in system calls.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

QString QVFileWrapper::joinComputerPath(const QString &folderPath, const QString &name)
{
    if (folderPath.endsWith(QLatin1Char('/')))
        return folderPath + name;
    return folderPath + QLatin1Char('/') + name;
}

QString QVFileWrapper::filePath() const
{
    Lock lock(m_mutex);
    return joinComputerPath(m_parentFolderPath, m_fileName);
}

QIcon QVFileWrapper::fileIcon() const
{
    Lock lock(m_mutex);
    return m_fileIcon;
}

void QVFileWrapper::setFileIcon(const QIcon &fileIcon)
{
    Lock lock(m_mutex);
    m_fileIcon = fileIcon;
}

QVFileWrapperList QVFileWrapper::readEntries(const QString &folderPath)
{
    // Direct entries only: deeper levels are read when they are opened.
    QVFileWrapperList children;
    const QDir dir(folderPath);
    const QFileInfoList entries = dir.entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo &entry : entries) {
        // The new node is not yet reachable from another thread, so its fields are set without
        // taking its mutex.
        auto child = std::make_shared<QVFileWrapper>();
        // A link is not a folder of this one (a link to a folder above
        // would make every walk endless).
        child->m_isDirectory = entry.isDir() && !entry.isSymLink();
        child->m_fileName = entry.fileName();
        child->m_parentFolderPath = folderPath;
        child->m_fileAttributes = QVFileAttributes::fromFileInfo(entry);
        child->m_systemFileWrapper = entry;
        children.append(child);
    }
    return children;
}

void QVFileWrapper::buildChildrenLocked() const
{
    if (m_childrenBuilt)
        return;
    // Set before the read and kept whatever the read finds, so an empty or unreadable folder is
    // not read again at each access.
    m_childrenBuilt = true;
    m_allSubFileArray.clear();
    m_allWithoutHiddenFileSubFileArray.clear();
    m_allSubFolderFileArray.clear();
    // A folder node without file info stays empty. With name and parent unset too, the joined path
    // would be "/" and the root would be listed.
    if (!m_isDirectory || m_systemFileWrapper.filePath().isEmpty())
        return;

    for (const QVFileWrapperPtr &child : readEntries(joinComputerPath(m_parentFolderPath, m_fileName))) {
        m_allSubFileArray.append(child);
        // A folder named ".cache" therefore stands in the full list only, not among the folders.
        if (!isHidden(child->m_fileName)) {
            m_allWithoutHiddenFileSubFileArray.append(child);
            if (child->m_isDirectory)
                m_allSubFolderFileArray.append(child);
        }
    }
}

QVFileWrapperList QVFileWrapper::allSubFileArray() const
{
    Lock lock(m_mutex);
    buildChildrenLocked();
    return deepCopy(m_allSubFileArray);
}

void QVFileWrapper::setAllSubFileArray(const QVFileWrapperList &list)
{
    Lock lock(m_mutex);
    // Building first fills the other two lists and sets the flag; otherwise the next access would
    // build and clear the list set here.
    buildChildrenLocked();
    m_allSubFileArray = deepCopy(list);
}

QVFileWrapperList QVFileWrapper::allWithoutHiddenFileSubFileArray() const
{
    Lock lock(m_mutex);
    buildChildrenLocked();
    return deepCopy(m_allWithoutHiddenFileSubFileArray);
}

void QVFileWrapper::setAllWithoutHiddenFileSubFileArray(const QVFileWrapperList &list)
{
    Lock lock(m_mutex);
    buildChildrenLocked();
    m_allWithoutHiddenFileSubFileArray = deepCopy(list);
}

QVFileWrapperList QVFileWrapper::allSubFolderFileArray() const
{
    Lock lock(m_mutex);
    buildChildrenLocked();
    return deepCopy(m_allSubFolderFileArray);
}

void QVFileWrapper::setAllSubFolderFileArray(const QVFileWrapperList &list)
{
    Lock lock(m_mutex);
    buildChildrenLocked();
    m_allSubFolderFileArray = deepCopy(list);
}

void QVFileWrapper::appendSubFile(const QVFileWrapperPtr &child, bool evenIfHidden)
{
    if (!child)
        return;
    // Asked before this node locks, so the two mutexes are not held together.
    const QString name = child->fileName();
    const bool folder = child->isDirectory();
    Lock lock(m_mutex);
    buildChildrenLocked();
    m_allSubFileArray.append(child);
    // evenIfHidden also lets a folder with a dot name into the folder list, which a build from
    // disk would not do.
    if (evenIfHidden || !isHidden(name)) {
        m_allWithoutHiddenFileSubFileArray.append(child);
        if (folder)
            m_allSubFolderFileArray.append(child);
    }
}

void QVFileWrapper::setSubFileLists(const QVFileWrapperList &all, const QVFileWrapperList &withoutHidden,
                                    const QVFileWrapperList &folders)
{
    Lock lock(m_mutex);
    // Marks the lists as built without a disk read, so the next access returns what is set here.
    // Lists never built before are not read first, since all three are replaced.
    m_childrenBuilt = true;
    m_allSubFileArray = deepCopy(all);
    m_allWithoutHiddenFileSubFileArray = deepCopy(withoutHidden);
    m_allSubFolderFileArray = deepCopy(folders);
}

bool QVFileWrapper::hasSubFileLists() const
{
    Lock lock(m_mutex);
    return m_childrenBuilt;
}

void QVFileWrapper::appendToAllSubFiles(const QVFileWrapperPtr &child)
{
    if (!child)
        return;
    Lock lock(m_mutex);
    buildChildrenLocked();
    m_allSubFileArray.append(child);
}

QVFileWrapper::QVSubFileCounts QVFileWrapper::subFileCounts() const
{
    Lock lock(m_mutex);
    buildChildrenLocked();
    return {m_allSubFileArray.size(), m_allWithoutHiddenFileSubFileArray.size(), m_allSubFolderFileArray.size()};
}

bool QVFileWrapper::isHiddenName(const QString &name)
{
    return isHidden(name);
}

QVFileAttributes QVFileWrapper::fileAttributes() const
{
    Lock lock(m_mutex);
    return m_fileAttributes;
}

void QVFileWrapper::setFileAttributes(const QVFileAttributes &fileAttributes)
{
    Lock lock(m_mutex);
    m_fileAttributes = fileAttributes;
}

QFileInfo QVFileWrapper::systemFileWrapper() const
{
    Lock lock(m_mutex);
    return m_systemFileWrapper;
}

void QVFileWrapper::setSystemFileWrapper(const QFileInfo &systemFileWrapper)
{
    Lock lock(m_mutex);
    m_systemFileWrapper = systemFileWrapper;
}

void QVFileWrapper::sortFile()
{
    // Sorting reads the children's fields under their own mutexes; a parent
    // may lock a child, a child never locks its parent.
    Lock lock(m_mutex);
    buildChildrenLocked();
    // This node must not be in its own lists: asking it for its name would lock m_mutex a second
    // time in the same thread.
    sortFileArray(m_allSubFileArray);
    sortFileArray(m_allSubFolderFileArray);
    sortFileArray(m_allWithoutHiddenFileSubFileArray);
}

// Spreads the nodes over the kind groups, sorts each group by name, then refills the array group
// by group in enum order. A folder "z" thus comes before a file "a". The array itself is not
// locked here; the caller has to guard it, as sortFile() does.
void QVFileWrapper::sortFileArray(QVFileWrapperList &array)
{
    // Display order of the kind groups.
    enum Group { Folders, Video, Music, Text, Picture, Archive, Other, GroupCount };
    // The name is copied out once, so comparisons take no lock and a rename in another thread
    // cannot change the order in the middle of a sort.
    struct Keyed {
        QString name;
        QVFileWrapperPtr node;
    };
    std::array<std::vector<Keyed>, GroupCount> groups;
    QVTool &tool = QVTool::shareTool();
    for (const auto &node : array) {
        // A null entry is kept rather than dropped; its empty name puts it at the front of Other.
        if (!node) {
            groups[Other].push_back({QString(), node});
            continue;
        }
        QString name = node->fileName();
        Group group = Other;
        if (node->isDirectory()) {
            group = Folders;
        } else {
            // The type numbers run in a different order from the groups, so each is mapped by
            // hand; a number not listed goes to Other.
            switch (tool.changeFileTypeWithName(name)) {
            case 1: group = Music; break;
            case 2: group = Picture; break;
            case 3: group = Archive; break;
            case 4: group = Text; break;
            case 5: group = Video; break;
            default: group = Other; break;
            }
        }
        groups[group].push_back({std::move(name), node});
    }
    array.clear();
    for (auto &group : groups) {
        // Names compare by UTF-16 code unit, so "B" comes before "a". Equal names keep the order
        // they had.
        std::stable_sort(group.begin(), group.end(), [](const Keyed &a, const Keyed &b) {
            return QString::compare(a.name, b.name, Qt::CaseSensitive) < 0;
        });
        for (auto &keyed : group)
            array.append(std::move(keyed.node));
    }
}
