#include "QVTransferRun.h"

#include "QVProtectFileWrapper.h"
#include "QVTool.h"
#include "QVVaultTree.h"

namespace {

// Conflict test of encode and copy or move: a child of the same kind whose
// name equals the candidate as the store compares names.
bool vaultFolderHolds(const QVVaultNodePtr &folder, const QString &name, bool isFolder)
{
    std::lock_guard tree(QVProtectFileWrapper::treeMutex());
    for (const QVVaultNodePtr &child : folder->allSubFileArray())
        if (child && child->isDirectory() == isFolder && QVProtectFileWrapper::sameVaultName(child->fileName(), name))
            return true;
    return false;
}

} // namespace

bool QVVaultDestinationSteps::targetExists(qint64 index, const QString &name) const
{
    const bool folder = isFolder(index);
    for (const auto &[addedName, addedFolder] : m_added)
        if (addedFolder == folder && QVProtectFileWrapper::sameVaultName(addedName, name))
            return true;
    return vaultFolderHolds(m_destination, name, folder);
}

void QVVaultDestinationSteps::add(const QVVaultNodePtr &folder, const QVVaultNodePtr &node)
{
    if (folder == m_destination)
        m_added.push_back({node->fileName(), node->isDirectory()});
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
