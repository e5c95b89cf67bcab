#include "QVVaultTreeService.h"

#include "QVDiskResultObjct.h"
#include "QVProtectFileWrapper.h"
#include "QVSessionState.h"
#include "QVStoreGate.h"
#include "QVTool.h"
#include "QVVaultTree.h"
#include "fs.h"

#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <QDebug>

#include <algorithm>
#include <vector>

using TreeLock = std::lock_guard<std::recursive_mutex>;
using NodePtr = std::shared_ptr<QVProtectFileWrapper>;
using NodeList = QList<NodePtr>;

namespace {

struct ListedEntry {
    bool isFolder = false;
    quint64 size = 0;
    qint64 mtime = 0;
    QString name;
};

// The name as UTF-8, or "" when its bytes are not valid UTF-8.
QString nameFromStore(const char *bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString name = decoder(QByteArrayView(bytes));
    if (decoder.hasError())
        return QStringLiteral("");
    return name;
}

// A node for one listing entry, placed under parent at parentPath; null for
// a file of 0 bytes, which is never shown, and for a name that cannot be
// read: a node named "" would have its folder's path, so deleting or
// renaming it would act on the folder holding it.
NodePtr nodeFromEntry(const ListedEntry &entry, const NodePtr &parent, const QString &parentPath)
{
    if (!entry.isFolder && entry.size == 0)
        return nullptr;
    if (entry.name.isEmpty())
        return nullptr;
    const QString date = QVTool::changeTimeStringWith(entry.mtime);
    NodePtr node = entry.isFolder ? QVProtectFileWrapper::makeFolderNode(parentPath, entry.name, date)
                                  : QVProtectFileWrapper::makeFileNode(parentPath, entry.name, entry.size, date);
    node->setParentWrapper(parent);
    return node;
}

// The text after the last ".", or "" when there is none.
QString extensionOf(const QString &name)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot + 1);
}

// A tree call's success: the new node, or the new tree, as its value.
void answerSuccess(const QVVaultTreeService::QVTreeComplateBlock &completion, const NodePtr &value)
{
    QVDiskResultObjct result(0, QStringLiteral(""), QStringLiteral(""));
    result.setSuccessValue(value);
    if (completion)
        completion(result);
}

} // namespace

QVVaultTreeService::QVVaultTreeService(QVStoreGate &store, QVVaultTree &tree, const QVSessionState &session)
    : m_store(store), m_tree(tree), m_session(session)
{
}

// Lists one vault folder; false when the store gives no listing.
static bool listVaultFolder(QVStoreGate &store, const QString &path, std::vector<ListedEntry> &entries)
{
    const auto lock = store.hold();
    fs_dirlist *list = fs_opendir(path.toUtf8().constData());
    if (!list)
        return false;
    while (const fs_dirent *entry = fs_readdir(list)) {
        ListedEntry listed;
        listed.isFolder = entry->type == FS_DT_DIR;
        listed.size = entry->size;
        listed.mtime = static_cast<qint64>(entry->mtime);
        listed.name = nameFromStore(entry->name);
        entries.push_back(std::move(listed));
    }
    fs_closedir(list);
    return true;
}

void QVVaultTreeService::acquireProtectFileWithComplate(const QVTreeComplateBlock &completion)
{
    if (!m_session.mountSucess()) {
        if (completion)
            completion(QVDiskResultObjct(-1, QVErrorEare::TreeLoad, QStringLiteral("1")));
        return;
    }
    if (!m_session.isLogin()) {
        if (completion)
            completion(QVDiskResultObjct(-1, QVErrorEare::TreeLoad, QStringLiteral("2")));
        return;
    }

    auto container = QVProtectFileWrapper::create();
    container->setIsRootContainerWrapper(true);
    container->setIsDirectory(true);
    container->setFileName(QStringLiteral(""));
    container->setParentFolderPath(QStringLiteral(""));
    container->setFileType(QVFileTypeFolder);

    auto root = QVProtectFileWrapper::create();
    root->setIsRootWrapper(true);
    root->setIsDirectory(true);
    root->setFileName(QStringLiteral(""));
    root->setParentFolderPath(QStringLiteral(""));
    root->setParentWrapper(container);
    root->setFileType(QVFileTypeFolder);
    root->setIconName(QStringLiteral("main44"));
    root->setCreateDateString(QStringLiteral("--"));
    container->appendSubFile(root);

    // The vault root is filled like any folder; its path is "/". The new tree
    // is this call's own until the owner takes it.
    fillFolder(root, false);
    m_tree.resetTree(container);

    answerSuccess(completion, container);
}

