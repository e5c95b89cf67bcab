/*
 * Implements the nodes of the vault tree: field access, child lists, lookup of a child by name,
 * path building and the grouped sort. The accessors lock one shared recursive mutex, so a method
 * may call another while it already holds it. holdsChild builds a name index from the child list
 * on first use; appending and removing keep it in step, while replacing the list or renaming a
 * child drops it. A path is built from the stored parent path, not by following parent links, so
 * after a folder changes its name or place rewriteSubtreePaths has to run to bring the nodes below
 * it up to date.
 */
#include "QVProtectFileWrapper.h"

#include "QVTool.h"

#include <QDebug>
#include <QLoggingCategory>

#include <algorithm>
#include <array>
#include <unordered_map>
#include <vector>

using Lock = std::lock_guard<std::recursive_mutex>;

// Node lifetime lines; filter with "quorvault.tree.info=false".
Q_LOGGING_CATEGORY(lcTreeNodes, "quorvault.tree")

std::recursive_mutex &QVProtectFileWrapper::treeMutex()
{
    // Recursive because locked methods call others that lock again: sortFileArray calls fileName()
    // on each node, and filePath() calls parentFolderPath(). A plain mutex would deadlock there.
    static std::recursive_mutex mutex;
    return mutex;
}

// The children by vaultNameHash of their names; raw pointers, as the child
// list holds the nodes.
struct QVProtectFileWrapper::ChildNames
{
    // A multimap, since several children can share a hash: a file and a folder of the same name,
    // names differing in ASCII case, or a plain collision.
    std::unordered_multimap<size_t, const QVProtectFileWrapper *> byName;

    void add(const QVProtectFileWrapper *child) { byName.emplace(vaultNameHash(child->m_fileName), child); }
    // Finds the entry by the hash of the child's present name, so the name must still be the one
    // it was added under. setFileName keeps to this by dropping the parent's index.
    void remove(const QVProtectFileWrapper *child)
    {
        auto [at, end] = byName.equal_range(vaultNameHash(child->m_fileName));
        for (; at != end; ++at)
            if (at->second == child) {
                // Erases one entry and leaves, as the iterator is no longer valid. A node listed
                // twice has two entries and keeps the other one, matching removeOne on the child
                // list.
                byName.erase(at);
                return;
            }
    }
};

// Constructor and destructor are defined here, after ChildNames, because the unique_ptr to it
// needs the complete type to delete it.
QVProtectFileWrapper::QVProtectFileWrapper() = default;

QVProtectFileWrapper::~QVProtectFileWrapper()
{
    qCInfo(lcTreeNodes, "QVProtectFileWrapper dealloc");
}

bool QVProtectFileWrapper::isDirectory() const
{
    Lock lock(treeMutex());
    return m_isDirectory;
}

void QVProtectFileWrapper::setIsDirectory(bool isDirectory)
{
    Lock lock(treeMutex());
    m_isDirectory = isDirectory;
}

bool QVProtectFileWrapper::isRootWrapper() const
{
    Lock lock(treeMutex());
    return m_isRootWrapper;
}

void QVProtectFileWrapper::setIsRootWrapper(bool isRootWrapper)
{
    Lock lock(treeMutex());
    m_isRootWrapper = isRootWrapper;
}

bool QVProtectFileWrapper::isRootContainerWrapper() const
{
    Lock lock(treeMutex());
    return m_isRootContainerWrapper;
}

void QVProtectFileWrapper::setIsRootContainerWrapper(bool isRootContainerWrapper)
{
    Lock lock(treeMutex());
    m_isRootContainerWrapper = isRootContainerWrapper;
}

// A path that was never set comes back as an empty string that is not null.
QString QVProtectFileWrapper::parentFolderPath() const
{
    Lock lock(treeMutex());
    return m_parentFolderPath.isNull() ? QStringLiteral("") : m_parentFolderPath;
}

void QVProtectFileWrapper::setParentFolderPath(const QString &parentFolderPath)
{
    Lock lock(treeMutex());
    m_parentFolderPath = parentFolderPath;
}

// Null also when the parent has been destroyed, since the weak link does not keep it alive.
QVProtectFileWrapperPtr QVProtectFileWrapper::parentWrapper() const
{
    Lock lock(treeMutex());
    return m_parentWrapper.lock();
}

// Sets the link only. The parent's child list is a separate step through appendSubFile or
// removeSubFile.
void QVProtectFileWrapper::setParentWrapper(const QVProtectFileWrapperPtr &parentWrapper)
{
    Lock lock(treeMutex());
    m_parentWrapper = parentWrapper;
}

