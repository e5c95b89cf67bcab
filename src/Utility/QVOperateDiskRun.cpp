// Copy or move: vault nodes to another vault folder.
#include "QVTransferRun.h"

#include "QVProtectFileWrapper.h"
#include "QVVaultTree.h"

#include <QDebug>

namespace {

using Outcome = QVTransferPipeline::Outcome;
using ChunkEnd = QVTransferPipeline::ChunkEnd;
using ProtectPtr = QVVaultNodePtr;
using ProtectList = QVVaultNodeList;
using ComputerPtr = QVComputerNodePtr;
using ComputerList = QVComputerNodeList;

// Copies or moves vault items one at a time into a vault folder. A move is a copy followed by an
// unlink of the source, file by file. A single file goes straight through copyInside(); a folder
// is first expanded into a list of folders to make and a list of files to copy, which are then
// worked off in that order. Each new node is added to the tree only after its store operation
// succeeded, so a failed step adds none.
class QVOperateDiskRun : public QVVaultDestinationSteps
{
public:
    QVOperateDiskRun(const QVTransferContext &context, ProtectList items, ProtectPtr destination, bool isCopy,
                     QVNodeProgressSlot progress, QVRemoveMovedSlot removeMoved)
        : QVVaultDestinationSteps(context, std::move(destination)), m_items(std::move(items)), m_isCopy(isCopy),
          m_progress(std::move(progress)), m_removeMoved(std::move(removeMoved))
    {
    }

    qint64 count() const override { return m_items.size(); }
    bool isFolder(qint64 index) const override { return m_items.at(index)->isDirectory(); }
    QString fileName(qint64 index) const override { return m_items.at(index)->fileName(); }

    void reportStart(QVTransferPipeline &pipeline, qint64 index) override
    {
        report(pipeline.totalBytes(), pipeline.doneBytes(), m_items.at(index));
    }

    bool goesIntoItself(qint64 index) const override
    {
        const QString destination = m_destination->filePath();
        const QString item = m_items.at(index)->filePath();
        // The slash keeps siblings apart: for item "/a", destination "/a/b" lies inside it but
        // "/ab" does not. The item itself as destination counts as inside too.
        return destination == item || destination.startsWith(item + QLatin1Char('/'));
    }


    Outcome copyFile(QVTransferPipeline &pipeline, qint64 index, const QString &name) override
    {
        const ProtectPtr item = m_items.at(index);
        const QString target = QVProtectFileWrapper::joinVaultPath(m_destination->filePath(), name);
        const QString source = item->filePath();
        const Outcome outcome = copyInside(pipeline, source, target, item->fileSize(), item);
        if (outcome != Outcome::Done)
            return outcome;
        add(m_destination, newVaultFileNode(m_destination, name, item->fileSize()));
        // The source is unlinked only after the copy is complete. If the unlink fails, the source
        // node stays in the tree, as its file does in the store, and the outcome is still Done.
        if (!m_isCopy && storeUnlink(source) == 0)
            removeSource(item->parentWrapper(), item);
        return Outcome::Done;
    }

    Outcome copyFolder(QVTransferPipeline &pipeline, qint64 index, const QString &name) override
    {
        m_folderJobs.clear();
        m_fileJobs.clear();
        const Outcome outcome = copyFolderJobs(pipeline, index, name);
        m_folderJobs.clear();
        m_fileJobs.clear();
        // The folders are left: every file below the source was taken out of
        // the store or the tree already (its removal may still be queued).
        if (outcome == Outcome::Done && !m_isCopy) {
            // Reached only when the whole folder was copied. After a failure or a cancel the
            // callback is not called, so the source folders stay where they are.
            handOver();
            m_removeMoved({m_items.at(index)}, m_movedFiles);
        }
        m_movedFiles.clear();
        return outcome;
    }

private:
    // One folder to make: its store path, the node it will hang under, and the new node itself,
    // added once the store has made the folder.
    struct FolderJob
    {
        QString createPath;
        ProtectPtr destanceWrapper;
        ProtectPtr waitFullWrapper;
    };
    // One file to copy. destanceWrapper is the new folder that receives it, not the copied file,
    // and sourceWrapperParentWrapper is the folder it leaves in a move. The shared pointers keep
    // the nodes alive after they leave the tree.
    struct FileJob
    {
        QString sourcePath;
        QString destancePath;
        ProtectPtr sourceWrapper;
        ProtectPtr destanceWrapper;
        ProtectPtr sourceWrapperParentWrapper;
    };

