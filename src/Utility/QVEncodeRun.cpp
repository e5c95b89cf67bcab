// Encode: computer nodes to a vault folder.
#include "QVTransferRun.h"

#include "QVFileWrapper.h"
#include "QVProtectFileWrapper.h"

#include <QDebug>
#include <QFileInfo>

namespace {

using Outcome = QVTransferPipeline::Outcome;
using ChunkEnd = QVTransferPipeline::ChunkEnd;
using ProtectPtr = QVVaultNodePtr;
using ProtectList = QVVaultNodeList;
using ComputerPtr = QVComputerNodePtr;
using ComputerList = QVComputerNodeList;

qint64 computerFileSize(const QString &path)
{
    return std::max<qint64>(0, QFileInfo(path).size());
}

class QVEncodeRun : public QVVaultDestinationSteps
{
public:
    QVEncodeRun(const QVTransferContext &context, ComputerList items, ProtectPtr destination,
                QVNamedProgressSlot progress)
        : QVVaultDestinationSteps(context, std::move(destination)), m_items(std::move(items)),
          m_progress(std::move(progress))
    {
    }

    qint64 count() const override { return m_items.size(); }
    bool isFolder(qint64 index) const override { return m_items.at(index)->isDirectory(); }
    QString fileName(qint64 index) const override { return m_items.at(index)->fileName(); }

    void reportStart(QVTransferPipeline &pipeline, qint64 index) override
    {
        m_progress(pipeline.totalBytes(), pipeline.doneBytes(), fileName(index));
    }


    Outcome copyFile(QVTransferPipeline &pipeline, qint64 index, const QString &name) override
    {
        const ComputerPtr item = m_items.at(index);
        const QString target = QVProtectFileWrapper::joinVaultPath(m_destination->filePath(), name);
        const QString itemName = item->fileName();
        ProtectPtr node;
        const Outcome outcome = encodeOne(pipeline, item->filePath(), target, name, m_destination,
                                          QStringLiteral("创建文件失败___%1"), itemName, node);
        if (outcome == Outcome::Done)
            add(m_destination, node);
        return outcome;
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
        ProtectPtr destanceWrapper;
        ProtectPtr waitFullWrapper;
    };
    struct FileJob
    {
        QString sourcePath;
        QString destancePath;
        ComputerPtr sourceWrapper;
        ProtectPtr destanceWrapper;
    };

    // Copies one computer file into the vault file `target`, named `name` in
    // `folder`; the node for it comes back in `node`.
    Outcome encodeOne(QVTransferPipeline &pipeline, const QString &source, const QString &target,
                      const QString &name, const ProtectPtr &folder, const QString &openFailedLine,
                      const QString &reportName, ProtectPtr &node)
    {
        if (!QVProtectFileWrapper::isSafeVaultName(name)) {
            qInfo().noquote() << openFailedLine.arg(target);
            return Outcome::Failed;
        }
        QFile in(source);
        if (!in.open(QIODevice::ReadOnly))
            return Outcome::Failed;
        const quint64 size = quint64(computerFileSize(source));
        const fs_handle handle = storeOpen(target, FS_OPEN_WRITE, size);
        if (handle < 0) {
            qInfo().noquote() << openFailedLine.arg(target);
            return Outcome::Failed;
        }
        const auto result = pipeline.copyChunks(readFromFile(in), writeToStore(handle), ChunkEnd::AtEndOfSource, 0,
                                                [&] {
                                                    m_progress(pipeline.totalBytes(),
                                                                                   pipeline.doneBytes(), reportName);
                                                });
        if (result.outcome == Outcome::Cancelled) {
            storeClose(handle);
            storeUnlink(target);
            commitBatch();
            return Outcome::Cancelled;
        }
        // The last compressed bytes are written at close: a drive that is
        // full by then fails the file like any other write.
        const int closed = storeClose(handle);
        if (result.outcome == Outcome::Failed || closed != 0)
            return Outcome::Failed;
        node = newVaultFileNode(folder, name, size);
        return Outcome::Done;
    }

    // Folder and file jobs of a computer folder, hidden items left out.
    void expand(const ComputerPtr &folder, const ProtectPtr &destination, const QString &name)
    {
        if (!folder->isDirectory())
            return;
        const QString parentPath = destination->filePath();
        const QString path = QVProtectFileWrapper::joinVaultPath(parentPath, name);
        const ProtectPtr node = newVaultFolderNode(parentPath, name);
        m_folderJobs.push_back({path, destination, node});
        for (const ComputerPtr &child : folder->allWithoutHiddenFileSubFileArray()) {
            if (!child)
                continue;
            const QString childName = child->fileName();
            if (child->isDirectory())
                expand(child, node, childName);
            else
                m_fileJobs.push_back({child->filePath(), QVProtectFileWrapper::joinVaultPath(path, childName),
                                      child, node});
        }
    }

    Outcome copyFolderJobs(QVTransferPipeline &pipeline, qint64 index, const QString &name)
    {
        if (!QVProtectFileWrapper::isSafeVaultName(name)) {
            qInfo().noquote() << QStringLiteral("创建文件夹失败___%1").arg(QVProtectFileWrapper::joinVaultPath(m_destination->filePath(), name));
            return Outcome::Failed;
        }
        expand(m_items.at(index), m_destination, name);
        for (const FolderJob &job : m_folderJobs) {
            const QString folderName = job.waitFullWrapper->fileName();
            if (!QVProtectFileWrapper::isSafeVaultName(folderName) || storeMkdir(job.createPath) < 0) {
                qInfo().noquote() << QStringLiteral("创建文件夹失败___%1").arg(job.createPath);
                return Outcome::Failed;
            }
            add(job.destanceWrapper, job.waitFullWrapper);
        }
        for (const FileJob &job : m_fileJobs) {
            const QString sourceName = job.sourceWrapper->fileName();
            ProtectPtr node;
            const Outcome outcome = encodeOne(pipeline, job.sourcePath, job.destancePath, sourceName,
                                              job.destanceWrapper, QStringLiteral("__创建文件失败————%1"),
                                              sourceName, node);
            if (outcome != Outcome::Done)
                return outcome;
            add(job.destanceWrapper, node);
        }
        return Outcome::Done;
    }

    ComputerList m_items;
    QVNamedProgressSlot m_progress;
    std::vector<FolderJob> m_folderJobs;
    std::vector<FileJob> m_fileJobs;
};

} // namespace

std::shared_ptr<QVTransferSteps> makeEncodeRun(const QVTransferContext &context, QVComputerNodeList items,
                                               QVVaultNodePtr destination, QVNamedProgressSlot progress)
{
    return std::make_shared<QVEncodeRun>(context, std::move(items), std::move(destination), std::move(progress));
}
