// Decode: vault nodes to a folder on the computer, each file written under a
// temporary name until it is whole (QVPartialFile).
#include "QVTransferRun.h"

#include "QVComputerTree.h"
#include "QVFileWrapper.h"
#include "QVPartialFile.h"
#include "QVProtectFileWrapper.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

namespace {

using Outcome = QVTransferPipeline::Outcome;
using ChunkEnd = QVTransferPipeline::ChunkEnd;
using ProtectPtr = QVVaultNodePtr;
using ProtectList = QVVaultNodeList;
using ComputerPtr = QVComputerNodePtr;
using ComputerList = QVComputerNodeList;

// A computer node for a file just written; its icon and attributes come
// from the file itself.
ComputerPtr newComputerFileNode(const QString &parentPath, const QString &name)
{
    ComputerPtr node = QVFileWrapper::create();
    node->setParentFolderPath(parentPath);
    node->setFileName(name);
    node->setIsDirectory(false);
    const QFileInfo info(QVFileWrapper::joinComputerPath(parentPath, name));
    node->setSystemFileWrapper(info);
    node->setFileAttributes(QVFileAttributes::fromFileInfo(info));
    return node;
}

class QVDecodeRun : public QVTransferSteps
{
public:
    // An empty progress slot: the run reports nothing (the clipboard
    // export's runs, beside the transfer runner's).
    QVDecodeRun(const QVTransferContext &context, ProtectList items, ComputerPtr destination,
                QVNamedProgressSlot progress)
        : QVTransferSteps(context), m_items(std::move(items)), m_destination(std::move(destination)),
          m_progress(std::move(progress))
    {
        // Read the destination's children now, before the run adds to the
        // folder: a first read later would list the new items twice.
        m_destination->allSubFileArray();
    }

    qint64 count() const override { return m_items.size(); }
    bool isFolder(qint64 index) const override { return m_items.at(index)->isDirectory(); }
    QString fileName(qint64 index) const override { return m_items.at(index)->fileName(); }

    void reportStart(QVTransferPipeline &pipeline, qint64 index) override
    {
        progress(pipeline.totalBytes(), pipeline.doneBytes(), fileName(index));
    }

    // Any item, file or folder, at the path on the computer.
    bool targetExists(qint64, const QString &name) const override
    {
        if (!QVFileWrapper::isSafeComputerName(name))
            return false;  // the copy refuses it
        return QFileInfo::exists(QVFileWrapper::joinComputerPath(m_destination->filePath(), name));
    }

    Outcome copyFile(QVTransferPipeline &pipeline, qint64 index, const QString &name) override
    {
        const ProtectPtr item = m_items.at(index);
        const QString destinationFolder = m_destination->filePath();
        if (!QVFileWrapper::isSafeComputerName(name)) {
            qInfo().noquote() << QStringLiteral("refused vault name _%1").arg(name);
            return Outcome::Failed;
        }
        const QString target = QVFileWrapper::joinComputerPath(destinationFolder, name);
        const quint64 size = item->fileSize();
        const fs_handle handle = storeOpen(item->filePath(), FS_OPEN_READ, size);
        if (handle < 0)
            return Outcome::Failed;
        const QString itemName = item->fileName();
        const Outcome outcome = copyOut(pipeline, handle, target, size, QString(), [&] {
            progress(pipeline.totalBytes(), pipeline.doneBytes(), itemName);
        });
        if (outcome != Outcome::Done)
            return outcome;

        // Decoded items join the visible lists even when their name is hidden.
        queueInsert(m_destination, newComputerFileNode(destinationFolder, name), QVComputerPlacement::EvenIfHidden);
        return Outcome::Done;
    }

    Outcome copyFolder(QVTransferPipeline &pipeline, qint64 index, const QString &name) override
    {
        m_folderJobs.clear();
        m_fileJobs.clear();
        const Outcome outcome = copyFolderJobs(pipeline, index, name);
        m_folderJobs.clear();
        m_fileJobs.clear();
        return outcome;
    }

private:
    struct FolderJob
    {
        QString createPath;
        ComputerPtr destanceWrapper;
        ComputerPtr waitFullWrapper;
    };
    struct FileJob
    {
        QString sourcePath;
        QString destancePath;
        ProtectPtr sourceWrapper;
        ComputerPtr destanceWrapper;
    };