    // Copies a vault file to another vault path, byteCount bytes.
    Outcome copyInside(QVTransferPipeline &pipeline, const QString &source, const QString &target,
                       quint64 byteCount, const ProtectPtr &reportItem)
    {
        // Opening the destination replaces it: it must never be the source.
        if (QVProtectFileWrapper::sameVaultName(source, target))
            return Outcome::Failed;
        const fs_handle out = storeOpen(target, FS_OPEN_WRITE, byteCount);
        const fs_handle in = storeOpen(source, FS_OPEN_READ, byteCount);
        // Either open can fail alone, so whichever handle was obtained is closed before returning.
        if (out < 0 || in < 0) {
            if (out >= 0)
                storeClose(out);
            if (in >= 0)
                storeClose(in);
            return Outcome::Failed;
        }
        // Progress is reported with reportItem, which inside a folder is the file being copied,
        // not the chosen folder.
        const auto result = pipeline.copyChunks(readFromStore(in), writeToStore(out), ChunkEnd::AtByteCount,
                                                byteCount, [&] {
                                                    report(
                                                        pipeline.totalBytes(), pipeline.doneBytes(), reportItem);
                                                });
        storeClose(in);
        const int closed = storeClose(out);
        // Tested before the close result, so a cancelled copy always has its partial target
        // unlinked and is reported as Cancelled even if closing failed too.
        if (result.outcome == Outcome::Cancelled) {
            storeUnlink(target);
            commitBatch();
            return Outcome::Cancelled;
        }
        // Closing the written handle can still fail, so a copy whose chunks all went through
        // counts as done only when closed is 0.
        if (result.outcome == Outcome::Failed || closed != 0)
            return Outcome::Failed;
        return Outcome::Done;
    }

    // Walks the source tree depth first and only fills the job lists; nothing is written yet. A
    // folder's job is pushed before those of its children, so parents are made first. Copying "A",
    // holding "f" and "B/g", to "/d" under the name "A2" gives the folders "/d/A2" and "/d/A2/B"
    // and the files "/d/A2/f" and "/d/A2/B/g": only the top folder takes the new name.
    void expand(const ProtectPtr &folder, const ProtectPtr &destination, const QString &name)
    {
        if (!folder->isDirectory())
            return;
        const QString parentPath = destination->filePath();
        const QString path = QVProtectFileWrapper::joinVaultPath(parentPath, name);
        const ProtectPtr node = newVaultFolderNode(parentPath, name);
        m_folderJobs.push_back({path, destination, node});
        for (const ProtectPtr &child : folder->allSubFileArray()) {
            if (!child)
                continue;
            if (child->isDirectory())
                expand(child, node, child->fileName());
            else
                m_fileJobs.push_back({child->filePath(), QVProtectFileWrapper::joinVaultPath(path, child->fileName()),
                                      child, node, folder});
        }
    }

    Outcome copyFolderJobs(QVTransferPipeline &pipeline, qint64 index, const QString &name)
    {
        // The full list is taken before the tree changes, because a move removes source nodes as
        // it goes and would otherwise alter the child lists during the walk.
        expand(m_items.at(index), m_destination, name);
        for (const FolderJob &job : m_folderJobs) {
            if (storeMkdir(job.createPath) < 0) {
                qInfo().noquote() << QStringLiteral("创建文件夹失败___%1").arg(job.createPath);
                return Outcome::Failed;
            }
            add(job.destanceWrapper, job.waitFullWrapper);
        }
        for (const FileJob &job : m_fileJobs) {
            // Read once, so the store, the chunk copy and the new node all work with the same
            // size.
            const quint64 size = job.sourceWrapper->fileSize();
            const Outcome outcome = copyInside(pipeline, job.sourcePath, job.destancePath, size, job.sourceWrapper);
            // The first file that does not finish ends the folder. In a move, files unlinked
            // before that point exist only at the destination, while the remaining ones are still
            // at the source.
            if (outcome != Outcome::Done)
                return outcome;
            const ProtectPtr node = newVaultFileNode(job.destanceWrapper, job.sourceWrapper->fileName(), size);
            node->setIconName(QString());
            add(job.destanceWrapper, node);
            if (m_isCopy)
                continue;
            // Recorded before the unlink is tried, so the set also holds files whose unlink fails;
            // these leave the tree below although the store still has them.
            m_movedFiles.insert(job.sourceWrapper.get());
            if (storeUnlink(job.sourcePath) == 0) {
                removeSource(job.sourceWrapperParentWrapper, job.sourceWrapper);
            } else {
                qInfo().noquote() << QStringLiteral("__剪切删除失败___%1").arg(job.sourcePath);
                m_context.vaultTree.removeFromParent(job.sourceWrapper);
            }
        }
        return Outcome::Done;
    }

    // Runs at the start of an item and as chunks are copied, so handOverIfDue() also gets its turn
    // during a long file. The progress slot may be empty.
    void report(quint64 total, quint64 done, const ProtectPtr &item)
    {
        handOverIfDue();
        if (m_progress)
            m_progress(total, done, item);
    }

    ProtectList m_items;
    bool m_isCopy;
    QVNodeProgressSlot m_progress;
    // Used only after a folder has been moved, and has to be set for that case.
    QVRemoveMovedSlot m_removeMoved;
    std::vector<FolderJob> m_folderJobs;
    std::vector<FileJob> m_fileJobs;
    // Source files of the folder being moved, held as bare addresses. Cleared after each folder,
    // so one folder's files are not passed along with the next.
    QSet<const QVProtectFileWrapper *> m_movedFiles;
};

} // namespace

// The run class is local to this unit, so callers get it only as QVTransferSteps. isCopy is fixed
// here for all items of the run.
std::shared_ptr<QVTransferSteps> makeOperateDiskRun(const QVTransferContext &context, QVVaultNodeList items,
                                                    QVVaultNodePtr destination, bool isCopy,
                                                    QVNodeProgressSlot progress, QVRemoveMovedSlot removeMoved)
{
    return std::make_shared<QVOperateDiskRun>(context, std::move(items), std::move(destination), isCopy,
                                              std::move(progress), std::move(removeMoved));
}