void QVVaultTreeService::fullFileToFolderFile(const NodePtr &folder)
{
    fillFolder(folder, true);
}

void QVVaultTreeService::fillFolder(const NodePtr &folder, bool throughOwner)
{
    if (!folder)
        return;
    // Depth-first with an explicit stack, so a deep vault cannot exhaust the
    // thread's stack. Children keep the store's listing order.
    std::vector<NodePtr> pending{folder};
    while (!pending.empty()) {
        NodePtr current = std::move(pending.back());
        pending.pop_back();
        const QString path = current->filePath();

        std::vector<ListedEntry> entries;
        if (!listVaultFolder(m_store, path, entries))
            continue; // a folder that cannot be listed stays empty

        NodeList children;
        for (const ListedEntry &entry : entries) {
            if (NodePtr node = nodeFromEntry(entry, current, path))
                children.append(node);
        }
        if (throughOwner) {
            m_tree.insertChildren(current, children);
        } else {
            TreeLock lock(QVProtectFileWrapper::treeMutex());
            for (const NodePtr &child : children)
                current->appendSubFile(child);
        }
        for (auto it = children.crbegin(); it != children.crend(); ++it) {
            if ((*it)->fileType() == QVFileTypeFolder)
                pending.push_back(*it);
        }
    }
}

void QVVaultTreeService::createDirInFolderPath(const QString &folderPath, const QString &dirName,
                                              const QVTreeComplateBlock &completion)
{
    auto fail = [&](const QString &area, const QString &code) {
        if (completion)
            completion(QVDiskResultObjct(-1, area, code));
    };
    if (!m_session.mountSucess())
        return fail(QVErrorEare::NewFolder, QStringLiteral("1"));
    if (!m_session.isLogin())
        return fail(QVErrorEare::NewFolder, QStringLiteral("2"));
    if (dirName.isEmpty())
        return fail(QVErrorEare::NewFolder, QStringLiteral("3"));
    if (!QVTool::checkFileName(dirName))
        return fail(QVErrorEare::NewFolder, QStringLiteral("4"));

    const QString path = QVProtectFileWrapper::joinVaultPath(folderPath, dirName);
    const int made = m_store.mkdir(path);
    if (made != 0)
        return fail(QVErrorEare::NewFolderStore, QStringLiteral("fs_mkdir--%1").arg(made));

    const NodePtr node = QVProtectFileWrapper::makeFolderNode(folderPath, dirName, QVTool::shareTool().currentDate());

    answerSuccess(completion, node);
}

quint64 QVVaultTreeService::allSelectedProtectFileSize(const NodeList &wrappers)
{
    quint64 total = 0;
    for (const NodePtr &wrapper : wrappers)
        total += protectWrapperSize(wrapper);
    return total;
}

quint64 QVVaultTreeService::protectWrapperSize(const NodePtr &wrapper)
{
    return protectWrapperSizeAndFileNum(wrapper).size;
}

QVVaultTreeService::QVSizeAndFileNum QVVaultTreeService::protectWrapperSizeAndFileNum(const NodePtr &wrapper)
{
    QVSizeAndFileNum totals;
    if (!wrapper)
        return totals;
    TreeLock lock(QVProtectFileWrapper::treeMutex());
    if (!wrapper->isDirectory()) {
        totals.size = wrapper->fileSize();
        totals.number = 1;
        return totals;
    }
    NodeList folders;
    NodeList files;
    seperateProtectFolderWrapperLocked(wrapper, folders, files, nullptr);
    for (const NodePtr &file : files) {
        totals.size += file->fileSize();
        ++totals.number;
    }
    return totals;
}

void QVVaultTreeService::seperateProtectFolderWrapper(const NodePtr &wrapper, NodeList &folderArr, NodeList &fileArr)
{
    TreeLock lock(QVProtectFileWrapper::treeMutex());
    seperateProtectFolderWrapperLocked(wrapper, folderArr, fileArr, nullptr);
}

