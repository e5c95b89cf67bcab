#include "QVTransferRun.h"

#include "QVProtectFileWrapper.h"
#include "QVTool.h"
#include "QVVaultTree.h"

bool QVVaultDestinationSteps::targetExists(qint64 index, const QString &name) const
{
    const bool folder = isFolder(index);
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
    m_context.vaultTree.insertChild(folder, node);
}

QVVaultNodePtr QVVaultDestinationSteps::newVaultFolderNode(const QString &parentPath, const QString &name)
{
    return QVProtectFileWrapper::makeFolderNode(parentPath, name, QVTool::shareTool().currentDate());
}

QVVaultNodePtr QVVaultDestinationSteps::newVaultFileNode(const QVVaultNodePtr &folder, const QString &name, quint64 size)
{
    return QVProtectFileWrapper::makeFileNode(folder->filePath(), name, size, QVTool::shareTool().currentDate());
}