QString QVProtectFileWrapper::fileName() const
{
    Lock lock(treeMutex());
    return m_fileName.isNull() ? QStringLiteral("") : m_fileName;
}

void QVProtectFileWrapper::setFileName(const QString &fileName)
{
    Lock lock(treeMutex());
    // The parent's index files this node under the hash of its old name and would miss the new
    // one, so it is dropped and the next holdsChild rebuilds it.
    if (const QVProtectFileWrapperPtr parent = m_parentWrapper.lock())
        parent->forgetChildNames();
    m_fileName = fileName;
}

// Takes no lock itself: the caller must hold the tree mutex. It can be const because the index is
// a mutable cache of the child list.
void QVProtectFileWrapper::forgetChildNames() const
{
    m_childNames.reset();
}

QString QVProtectFileWrapper::iconName() const
{
    Lock lock(treeMutex());
    // The type decides first, so a stored icon name shows only for the folder type (0) and for
    // codes outside the list.
    switch (m_fileType) {
    case QVFileTypeMusic: return QStringLiteral("main45");
    case QVFileTypePicture: return QStringLiteral("main46");
    case QVFileTypeArchive: return QStringLiteral("main50");
    case QVFileTypeText: return QStringLiteral("main47");
    case QVFileTypeVideo: return QStringLiteral("main49");
    case QVFileTypeOther: return QStringLiteral("main48");
    default: return m_iconName;
    }
}

void QVProtectFileWrapper::setIconName(const QString &iconName)
{
    Lock lock(treeMutex());
    m_iconName = iconName;
}

qint64 QVProtectFileWrapper::fileType() const
{
    Lock lock(treeMutex());
    return m_fileType;
}

void QVProtectFileWrapper::setFileType(qint64 fileType)
{
    Lock lock(treeMutex());
    m_fileType = fileType;
}

quint64 QVProtectFileWrapper::fileSize() const
{
    Lock lock(treeMutex());
    return m_fileSize;
}

void QVProtectFileWrapper::setFileSize(quint64 fileSize)
{
    Lock lock(treeMutex());
    m_fileSize = fileSize;
}

QString QVProtectFileWrapper::createDateString() const
{
    Lock lock(treeMutex());
    return m_createDateString;
}

void QVProtectFileWrapper::setCreateDateString(const QString &createDateString)
{
    Lock lock(treeMutex());
    m_createDateString = createDateString;
}

// Only the list is copied. Its pointers lead to the same nodes as the tree, so changing a node
// through them changes the tree.
QVProtectFileWrapperList QVProtectFileWrapper::allSubFileArray() const
{
    Lock lock(treeMutex());
    // A deep copy: an implicitly shared list would be detached later,
    // outside the lock, while another thread edits the original.
    QVProtectFileWrapperList copy(m_allSubFileArray.cbegin(), m_allSubFileArray.cend());
    return copy;
}

void QVProtectFileWrapper::setAllSubFileArray(const QVProtectFileWrapperList &allSubFileArray)
{
    Lock lock(treeMutex());
    // The index holds raw pointers, and replacing the list may destroy the nodes they point to.
    forgetChildNames();
    // Copied element by element so that the member shares no storage with the caller's list.
    // Parent links of old and new children stay as they are.
    m_allSubFileArray = QVProtectFileWrapperList(allSubFileArray.cbegin(), allSubFileArray.cend());
}

QVProtectFileWrapperList QVProtectFileWrapper::allSubFolderArray() const
{
    Lock lock(treeMutex());
    QVProtectFileWrapperList folders;
    for (const auto &child : m_allSubFileArray) {
        if (child && child->m_isDirectory)
            folders.append(child);
    }
    return folders;
}

// Leaves the child's parent link and parent path untouched. A null child is stored in the list but
// never enters the index, and no index is built here when there is none yet.
void QVProtectFileWrapper::appendSubFile(const QVProtectFileWrapperPtr &child)
{
    Lock lock(treeMutex());
    m_allSubFileArray.append(child);
    if (m_childNames && child)
        m_childNames->add(child.get());
}

bool QVProtectFileWrapper::removeSubFile(const QVProtectFileWrapperPtr &child)
{
    Lock lock(treeMutex());
    if (!m_allSubFileArray.removeOne(child))
        return false;
    if (m_childNames && child)
        m_childNames->remove(child.get());
    return true;
}

