/*
 * Gathers the tree edits of a running transfer into groups and, when the destination is a vault
 * folder, keeps the tree in step with what the store has committed. queueInsert collects nodes for
 * one folder and handOver passes them on as a single insertChildren call; only one of the two
 * groups, vault or computer, holds nodes at a time. The vault side also notes its edits in
 * m_uncommitted, which afterCommit drops after a good commit and checks against the store after a
 * failed one.
 */
#include "QVTransferRun.h"

#include "QVClock.h"
#include "QVFileWrapper.h"
#include "QVProtectFileWrapper.h"
#include "QVTool.h"
#include "QVVaultTree.h"

void QVTransferSteps::queueInsert(const QVVaultNodePtr &folder, const QVVaultNodePtr &node)
{
    // A group has one folder and one kind, so a node that does not fit first sends off what is
    // waiting. That also keeps the edits in the order they were queued.
    if (!m_computerNodes.isEmpty() || (!m_vaultNodes.isEmpty() && m_vaultFolder != folder))
        handOver();
    if (m_vaultNodes.isEmpty())
        m_groupStart = QVClock::now();
    m_vaultFolder = folder;
    m_vaultNodes.append(node);
    handOverIfDue();
}

void QVTransferSteps::queueInsert(const QVComputerNodePtr &folder, const QVComputerNodePtr &node,
                                  QVComputerPlacement placement)
{
    // The placement belongs to the group too, since insertChildren takes one for the whole list.
    if (!m_vaultNodes.isEmpty()
        || (!m_computerNodes.isEmpty() && (m_computerFolder != folder || m_placement != placement)))
        handOver();
    if (m_computerNodes.isEmpty())
        m_groupStart = QVClock::now();
    m_computerFolder = folder;
    m_placement = placement;
    m_computerNodes.append(node);
    handOverIfDue();
}

void QVTransferSteps::handOver()
{
    if (!m_vaultNodes.isEmpty())
        m_context.vaultTree.insertChildren(m_vaultFolder, m_vaultNodes);
    if (!m_computerNodes.isEmpty())
        m_context.computerTree.insertChildren(m_computerFolder, m_computerNodes, m_placement);
    m_vaultFolder.reset();
    m_vaultNodes.clear();
    m_computerFolder.reset();
    m_computerNodes.clear();
}

void QVTransferSteps::handOverIfDue()
{
    const qsizetype pending = m_vaultNodes.size() + m_computerNodes.size();
    // No timer runs here: 3 nodes begun at 5.0 s go with the first call made at about 5.1 s or
    // later.
    if (pending >= 256 || (pending > 0 && QVClock::now() - m_groupStart >= 0.1))
        handOver();
}

bool QVVaultDestinationSteps::targetExists(qint64 index, const QString &name) const
{
    const bool folder = isFolder(index);
    // The hash only narrows the search, so the names are still compared. This needs names that
    // sameVaultName holds equal to hash alike.
    const auto [first, end] = m_added.equal_range(QVProtectFileWrapper::vaultNameHash(name));
    for (auto at = first; at != end; ++at)
        if (at->second.second == folder && QVProtectFileWrapper::sameVaultName(at->second.first, name))
            return true;
    return m_destination->holdsChild(name, folder);
}

void QVVaultDestinationSteps::add(const QVVaultNodePtr &folder, const QVVaultNodePtr &node)
{
    if (folder == m_destination) {
        const QString name = node->fileName();
        m_added.emplace(QVProtectFileWrapper::vaultNameHash(name), std::pair(name, node->isDirectory()));
    }
    m_uncommitted.push_back({folder, node, true});
    queueInsert(folder, node);
}

void QVVaultDestinationSteps::removeSource(const QVVaultNodePtr &folder, const QVVaultNodePtr &node)
{
    // Queued additions go first, so the tree gets them before this removal.
    handOver();
    m_uncommitted.push_back({folder, node, false});
    m_context.vaultTree.removeChild(folder, node);
}

void QVVaultDestinationSteps::afterCommit(bool committed)
{
    std::vector<TreeEdit> edits;
    // The swap empties the list whatever the outcome, so the next batch starts with its own edits.
    edits.swap(m_uncommitted);
    if (committed)
        return;
    for (const TreeEdit &edit : edits) {
        if (!edit.folder)
            continue;
        // Added and stored, or removed and not stored, already agrees with the tree and needs no
        // edit.
        const bool stored = m_context.store.holds(edit.node->filePath(), edit.node->isDirectory());
        if (edit.added && !stored) {
            m_context.vaultTree.removeChild(edit.folder, edit.node);
            if (edit.folder != m_destination)
                continue;
            // Gone from the destination, so no longer a conflict either.
            const QString name = edit.node->fileName();
            auto [at, end] = m_added.equal_range(QVProtectFileWrapper::vaultNameHash(name));
            for (; at != end; ++at)
                if (at->second.first == name && at->second.second == edit.node->isDirectory()) {
                    // The erase invalidates the iterator, so the loop has to end here; one node
                    // accounts for one entry.
                    m_added.erase(at);
                    break;
                }
        } else if (!edit.added && stored) {
            m_context.vaultTree.insertChild(edit.folder, edit.node);
        }
    }
}

QVVaultNodePtr QVVaultDestinationSteps::newVaultFolderNode(const QString &parentPath, const QString &name)
{
    return QVProtectFileWrapper::makeFolderNode(parentPath, name, QVTool::shareTool().currentDate());
}

QVVaultNodePtr QVVaultDestinationSteps::newVaultFileNode(const QVVaultNodePtr &folder, const QString &name, quint64 size)
{
    return QVProtectFileWrapper::makeFileNode(folder->filePath(), name, size, QVTool::shareTool().currentDate());
}
