// Encode: computer nodes to a vault folder.
#include "QVTransferRun.h"

#include "QVFileWrapper.h"
#include "QVProtectFileWrapper.h"

#include <QDebug>
#include <QFileInfo>

#include <cerrno>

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

// Why the store cannot hold a computer name, as a message key; null when it
// can. Linux allows '?' and '\' in names, the store reserves them (its
// length limit lies beyond any name a Linux file system holds).
const char *vaultNameRefusal(const QString &name)
{
    return QVProtectFileWrapper::isSafeVaultName(name) ? nullptr : "String_179";
}

bool driveFull(int error)
{
    return error == ENOSPC || error == EDQUOT;
}

// Feeds the transfer pipeline with computer items, addressed by index. A single file is copied
// straight into the destination; a folder is first expanded into lists of folder and file jobs,
// which are then worked off. Both ways end in encodeOne for the bytes, and a node is added to the
// vault tree only once its file or folder exists in the store.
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
        handOverIfDue();
        m_progress(pipeline.totalBytes(), pipeline.doneBytes(), fileName(index));
    }


    Outcome copyFile(QVTransferPipeline &pipeline, qint64 index, const QString &name) override
    {
        const ComputerPtr item = m_items.at(index);
        // `name` is the name in the vault, while progress shows the item's own name, so the two
        // may differ.
        const QString target = QVProtectFileWrapper::joinVaultPath(m_destination->filePath(), name);
        const QString itemName = item->fileName();
        ProtectPtr node;
        const Outcome outcome = encodeOne(pipeline, item->filePath(), target, name, m_destination,
                                          QStringLiteral("创建文件失败___%1"), itemName, QString(), node);
        if (outcome == Outcome::Done)
            add(m_destination, node);
        return outcome;
    }

    Outcome copyFolder(QVTransferPipeline &pipeline, qint64 index, const QString &name) override
    {
        // The lists belong to one folder item. They are emptied before the copy so no job of an
        // earlier item runs again, and after it on every outcome so the nodes they hold are let
        // go.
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
        // The vault path to create, the node of the parent folder, and the new folder's own node,
        // which later jobs fill with children.
        QString createPath;
        ProtectPtr destanceWrapper;
        ProtectPtr waitFullWrapper;
    };
    struct FileJob
    {
        // The computer path to read, the vault path to write, the computer node that supplies the
        // name, and the vault folder node that receives the file.
        QString sourcePath;
        QString destancePath;
        ComputerPtr sourceWrapper;
        ProtectPtr destanceWrapper;
    };

    // Copies one computer file into the vault file `target`, named `name` in
    // `folder`; the node for it comes back in `node`. failedName names the
    // file in a failure inside a folder item.
    Outcome encodeOne(QVTransferPipeline &pipeline, const QString &source, const QString &target,
                      const QString &name, const ProtectPtr &folder, const QString &openFailedLine,
                      const QString &reportName, const QString &failedName, ProtectPtr &node)
    {
        // Checked before anything is opened, so a refused name leaves nothing behind in the store.
        if (const char *refusal = vaultNameRefusal(name)) {
            qInfo().noquote() << openFailedLine.arg(target);
            return failWith(refusal, failedName);
        }
        // The source is opened before the store file: an unreadable source then fails without
        // creating an empty vault file.
        QFile in(source);
        if (!in.open(QIODevice::ReadOnly))
            return Outcome::Failed;
        const quint64 size = quint64(computerFileSize(source));
        const fs_handle handle = storeOpen(target, FS_OPEN_WRITE, size);
        if (handle < 0) {
            qInfo().noquote() << openFailedLine.arg(target);
            return driveFull(errno) ? failWith("String_181", failedName) : Outcome::Failed;
        }
        int writeError = 0;
        const auto write = [&, toStore = writeToStore(handle)](const char *bytes, qint64 length) {
            const bool written = toStore(bytes, length);
            // Saved at once, since later calls, the close among them, may overwrite errno before
            // the outcome is judged.
            if (!written)
                writeError = errno;
            return written;
        };
        const auto result = pipeline.copyChunks(readFromFile(in), write, ChunkEnd::AtEndOfSource, 0,
                                                [&] {
                                                    handOverIfDue();
                                                    m_progress(pipeline.totalBytes(), pipeline.doneBytes(),
                                                               reportName);
                                                });
        // A cancelled copy is cut off partway, so the target is closed and then removed. The
        // result of the close does not matter here, and no node is made.
        if (result.outcome == Outcome::Cancelled) {
            storeClose(handle);
            storeUnlink(target);
            commitBatch();
            return Outcome::Cancelled;
        }
        // The last compressed bytes are written at close: a drive that is
        // full by then fails the file like any other write.
        const int closed = storeClose(handle);
        // An error from a write comes first; the close only supplies one when no write failed.
        if (closed != 0 && writeError == 0)
            writeError = errno;
        if (result.outcome == Outcome::Failed || closed != 0)
            return driveFull(writeError) ? failWith("String_181", failedName) : Outcome::Failed;
        // Reached only after a successful close, so the tree never shows a file whose last bytes
        // did not get in.
        node = newVaultFileNode(folder, name, size);
        return Outcome::Done;
    }

    // Folder and file jobs of a computer folder, hidden items left out. Items
    // whose names the store cannot hold are left out too, a folder with all
    // it holds, and noted: the rest of the folder still goes in.
    void expand(const ComputerPtr &folder, const ProtectPtr &destination, const QString &name)
    {
        if (!folder->isDirectory())
            return;
        const QString parentPath = destination->filePath();
        const QString path = QVProtectFileWrapper::joinVaultPath(parentPath, name);
        const ProtectPtr node = newVaultFolderNode(parentPath, name);
        // The folder is queued before its children are visited, so parents come before what they
        // hold: for A containing B the jobs are A, then A/B, and each create finds its parent in
        // place.
        m_folderJobs.push_back({path, destination, node});
        for (const ComputerPtr &child : folder->allWithoutHiddenFileSubFileArray()) {
            if (!child)
                continue;
            const QString childName = child->fileName();
            // Tested before asking whether the child is a folder. A refused folder is therefore
            // never entered and counts as one entry, however many files it holds.
            if (const char *refusal = vaultNameRefusal(childName)) {
                qInfo().noquote() << QStringLiteral("refused computer name _%1").arg(child->filePath());
                m_refused.push_back({childName, refusal});
                continue;
            }
            if (child->isDirectory())
                expand(child, node, childName);
            else
                m_fileJobs.push_back({child->filePath(), QVProtectFileWrapper::joinVaultPath(path, childName),
                                      child, node});
        }
    }

    Outcome copyFolderJobs(QVTransferPipeline &pipeline, qint64 index, const QString &name)
    {
        // A refused name for the item itself fails it outright, unlike refused names further down,
        // which are only left out.
        if (const char *refusal = vaultNameRefusal(name)) {
            qInfo().noquote() << QStringLiteral("创建文件夹失败___%1").arg(QVProtectFileWrapper::joinVaultPath(m_destination->filePath(), name));
            return failWith(refusal);
        }
        m_refused.clear();
        expand(m_items.at(index), m_destination, name);
        // All folders are made before the first file is copied, so every file job finds its folder
        // in the store.
        for (const FolderJob &job : m_folderJobs) {
            const QString folderName = job.waitFullWrapper->fileName();
            if (!QVProtectFileWrapper::isSafeVaultName(folderName) || storeMkdir(job.createPath) < 0) {
                qInfo().noquote() << QStringLiteral("创建文件夹失败___%1").arg(job.createPath);
                return Outcome::Failed;
            }
            // Added only after the create succeeded, which keeps folders that could not be made
            // out of the tree.
            add(job.destanceWrapper, job.waitFullWrapper);
        }
        for (const FileJob &job : m_fileJobs) {
            const QString sourceName = job.sourceWrapper->fileName();
            ProtectPtr node;
            const Outcome outcome = encodeOne(pipeline, job.sourcePath, job.destancePath, sourceName,
                                              job.destanceWrapper, QStringLiteral("__创建文件失败————%1"),
                                              sourceName, sourceName, node);
            // The first file that fails or is cancelled ends the item: later files are not tried,
            // and names left out during expansion go unreported. Files added before it stay in the
            // tree.
            if (outcome != Outcome::Done)
                return outcome;
            add(job.destanceWrapper, node);
        }
        // Everything else is in: the item fails naming what was left out.
        if (!m_refused.empty()) {
            const Refused first = m_refused.front();
            // One refused name is reported as it is; with several, the first gets "..." added, so
            // "a?b" and "c?d" give "a?b..." with the reason of the first.
            return failWith(first.reason, m_refused.size() == 1 ? first.name : first.name + QStringLiteral("..."));
        }
        return Outcome::Done;
    }

    struct Refused
    {
        QString name;
        // Not owned: it points at a string literal, which lives as long as the program.
        const char *reason;
    };

    ComputerList m_items;
    QVNamedProgressSlot m_progress;
    std::vector<FolderJob> m_folderJobs;
    std::vector<FileJob> m_fileJobs;
    std::vector<Refused> m_refused;  // of the folder item being copied
};

} // namespace

// The run class is local to this unit, so callers get it through the general steps type. The items
// and the destination are moved into the run, which shares ownership of the nodes while it lives.
std::shared_ptr<QVTransferSteps> makeEncodeRun(const QVTransferContext &context, QVComputerNodeList items,
                                               QVVaultNodePtr destination, QVNamedProgressSlot progress)
{
    return std::make_shared<QVEncodeRun>(context, std::move(items), std::move(destination), std::move(progress));
}