void QVVaultTreeService::seperateProtectFolderWrapperLocked(const NodePtr &wrapper, NodeList &folderArr,
                                                           NodeList &fileArr, QList<qint64> *levels)
{
    if (!wrapper || !wrapper->isDirectory())
        return;

    // Pre-order walk with an explicit stack: a folder, then its children in
    // order, a child folder's whole subtree before the next child.
    struct Frame {
        NodeList children;
        qsizetype next = 0;
        qint64 level = 0;
    };
    std::vector<Frame> stack;
    auto enter = [&](const NodePtr &folder, qint64 parentLevel) {
        const qint64 level = parentLevel + 1;
        folder->setFolderLever(level);
        folderArr.append(folder);
        if (levels)
            levels->append(level);
        stack.push_back(Frame{folder->allSubFileArray(), 0, level});
    };

    const NodePtr parent = wrapper->parentWrapper();
    enter(wrapper, parent ? parent->folderLever() : 0);
    while (!stack.empty()) {
        Frame &frame = stack.back();
        if (frame.next >= frame.children.size()) {
            stack.pop_back();
            continue;
        }
        NodePtr child = frame.children.at(frame.next++);
        if (!child)
            continue;
        if (child->isDirectory())
            enter(child, frame.level); // invalidates frame
        else
            fileArr.append(child);
    }
}

void QVVaultTreeService::removeProtectedFiles(const NodeList &wrappers, const QVTreeComplateBlock &completion)
{
    // Its batch holds folder indexes across several store calls, as a
    // transfer's does: not under a backup, a restore or a format.
    const QVSessionActivity::Scope work(m_session.activity(), QVSessionActivity::Work::Transfer);
    if (!work) {
        if (completion)
            completion(QVDiskResultObjct(-1, QVErrorEare::Delete, QStringLiteral("11")));
        return;
    }
    removeNodes(wrappers, completion, {}, true);
}

void QVVaultTreeService::removeProtectedNodes(const NodeList &wrappers, const QVTreeComplateBlock &completion,
                                             const QSet<const QVProtectFileWrapper *> &gone)
{
    removeNodes(wrappers, completion, gone, false);
}

void QVVaultTreeService::removeNodes(const NodeList &wrappers, const QVTreeComplateBlock &completion,
                                     const QSet<const QVProtectFileWrapper *> &gone, bool ownBatch)
{
    NodeList folders;
    NodeList files;
    QList<qint64> levels;
    {
        TreeLock lock(QVProtectFileWrapper::treeMutex());
        for (const NodePtr &wrapper : wrappers) {
            if (!wrapper)
                continue;
            if (wrapper->isDirectory()) {
                if (NodePtr parent = wrapper->parentWrapper())
                    parent->setFolderLever(0);
                seperateProtectFolderWrapperLocked(wrapper, folders, files, &levels);
            } else {
                files.append(wrapper);
            }
        }
    }

    // A node selected twice (a folder and an item inside it, as search
    // results allow) is removed once: a second removal would fail. A folder
    // reached by two walks keeps its deepest level, so it still goes before
    // the folders around it.
    auto unique = [](const NodeList &nodes, const QList<qint64> *nodeLevels, QList<qint64> *keptLevels) {
        NodeList kept;
        QHash<QVProtectFileWrapper *, qsizetype> seen;
        for (qsizetype i = 0; i < nodes.size(); ++i) {
            auto at = seen.constFind(nodes[i].get());
            if (at != seen.constEnd()) {
                if (keptLevels)
                    (*keptLevels)[*at] = std::max((*keptLevels)[*at], nodeLevels->at(i));
                continue;
            }
            seen.insert(nodes[i].get(), kept.size());
            kept.append(nodes[i]);
            if (keptLevels)
                keptLevels->append(nodeLevels->at(i));
        }
        return kept;
    };
    files = unique(files, nullptr, nullptr);
    files.removeIf([&](const NodePtr &file) { return gone.contains(file.get()); });
    QList<qint64> folderLevels;
    folders = unique(folders, &levels, &folderLevels);

    // Without a batch (begin refused) each removal commits on its own.
    const bool batched = ownBatch && (files.size() + folders.size() > 1)
        && m_store.run([] { return fs_batch_begin(); }) == 0;
    // Taken out of the store, in the order removed; they leave the tree once
    // the batch is committed.
    NodeList removedNodes;
    bool failed = false;
    for (const NodePtr &file : files) {
        const QString path = file->filePath();
        const int removed = m_store.unlink(path);
        if (removed != 0) {
            qInfo().noquote() << QStringLiteral("removeFileFailed_%1_%2").arg(removed).arg(path);
            failed = true;
            continue;
        }
        removedNodes.append(file);
    }

    if (!failed) {
        // Deepest folders first, so each is empty of shown files when it goes.
        std::vector<std::pair<qint64, NodePtr>> ordered;
        for (qsizetype i = 0; i < folders.size(); ++i)
            ordered.emplace_back(folderLevels.at(i), folders.at(i));
        std::stable_sort(ordered.begin(), ordered.end(),
                         [](const auto &a, const auto &b) { return a.first > b.first; });
        for (const auto &[level, folder] : ordered) {
            Q_UNUSED(level);
            const QString path = folder->filePath();
            const int removed = m_store.rmdir(path);
            if (removed != 0) {
                qInfo().noquote() << QStringLiteral("removeFailed__%1").arg(path);
                failed = true;
                break;
            }
            removedNodes.append(folder);
        }
    }

    if (batched && m_store.run([] { return fs_batch_end(); }) != 0) {
        // The commit that failed left the vault as the last one did (the
        // batch may have committed part of its work by itself before).
        failed = true;
        removedNodes.removeIf(
            [this](const NodePtr &node) { return m_store.holds(node->filePath(), node->isDirectory()); });
    }
    for (const NodePtr &node : removedNodes)
        m_tree.removeFromParent(node);

    if (completion) {
        if (failed)
            completion(QVDiskResultObjct(-1, QVErrorEare::Delete, QStringLiteral("1")));
        else
            completion(QVDiskResultObjct(0, QStringLiteral(""), QStringLiteral("")));
    }
}