    // Reads the open vault file, closing it, into the computer file target,
    // written under a temporary name that becomes target only when exactly
    // the node's size came out and the store reported no damage; otherwise
    // nothing is left under target. failedName names the file in a failure
    // inside a folder item.
    Outcome copyOut(QVTransferPipeline &pipeline, fs_handle handle, const QString &target, quint64 size,
                    const QString &failedName, const std::function<void()> &report)
    {
        QVPartialFile out(target);
        if (!out.open()) {
            storeClose(handle);
            return out.diskFull() ? failWith("String_180", failedName) : Outcome::Failed;
        }
        const auto result = pipeline.copyChunks(
            readFromStore(handle), [&out](const char *bytes, qint64 length) { return out.write(bytes, length); },
            ChunkEnd::AtEndOfSource, 0, report);
        storeClose(handle);
        if (result.outcome == Outcome::Cancelled)
            return Outcome::Cancelled;  // out removes its file
        if (result.outcome == Outcome::Done && result.bytes == size && out.commit())
            return Outcome::Done;
        return out.diskFull() ? failWith("String_180", failedName) : Outcome::Failed;
    }

    // Folder jobs (the folder first, every folder before its contents) and
    // file jobs for a vault folder written as `name` into `destination`.
    bool expand(const ProtectPtr &folder, const ComputerPtr &destination, const QString &name)
    {
        if (!folder->isDirectory())
            return true;
        if (!QVFileWrapper::isSafeComputerName(name)) {
            qInfo().noquote() << QStringLiteral("refused vault name _%1").arg(name);
            return false;
        }
        const QString parentPath = destination->filePath();
        const QString path = QVFileWrapper::joinComputerPath(parentPath, name);
        const ComputerPtr node = QVFileWrapper::create();
        node->setParentFolderPath(parentPath);
        node->setFileName(name);
        node->setIsDirectory(true);
        node->setAllSubFileArray({});
        node->setAllWithoutHiddenFileSubFileArray({});
        node->setAllSubFolderFileArray({});
        m_folderJobs.push_back({path, destination, node});
        for (const ProtectPtr &child : folder->allSubFileArray()) {
            if (!child)
                continue;
            const QString childName = child->fileName();
            if (child->isDirectory()) {
                if (!expand(child, node, childName))
                    return false;
            } else {
                if (!QVFileWrapper::isSafeComputerName(childName)) {
                    qInfo().noquote() << QStringLiteral("refused vault name _%1").arg(childName);
                    return false;
                }
                m_fileJobs.push_back(
                    {child->filePath(), QVFileWrapper::joinComputerPath(path, childName), child, node});
            }
        }
        return true;
    }

    Outcome copyFolderJobs(QVTransferPipeline &pipeline, qint64 index, const QString &name)
    {
        if (!expand(m_items.at(index), m_destination, name))
            return Outcome::Failed;
        for (const FolderJob &job : m_folderJobs) {
            if (!QDir().mkpath(job.createPath))
                return Outcome::Failed;
            const QFileInfo info(job.createPath);
            job.waitFullWrapper->setSystemFileWrapper(info);
            job.waitFullWrapper->setFileAttributes(QVFileAttributes::fromFileInfo(info));
            queueInsert(job.destanceWrapper, job.waitFullWrapper, QVComputerPlacement::EvenIfHidden);
        }
        for (const FileJob &job : m_fileJobs) {
            const quint64 size = job.sourceWrapper->fileSize();
            const fs_handle handle = storeOpen(job.sourcePath, FS_OPEN_READ, size);
            if (handle < 0) {
                qInfo().noquote() << QStringLiteral("文件打开失败 _%1").arg(job.sourcePath);
                return Outcome::Failed;
            }
            const QString sourceName = job.sourceWrapper->fileName();
            const Outcome outcome = copyOut(pipeline, handle, job.destancePath, size, sourceName, [&] {
                progress(pipeline.totalBytes(), pipeline.doneBytes(), sourceName);
            });
            if (outcome != Outcome::Done)
                return outcome;
            // A file inside a folder joins the full child list only.
            queueInsert(job.destanceWrapper, newComputerFileNode(job.destanceWrapper->filePath(), sourceName),
                        QVComputerPlacement::AllOnly);
        }
        return Outcome::Done;
    }

    void progress(quint64 total, quint64 done, const QString &name)
    {
        handOverIfDue();
        if (m_progress)
            m_progress(total, done, name);
    }

    ProtectList m_items;
    ComputerPtr m_destination;
    QVNamedProgressSlot m_progress;
    std::vector<FolderJob> m_folderJobs;
    std::vector<FileJob> m_fileJobs;
};

} // namespace

std::shared_ptr<QVTransferSteps> makeDecodeRun(const QVTransferContext &context, QVVaultNodeList items,
                                               QVComputerNodePtr destination, QVNamedProgressSlot progress)
{
    return std::make_shared<QVDecodeRun>(context, std::move(items), std::move(destination), std::move(progress));
}