// The first call walks all children to build the index; later ones look only at names with the
// same hash. Asked for the file "A.TXT", it finds a file "a.txt" but not a folder of that name.
bool QVProtectFileWrapper::holdsChild(const QString &name, bool isFolder) const
{
    Lock lock(treeMutex());
    if (!m_childNames) {
        m_childNames = std::make_unique<ChildNames>();
        m_childNames->byName.reserve(size_t(m_allSubFileArray.size()));
        for (const QVProtectFileWrapperPtr &child : m_allSubFileArray)
            if (child)
                m_childNames->add(child.get());
    }
    auto [at, end] = m_childNames->byName.equal_range(vaultNameHash(name));
    // An equal hash does not prove an equal name, so kind and full name are still compared.
    for (; at != end; ++at)
        if (at->second->m_isDirectory == isFolder && sameVaultName(at->second->m_fileName, name))
            return true;
    return false;
}

// Compares pointers, not names: another node with the same name and path is not a match.
bool QVProtectFileWrapper::containsSubFile(const QVProtectFileWrapperPtr &child) const
{
    Lock lock(treeMutex());
    return m_allSubFileArray.contains(child);
}

qsizetype QVProtectFileWrapper::indexOfSubFile(const QVProtectFileWrapperPtr &child) const
{
    Lock lock(treeMutex());
    return m_allSubFileArray.indexOf(child);
}

qsizetype QVProtectFileWrapper::subFileCount() const
{
    Lock lock(treeMutex());
    return m_allSubFileArray.size();
}

// Needs this folder's own name and parent path to be final, and the node to be owned by a
// shared_ptr, as shared_from_this throws otherwise. With the folder at "/a/b", its child folder c
// gets "/a/b", and the children of c then get "/a/b/c".
void QVProtectFileWrapper::rewriteSubtreePaths()
{
    if (!isDirectory())
        return;
    Lock lock(treeMutex());
    // A stack of its own instead of recursion, so a deep tree does not use up the call stack.
    std::vector<QVProtectFileWrapperPtr> pending{shared_from_this()};
    while (!pending.empty()) {
        QVProtectFileWrapperPtr current = std::move(pending.back());
        pending.pop_back();
        const QString path = current->filePath();
        for (const QVProtectFileWrapperPtr &child : current->m_allSubFileArray) {
            if (!child)
                continue;
            // Must come before the child is pushed and popped, since its filePath() is then built
            // from this value.
            child->m_parentFolderPath = path;
            if (child->m_isDirectory)
                pending.push_back(child);
        }
    }
}

qint64 QVProtectFileWrapper::folderLever() const
{
    Lock lock(treeMutex());
    return m_folderLever;
}

void QVProtectFileWrapper::setFolderLever(qint64 folderLever)
{
    Lock lock(treeMutex());
    m_folderLever = folderLever;
}

QString QVProtectFileWrapper::filePath() const
{
    Lock lock(treeMutex());
    // The flags win over the stored name and parent path, and the container flag over the root
    // flag.
    if (m_isRootContainerWrapper)
        return QStringLiteral("");
    if (m_isRootWrapper)
        return QStringLiteral("/");
    return joinVaultPath(parentFolderPath(), fileName());
}

// "" or "/" with "a" gives "/a"; "/a" with "b" gives "/a/b".
QString QVProtectFileWrapper::joinVaultPath(const QString &folderPath, const QString &name)
{
    if (folderPath.isEmpty() || folderPath == QLatin1String("/"))
        return QLatin1Char('/') + name;
    return folderPath + QLatin1Char('/') + name;
}

bool QVProtectFileWrapper::isSafeVaultName(const QString &name)
{
    // The dot tests cover the whole name only, so "a..b" passes while ".." does not.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
           && !name.contains(QLatin1Char('?')) && !name.contains(QChar(0));
}

bool QVProtectFileWrapper::sameVaultName(const QString &a, const QString &b)
{
    // Equal sizes also let the loop index b by the length of a.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a.at(i).unicode(), y = b.at(i).unicode();
        // 'A' is 65 and 'a' is 97, hence 32. Letters outside ASCII are left alone, so 'É' and 'é'
        // differ.
        if (x >= u'A' && x <= u'Z')
            x = char16_t(x + 32);
        if (y >= u'A' && y <= u'Z')
            y = char16_t(y + 32);
        if (x != y)
            return false;
    }
    return true;
}

// The folding here and in sameVaultName must change together, or holdsChild would look under the
// wrong hash and miss a child.
size_t QVProtectFileWrapper::vaultNameHash(const QString &name)
{
    // FNV-1a over the UTF-16 units, ASCII letters folded as sameVaultName does.
    size_t hash = 14695981039346656037ull;
    for (const QChar c : name) {
        char16_t unit = c.unicode();
        if (unit >= u'A' && unit <= u'Z')
            unit = char16_t(unit + 32);
        hash = (hash ^ unit) * 1099511628211ull;
    }
    return hash;
}