QString QVVaultTreeService::renameProtectWrapper(const NodePtr &wrapper, const QString &newName)
{
    QVTool &tool = QVTool::shareTool();
    if (!QVTool::checkFileName(newName))
        return tool.acquireLocallizedStringFromKey(QStringLiteral("String_98"));
    if (!wrapper)
        return tool.acquireLocallizedStringFromKey(QStringLiteral("String_97"));

    QString name = newName;
    if (!wrapper->isDirectory()) {
        const QString oldExtension = extensionOf(wrapper->fileName());
        if (extensionOf(newName).isEmpty() && !oldExtension.isEmpty())
            name = QStringLiteral("%1.%2").arg(newName, oldExtension);
    }

    const QString oldPath = wrapper->filePath();
    const QString newPath = QVProtectFileWrapper::joinVaultPath(wrapper->parentFolderPath(), name);
    const int renamed = m_store.rename(oldPath, newPath);
    if (renamed != 0) {
        qInfo().noquote() << QStringLiteral("oldPath__%1").arg(oldPath);
        qInfo().noquote() << QStringLiteral("newPath__%1").arg(newPath);
        return tool.acquireLocallizedStringFromKey(QStringLiteral("String_97"));
    }

    // The new name and the subtree's paths change in one step.
    m_tree.renameNode(wrapper, name);
    return QString();
}

void QVVaultTreeService::wrapperChangeSubFilePath(const NodePtr &folder)
{
    if (folder)
        folder->rewriteSubtreePaths();
}

NodeList QVVaultTreeService::searchFileWithKeyString(const QString &keyString, const NodePtr &wrapper)
{
    NodeList result;
    NodeList folders;
    NodeList files;
    TreeLock lock(QVProtectFileWrapper::treeMutex());
    seperateProtectFolderWrapperLocked(wrapper, folders, files, nullptr);
    // An empty text is contained in no name, so it finds nothing; the vault
    // root and the root container, whose names are empty, never match.
    if (keyString.isEmpty())
        return result;
    for (const NodePtr &folder : folders) {
        if (folder->fileName().contains(keyString, Qt::CaseSensitive))
            result.append(folder);
    }
    for (const NodePtr &file : files) {
        if (file->fileName().contains(keyString, Qt::CaseSensitive))
            result.append(file);
    }
    return result;
}