QVProtectFileWrapperPtr QVProtectFileWrapper::makeFolderNode(const QString &parentFolderPath, const QString &name,
                                                             const QString &createDateString)
{
    // The fields are written without the lock because no other thread can reach the node before it
    // is returned.
    QVProtectFileWrapperPtr node = create();
    node->m_parentFolderPath = parentFolderPath;
    node->m_fileName = name;
    node->m_isDirectory = true;
    node->m_fileType = QVFileTypeFolder;
    node->m_createDateString = createDateString;
    node->m_iconName = QStringLiteral("NSFolder");
    return node;
}

// The directory flag stays false and no icon name is stored, as iconName() derives it from the
// type: "song.mp3" gets type 1 and so "main45".
QVProtectFileWrapperPtr QVProtectFileWrapper::makeFileNode(const QString &parentFolderPath, const QString &name,
                                                           quint64 size, const QString &createDateString)
{
    QVProtectFileWrapperPtr node = create();
    node->m_parentFolderPath = parentFolderPath;
    node->m_fileName = name;
    node->m_fileType = QVTool::shareTool().changeFileTypeWithName(name);
    node->m_createDateString = createDateString;
    node->m_fileSize = size;
    return node;
}

// The name index stays valid, since sorting moves the pointers without adding or removing
// children.
void QVProtectFileWrapper::sortFilesWithType(qint64 type)
{
    Lock lock(treeMutex());
    sortFileArray(m_allSubFileArray, type);
}

namespace {

// Display order of the kind groups.
enum Group { Folders, Video, Music, Text, Picture, Archive, Other, GroupCount };

// The directory flag outranks the type code, so a flagged node is grouped with the folders
// whatever its type says.
Group groupOf(const QVProtectFileWrapper &node)
{
    if (node.isDirectory())
        return Folders;
    switch (node.fileType()) {
    case QVFileTypeFolder: return Folders;
    case QVFileTypeMusic: return Music;
    case QVFileTypePicture: return Picture;
    case QVFileTypeArchive: return Archive;
    case QVFileTypeText: return Text;
    case QVFileTypeVideo: return Video;
    default: return Other;
    }
}

} // namespace

void QVProtectFileWrapper::sortFileArray(QVProtectFileWrapperList &array, qint64 type)
{
    // Held throughout because the array may be a node's own child list, and so that no name, date
    // or size changes between taking the keys and sorting.
    Lock lock(treeMutex());

    // The key of each node, taken once: its name or date text, compared
    // literally, or its byte count, compared as a number.
    struct Keyed {
        QString key;
        quint64 size = 0;
        QVProtectFileWrapperPtr node;
    };
    // A type outside the list falls through to size here and to descending order below.
    const bool bySize = type != QVSortNameAscending && type != QVSortNameDescending
        && type != QVSortDateAscending && type != QVSortDateDescending;
    std::array<std::vector<Keyed>, GroupCount> groups;
    for (const auto &node : array) {
        // A null entry is kept, with an empty key and size 0, in the last group.
        if (!node) {
            groups[Other].push_back({QString(), 0, node});
            continue;
        }
        QString key;
        if (type == QVSortNameAscending || type == QVSortNameDescending)
            key = node->fileName();
        else if (!bySize)
            key = node->createDateString();
        groups[groupOf(*node)].push_back({std::move(key), bySize ? node->fileSize() : 0, node});
    }

    const bool ascending = type == QVSortNameAscending || type == QVSortDateAscending
        || type == QVSortSizeAscending;
    // The groups hold a shared_ptr to each node by now, so clearing destroys none.
    array.clear();
    for (auto &group : groups) {
        // Stable, so nodes with equal keys keep their earlier order in both directions. Sizes are
        // compared rather than subtracted, as an unsigned difference would wrap. Sizes 5 and 9
        // give c = -1, which puts 5 first when ascending and 9 first when descending.
        std::stable_sort(group.begin(), group.end(), [ascending, bySize](const Keyed &a, const Keyed &b) {
            const int c = bySize ? (a.size < b.size ? -1 : a.size > b.size ? 1 : 0)
                                 : QString::compare(a.key, b.key, Qt::CaseSensitive);
            return ascending ? c < 0 : c > 0;
        });
        for (auto &keyed : group)
            array.append(std::move(keyed.node));
    }
}
