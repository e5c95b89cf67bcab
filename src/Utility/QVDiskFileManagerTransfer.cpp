// The three transfers of the session object: what each direction does on
// disk, over the one state machine of QVTransferPipeline.
//   decode        vault nodes -> a folder on the computer (QFile)
//   encode        computer nodes -> a vault folder
//   copy or move  vault nodes -> another vault folder
// Every store call passes the store gate alone; tree reads that
// must stay consistent hold the tree mutex; neither is held across a callback.
// Node edits go through the tree owners, which apply them on the main thread:
// a run on a worker does not read its own edits back, so it keeps a note of
// what it added to its destination for the conflict checks.
#include "QVDiskFileManager.h"

#include "QVDiskResultObjct.h"
#include "QVFileWrapper.h"
#include "QVProtectFileWrapper.h"
#include "QVTool.h"
#include "QVComputerTree.h"
#include "QVVaultTree.h"
#include "fs.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <atomic>
#include <memory>
#include <utility>
#include <vector>

namespace {

using Outcome = QVTransferPipeline::Outcome;
using ChunkEnd = QVTransferPipeline::ChunkEnd;
using ProtectPtr = std::shared_ptr<QVProtectFileWrapper>;
using ProtectList = QList<ProtectPtr>;
using ComputerPtr = std::shared_ptr<QVFileWrapper>;
using ComputerList = QList<ComputerPtr>;


// Conflict test of encode and copy or move: a child of the same kind whose
// name equals the candidate as the store compares names.
bool vaultFolderHolds(const ProtectPtr &folder, const QString &name, bool isFolder)
{
    // The lock spans the whole walk, so the tree owners cannot change the child list between two
    // comparisons. A null child is skipped, and a folder never clashes with a file of the same
    // name, since the kinds are compared first.
    std::lock_guard tree(QVProtectFileWrapper::treeMutex());
    for (const ProtectPtr &child : folder->allSubFileArray())
        if (child && child->isDirectory() == isFolder && QVProtectFileWrapper::sameVaultName(child->fileName(), name))
            return true;
    return false;
}

// Builds the node alone. The folder itself is made by storeMkdir, and copyFolderJobs hands the
// node to the tree only after that call has succeeded, so a failed mkdir leaves no entry in the
// tree.
ProtectPtr newVaultFolderNode(const QString &parentPath, const QString &name)
{
    return QVProtectFileWrapper::makeFolderNode(parentPath, name, QVTool::shareTool().currentDate());
}

// The path is built from the folder node, so that node must already carry its own parent path and
// name. `size` becomes the length a later decode or copy expects, which is why callers pass the
// byte count of the copy they have just finished.
ProtectPtr newVaultFileNode(const ProtectPtr &folder, const QString &name, quint64 size)
{
    return QVProtectFileWrapper::makeFileNode(folder->filePath(), name, size, QVTool::shareTool().currentDate());
}

// A computer node for a file just written; its icon and attributes come
// from the file itself.
ComputerPtr newComputerFileNode(const QString &parentPath, const QString &name)
{
    ComputerPtr node = QVFileWrapper::create();
    node->setParentFolderPath(parentPath);
    node->setFileName(name);
    node->setIsDirectory(false);
    // Callers must have closed the file first: the icon and attributes are taken from disk at this
    // moment, and a file still being written would give a size that is too small.
    const QFileInfo info(QVFileWrapper::joinComputerPath(parentPath, name));
    node->setSystemFileWrapper(info);
    node->setFileAttributes(QVFileAttributes::fromFileInfo(info));
    return node;
}

// The clamp matters because encodeOne casts the result to quint64: a size of -1 would turn into
// 18446744073709551615. A path that does not exist gives 0.
qint64 computerFileSize(const QString &path)
{
    return std::max<qint64>(0, QFileInfo(path).size());
}

} // namespace

// ---- progress callbacks ----

void QVDiskFileManager::setDecodeProgressBlock(const QVTransferProgressBlock &block)
{
    // Guards all three progress callbacks. A run on a worker may read one while another thread
    // replaces it, and a std::function must not be copied during an assignment.
    std::lock_guard lock(m_transferProgressMutex);
    m_decodeProgressBlock = block;
}

QVDiskFileManager::QVTransferProgressBlock QVDiskFileManager::decodeProgressBlock() const
{
    // Returns a copy, which lets the report methods call the block after the lock is released. The
    // price is that a run which took its copy just before a setter ran can still call the old
    // block once after the setter has returned, so whatever that block captures must live that
    // long.
    std::lock_guard lock(m_transferProgressMutex);
    return m_decodeProgressBlock;
}

void QVDiskFileManager::setEncodeProgressBlock(const QVTransferProgressBlock &block)
{
    std::lock_guard lock(m_transferProgressMutex);
    m_encodeProgressBlock = block;
}

QVDiskFileManager::QVTransferProgressBlock QVDiskFileManager::encodeProgressBlock() const
{
    std::lock_guard lock(m_transferProgressMutex);
    return m_encodeProgressBlock;
}

void QVDiskFileManager::setOperateDiskProgressBlock(const QVOperateDiskProgressBlock &block)
{
    std::lock_guard lock(m_transferProgressMutex);
    m_operateDiskProgressBlock = block;
}

QVDiskFileManager::QVOperateDiskProgressBlock QVDiskFileManager::operateDiskProgressBlock() const
{
    std::lock_guard lock(m_transferProgressMutex);
    return m_operateDiskProgressBlock;
}

void QVDiskFileManager::reportDecodeProgress(quint64 total, quint64 done, const QString &name)
{
    // The copy is taken and tested in one step, so a block cleared by another thread between test
    // and call cannot leave an empty function to be called. With no lock held here, the callback
    // may itself set or clear a progress block.
    if (const QVTransferProgressBlock block = decodeProgressBlock())
        block(total, done, name);
}

void QVDiskFileManager::reportEncodeProgress(quint64 total, quint64 done, const QString &name)
{
    if (const QVTransferProgressBlock block = encodeProgressBlock())
        block(total, done, name);
}

void QVDiskFileManager::reportOperateDiskProgress(quint64 total, quint64 done, const ProtectPtr &item)
{
    // Same pattern as the two reports above, but this direction hands over the node instead of a
    // name, so the receiver gets a shared pointer it may keep.
    if (const QVOperateDiskProgressBlock block = operateDiskProgressBlock())
        block(total, done, item);
}

// ---- what the three directions share ----

class QVDiskFileManager::QVTransferSteps : public QVTransferPipeline::Run
{
public:
    // The run keeps a plain reference to the manager, so the manager must outlive each run,
    // including the commit in the destructor.
    explicit QVTransferSteps(QVDiskFileManager &manager) : m_manager(manager) {}
    // Catches a batch that no report or cancel has committed. The derived members are gone by now,
    // which is fine because commitBatch is not virtual and uses nothing but members of this base
    // class.
    ~QVTransferSteps() override { commitBatch(); }

    // The writes of a run go into one store batch, opened at its first write
    // and committed whenever the run reports (its end, or a stop for a
    // conflict or a failure), at a cancel, and at log-out (detaching commits
    // too), so what the run has reported is what a crash keeps. false when
    // the commit failed.
    bool commitBatch()
    {
        // The exchange lets exactly one caller end a given batch, even when a report and a cancel
        // meet. A run that wrote nothing, such as a decode, has no open batch and gets true
        // without a store call.
        if (!m_batchOpen.exchange(false))
            return true;
        return m_manager.m_store.run([] { return fs_batch_end(); }) == 0;
    }

    // The pipeline's reports, each after the run's batch is committed; a run
    // whose last files could not be committed ends as a failed file.
    static QVTransferPipeline::ReportBlock committingReports(const std::shared_ptr<QVTransferSteps> &run,
                                                             QVTransferPipeline::ReportBlock block)
    {
        // Weak, so that a report block kept by the pipeline does not prolong the run's life and
        // with it the commit in its destructor. If the run is gone, that destructor has already
        // committed and the report passes through unchanged.
        std::weak_ptr<QVTransferSteps> weak = run;
        return [weak, block](const QVTransferPipeline::Report &report) {
            QVTransferPipeline::Report sent = report;
            // The commit comes first in the condition after the null test, so it happens for stops
            // as well as for the end of the run. Only a report of success is rewritten: a stop for
            // a conflict or a failure keeps its own code and names.
            if (const auto steps = weak.lock(); steps && !steps->commitBatch() && report.stopCode == 0) {
                sent.stopCode = QVTransferPipeline::FileFailed;
                // The store does not say which file was lost, so the last item of the list is
                // named. The index is valid because the start methods refuse an empty list, so
                // count() is at least 1.
                sent.errorFileName = steps->fileName(steps->count() - 1);
            }
            // Tested here and not earlier: the batch has to be committed even when the caller gave
            // no callback and resultBlock returned an empty function.
            if (block)
                block(sent);
        };
    }

protected:
    // Called ahead of each write to the store; the first call opens the batch and later ones
    // return at the exchange. After a commit the flag is false again, so a run resumed after a
    // conflict opens a new batch at its next write.
    void openBatch() const
    {
        if (m_batchOpen.exchange(true))
            return;
        // If the store refuses a batch, the flag goes back to false. The write then goes ahead
        // without one, the next write tries again, and commitBatch has nothing to end.
        if (m_manager.m_store.run([] { return fs_batch_begin(); }) != 0)
            m_batchOpen = false;
    }

    int storeClose(fs_handle handle) const { return m_manager.m_store.close(handle); }
    int storeUnlink(const QString &path) const
    {
        openBatch();
        return m_manager.m_store.unlink(path);
    }
    int storeMkdir(const QString &path) const
    {
        openBatch();
        return m_manager.m_store.mkdir(path);
    }
    fs_handle storeOpen(const QString &path, int mode, quint64 size) const
    {
        // Reading needs no batch. Since decode opens files with FS_OPEN_READ alone, it never
        // starts one, and its reports need no committingReports wrapper.
        if (mode == FS_OPEN_WRITE)
            openBatch();
        return m_manager.m_store.open(path, mode, size);
    }

    // Each call of the returned function goes through m_store once per chunk, so the gate is free
    // between chunks and other store users get their turn during a long file. The function
    // captures `this` and the handle, so it must not be used after storeClose.
    QVTransferPipeline::ChunkRead readFromStore(fs_handle handle) const
    {
        return [this, handle](char *buffer, qint64 capacity) { return m_manager.m_store.read(handle, buffer, capacity); };
    }

    QVTransferPipeline::ChunkWrite writeToStore(fs_handle handle) const
    {
        return [this, handle](const char *bytes, qint64 length) {
            return m_manager.m_store.write(handle, bytes, length);
        };
    }

    // Holds a reference to the QFile, which must stay open and in scope until copyChunks returns.
    // QFile::read gives 0 at the end of the file and -1 on an error, and both go to the pipeline
    // as they are.
    static QVTransferPipeline::ChunkRead readFromFile(QFile &file)
    {
        return [&file](char *buffer, qint64 capacity) { return file.read(buffer, capacity); };
    }

    // A short write counts as a failure: if 65536 bytes are asked for and the full disk takes
    // 4096, the result is false and not a partial success.
    static QVTransferPipeline::ChunkWrite writeToFile(QFile &file)
    {
        return [&file](const char *bytes, qint64 length) { return file.write(bytes, length) == length; };
    }

    QVDiskFileManager &m_manager;
    // Atomic because commits can come from a thread other than the one that writes, and mutable
    // because the store helpers that open the batch are const.
    mutable std::atomic<bool> m_batchOpen{false};
};

// What encode and copy or move share: a vault folder as destination.
class QVDiskFileManager::QVVaultDestinationSteps : public QVDiskFileManager::QVTransferSteps
{
public:
    QVVaultDestinationSteps(QVDiskFileManager &manager, ProtectPtr destination)
        : QVTransferSteps(manager), m_destination(std::move(destination))
    {
    }

    // A child of the same kind whose name equals the candidate as the store
    // compares names, in the tree or added by this run and still queued.
    bool targetExists(qint64 index, const QString &name) const override
    {
        const bool folder = isFolder(index);
        // The run's own additions are checked first, since the tree may not show them yet. If two
        // files named a.txt from different folders are encoded together, the first leaves {a.txt,
        // false} here, so the second is reported as a conflict instead of overwriting the first.
        for (const auto &[addedName, addedFolder] : m_added)
            if (addedFolder == folder && QVProtectFileWrapper::sameVaultName(addedName, name))
                return true;
        return vaultFolderHolds(m_destination, name, folder);
    }

protected:
    // Hands a new vault node to the tree owner, noting it when it lands in
    // the destination.
    void add(const ProtectPtr &folder, const ProtectPtr &node)
    {
        // The comparison is by node identity. Files and folders added further down are not noted,
        // because targetExists asks about direct children of the destination alone.
        if (folder == m_destination)
            m_added.push_back({node->fileName(), node->isDirectory()});
        // Comes after the note on purpose: the insert may be queued for the main thread, and the
        // note has to be in place before the next item is checked.
        m_manager.vaultTree().insertChild(folder, node);
    }

    ProtectPtr m_destination;
    // Name and is-folder flag for each item this run put straight into the destination. It only
    // grows during a run and ends with it, so a name noted here counts as taken for the rest of
    // the run.
    std::vector<std::pair<QString, bool>> m_added;
};

// ---- decode: vault nodes to a folder on the computer ----

class QVDiskFileManager::QVDecodeRun : public QVDiskFileManager::QVTransferSteps
{
public:
    // reportsProgress false: the run tells the decode progress callback
    // nothing (the clipboard export's runs, beside the transfer runner's).
    QVDecodeRun(QVDiskFileManager &manager, ProtectList items, ComputerPtr destination, bool reportsProgress)
        : QVTransferSteps(manager), m_items(std::move(items)), m_destination(std::move(destination)),
          m_reportsProgress(reportsProgress)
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
        // Tested before the path is joined, so an unsafe name is not used to probe the disk
        // outside the destination. Answering false sends the item on to copyFile or copyFolder,
        // where the same test makes it fail with a proper outcome.
        if (!QVFileWrapper::isSafeComputerName(name))
            return false;  // the copy refuses it
        // Unlike the vault check, the kind does not matter here: a file cannot be written where a
        // folder of that name stands, nor the other way round.
        return QFileInfo::exists(QVFileWrapper::joinComputerPath(m_destination->filePath(), name));
    }

    Outcome copyFile(QVTransferPipeline &pipeline, qint64 index, const QString &name) override
    {
        const ProtectPtr item = m_items.at(index);
        const QString destinationFolder = m_destination->filePath();
        // `name` is the name to write and can differ from the item's own, so it is tested again
        // here before any file is created or truncated.
        if (!QVFileWrapper::isSafeComputerName(name)) {
            qInfo().noquote() << QStringLiteral("refused vault name _%1").arg(name);
            return Outcome::Failed;
        }
        const QString target = QVFileWrapper::joinComputerPath(destinationFolder, name);
        const quint64 size = item->fileSize();
        const fs_handle handle = storeOpen(item->filePath(), FS_OPEN_READ, size);
        QFile out(target);
        // Unbuffered, so that an error such as a full disk shows up at the write that caused it,
        // where writeToFile can see it, and not at a later flush.
        const bool created = out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered);
        if (handle < 0)
            return Outcome::Failed;  // the empty file stays
        // Progress names the vault item even when the file is written under another name. It is
        // read once before the copy, so the node is not asked again for each chunk.
        const QString itemName = item->fileName();
        const Outcome outcome = copyOut(pipeline, handle, out, created, size, [&] {
            progress(pipeline.totalBytes(), pipeline.doneBytes(), itemName);
        });
        if (outcome != Outcome::Done)
            return outcome;

        // Decoded items join the visible lists even when their name is hidden.
        m_manager.computerTree().insertChild(m_destination, newComputerFileNode(destinationFolder, name),
                                             QVComputerPlacement::EvenIfHidden);
        return Outcome::Done;
    }

    Outcome copyFolder(QVTransferPipeline &pipeline, qint64 index, const QString &name) override
    {
        // Cleared before use so that jobs of an earlier folder are not run again under this one,
        // and cleared afterwards so that the run does not keep the nodes of a finished folder
        // alive.
        m_folderJobs.clear();
        m_fileJobs.clear();
        const Outcome outcome = copyFolderJobs(pipeline, index, name);
        m_folderJobs.clear();
        m_fileJobs.clear();
        return outcome;
    }

private:
    // One folder to create. destanceWrapper is the parent that receives the new node, and
    // waitFullWrapper is the new node itself, which gets its file info once the folder exists on
    // disk.
    struct FolderJob
    {
        QString createPath;
        ComputerPtr destanceWrapper;
        ComputerPtr waitFullWrapper;
    };
    // One file to write. sourceWrapper is the vault node, and destanceWrapper is the computer node
    // of the folder the file goes into, made by expand before the file's job was listed.
    struct FileJob
    {
        QString sourcePath;
        QString destancePath;
        ProtectPtr sourceWrapper;
        ComputerPtr destanceWrapper;
    };

    // Reads the open vault file into the open computer file; success when
    // exactly the node's size came out. Closes both; a cancel removes the file.
    Outcome copyOut(QVTransferPipeline &pipeline, fs_handle handle, QFile &out, bool created, quint64 size,
                    const std::function<void()> &report)
    {
        // The store handle is already open when the computer file could not be created, so it must
        // be closed here or it would leak.
        if (!created) {
            storeClose(handle);
            return Outcome::Failed;
        }
        // Reads to the end of the source and not to a byte count, which is what makes the size
        // check below meaningful: a node of 100 bytes that yields only 90 is a failure, as is one
        // that yields 110.
        const auto result = pipeline.copyChunks(readFromStore(handle), writeToFile(out),
                                                ChunkEnd::AtEndOfSource, 0, report);
        storeClose(handle);
        // Closed before the branches: the removal after a cancel works on a closed file, and the
        // error state read below then covers the close too.
        out.close();
        if (result.outcome == Outcome::Cancelled) {
            out.remove();
            return Outcome::Cancelled;
        }
        if (result.outcome == Outcome::Failed || out.error() != QFileDevice::NoError || result.bytes != size)
            return Outcome::Failed;
        return Outcome::Done;
    }

    // Folder jobs (the folder first, every folder before its contents) and
    // file jobs for a vault folder written as `name` into `destination`.
    bool expand(const ProtectPtr &folder, const ComputerPtr &destination, const QString &name)
    {
        // A node that is not a folder produces no jobs and no error.
        if (!folder->isDirectory())
            return true;
        // Names are tested while the jobs are being listed, before copyFolderJobs touches the
        // disk. One refused name anywhere below the folder therefore fails the whole folder with
        // nothing created.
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
        // The new node starts with three empty lists, so its children are exactly those that
        // copyFolderJobs inserts as the files are written.
        node->setAllSubFileArray({});
        node->setAllWithoutHiddenFileSubFileArray({});
        node->setAllSubFolderFileArray({});
        // Listed before the loop over the children, which puts each parent ahead of its
        // subfolders. For A holding B the jobs are A, then A/B, so the insert of B finds the node
        // of A already placed.
        m_folderJobs.push_back({path, destination, node});
        for (const ProtectPtr &child : folder->allSubFileArray()) {
            if (!child)
                continue;
            // Children keep their own names. A replacement name chosen for a conflict applies to
            // the top folder alone, and reaches the children through `path`.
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
        // The full job list is built before the first folder is created, so the walk does not meet
        // anything this run writes.
        if (!expand(m_items.at(index), m_destination, name))
            return Outcome::Failed;
        for (const FolderJob &job : m_folderJobs) {
            // mkpath also succeeds when the folder is already there, so writing into an existing
            // folder is not an error at this point.
            if (!QDir().mkpath(job.createPath))
                return Outcome::Failed;
            // Built after mkpath, since the attributes can be read only once the folder exists.
            const QFileInfo info(job.createPath);
            job.waitFullWrapper->setSystemFileWrapper(info);
            job.waitFullWrapper->setFileAttributes(QVFileAttributes::fromFileInfo(info));
            m_manager.computerTree().insertChild(job.destanceWrapper, job.waitFullWrapper,
                                                 QVComputerPlacement::EvenIfHidden);
        }
        // Files come after all folders, so each target's folder exists when the file is opened. A
        // failure or cancel stops the loop, and the folders and files finished before it stay on
        // disk and in the tree.
        for (const FileJob &job : m_fileJobs) {
            QFile out(job.destancePath);
            const bool created = out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered);
            const quint64 size = job.sourceWrapper->fileSize();
            const fs_handle handle = storeOpen(job.sourcePath, FS_OPEN_READ, size);
            if (handle < 0) {
                qInfo().noquote() << QStringLiteral("文件打开失败 _%1").arg(job.sourcePath);
                return Outcome::Failed;
            }
            const QString sourceName = job.sourceWrapper->fileName();
            const Outcome outcome = copyOut(pipeline, handle, out, created, size, [&] {
                progress(pipeline.totalBytes(), pipeline.doneBytes(), sourceName);
            });
            if (outcome != Outcome::Done)
                return outcome;
            // A file inside a folder joins the full child list only.
            m_manager.computerTree().insertChild(
                job.destanceWrapper, newComputerFileNode(job.destanceWrapper->filePath(), sourceName),
                QVComputerPlacement::AllOnly);
        }
        return Outcome::Done;
    }

    // Every progress call of a decode goes through here, so m_reportsProgress alone keeps the
    // export away from the callback of the visible transfer.
    void progress(quint64 total, quint64 done, const QString &name)
    {
        if (m_reportsProgress)
            m_manager.reportDecodeProgress(total, done, name);
    }

    ProtectList m_items;
    ComputerPtr m_destination;
    bool m_reportsProgress;
    std::vector<FolderJob> m_folderJobs;
    std::vector<FileJob> m_fileJobs;
};

// ---- encode: computer nodes to a vault folder ----

class QVDiskFileManager::QVEncodeRun : public QVDiskFileManager::QVVaultDestinationSteps
{
public:
    QVEncodeRun(QVDiskFileManager &manager, ComputerList items, ProtectPtr destination)
        : QVVaultDestinationSteps(manager, std::move(destination)), m_items(std::move(items))
    {
    }

    qint64 count() const override { return m_items.size(); }
    bool isFolder(qint64 index) const override { return m_items.at(index)->isDirectory(); }
    QString fileName(qint64 index) const override { return m_items.at(index)->fileName(); }

    void reportStart(QVTransferPipeline &pipeline, qint64 index) override
    {
        m_manager.reportEncodeProgress(pipeline.totalBytes(), pipeline.doneBytes(), fileName(index));
    }


    Outcome copyFile(QVTransferPipeline &pipeline, qint64 index, const QString &name) override
    {
        const ComputerPtr item = m_items.at(index);
        const QString target = QVProtectFileWrapper::joinVaultPath(m_destination->filePath(), name);
        const QString itemName = item->fileName();
        // Stays null unless encodeOne ends with Done, so it must not be added to the tree on any
        // other outcome.
        ProtectPtr node;
        // The message is passed in because the single file and the file inside a folder write
        // different log lines for the same failure.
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
    // As in decode, destanceWrapper is the parent and waitFullWrapper the new folder node, here on
    // the vault side.
    struct FolderJob
    {
        QString createPath;
        ProtectPtr destanceWrapper;
        ProtectPtr waitFullWrapper;
    };
    // The source is a computer node and destanceWrapper the vault folder node that will hold the
    // encoded file.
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
        // The test for each vault file name is here, so both the single file and the files of a
        // folder pass it before the store is asked to open anything.
        if (!QVProtectFileWrapper::isSafeVaultName(name)) {
            qInfo().noquote() << openFailedLine.arg(target);
            return Outcome::Failed;
        }
        QFile in(source);
        // The source is opened before the target: a file that cannot be read fails here, before
        // the vault is touched or a batch opened.
        if (!in.open(QIODevice::ReadOnly))
            return Outcome::Failed;
        // Asked from the disk now and not taken from the node, whose attributes may be older than
        // the file. The same value goes to the store at opening and into the new node.
        const quint64 size = quint64(computerFileSize(source));
        const fs_handle handle = storeOpen(target, FS_OPEN_WRITE, size);
        if (handle < 0) {
            qInfo().noquote() << openFailedLine.arg(target);
            return Outcome::Failed;
        }
        const auto result = pipeline.copyChunks(readFromFile(in), writeToStore(handle), ChunkEnd::AtEndOfSource, 0,
                                                [&] {
                                                    m_manager.reportEncodeProgress(pipeline.totalBytes(),
                                                                                   pipeline.doneBytes(), reportName);
                                                });
        // The partial vault file is closed first and then unlinked. The commit follows at once, so
        // the removal is not left waiting in an open batch; its result does not change the
        // outcome.
        if (result.outcome == Outcome::Cancelled) {
            storeClose(handle);
            storeUnlink(target);
            commitBatch();
            return Outcome::Cancelled;
        }
        // The last compressed bytes are written at close: a drive that is
        // full by then fails the file like any other write.
        const int closed = storeClose(handle);
        // Tested after the handle is closed on both paths. A copy whose chunks all went through
        // still fails if the close reports an error, and then no node is made.
        if (result.outcome == Outcome::Failed || closed != 0)
            return Outcome::Failed;
        node = newVaultFileNode(folder, name, size);
        return Outcome::Done;
    }

    // Folder and file jobs of a computer folder, hidden items left out.
    void expand(const ComputerPtr &folder, const ProtectPtr &destination, const QString &name)
    {
        // A node that is not a folder adds no jobs, so copyFolder would end with Done and nothing
        // written.
        if (!folder->isDirectory())
            return;
        const QString parentPath = destination->filePath();
        const QString path = QVProtectFileWrapper::joinVaultPath(parentPath, name);
        // The node exists from here on, so that deeper levels can take their parent path from it,
        // but it enters the tree only when its mkdir has succeeded. Child names are not tested in
        // this walk; the folder loop and encodeOne do that.
        const ProtectPtr node = newVaultFolderNode(parentPath, name);
        m_folderJobs.push_back({path, destination, node});
        // The same list that computerWrapperSize adds up, so the total given to the progress
        // callback covers the files that are really copied. Changing one list without the other
        // would let the progress end short of the total or beyond it.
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
        // The top name is tested before expand builds any path from it, so a refused name leaves
        // no jobs and no store call.
        if (!QVProtectFileWrapper::isSafeVaultName(name)) {
            qInfo().noquote() << QStringLiteral("创建文件夹失败___%1").arg(QVProtectFileWrapper::joinVaultPath(m_destination->filePath(), name));
            return Outcome::Failed;
        }
        expand(m_items.at(index), m_destination, name);
        for (const FolderJob &job : m_folderJobs) {
            const QString folderName = job.waitFullWrapper->fileName();
            // The name test stands first, so mkdir is not called for a refused name. Nested names
            // are met here one by one, which means that folders earlier in the list may already
            // exist when a later one fails.
            if (!QVProtectFileWrapper::isSafeVaultName(folderName) || storeMkdir(job.createPath) < 0) {
                qInfo().noquote() << QStringLiteral("创建文件夹失败___%1").arg(job.createPath);
                return Outcome::Failed;
            }
            // Parents precede their children in the job list, so the parent node has already been
            // handed to the tree owner. Only the top folder lands in m_destination and is noted
            // for conflict checks.
            add(job.destanceWrapper, job.waitFullWrapper);
        }
        // Runs after all folders exist in the store. The first outcome other than Done ends the
        // loop, and the files added before it stay.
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
    std::vector<FolderJob> m_folderJobs;
    std::vector<FileJob> m_fileJobs;
};

// ---- copy or move: vault nodes to another vault folder ----

class QVDiskFileManager::QVOperateDiskRun : public QVDiskFileManager::QVVaultDestinationSteps
{
public:
    // The base class takes the destination and this class the items. m_isCopy is fixed for the
    // whole run, so a resumed run cannot switch between copying and moving.
    QVOperateDiskRun(QVDiskFileManager &manager, ProtectList items, ProtectPtr destination, bool isCopy)
        : QVVaultDestinationSteps(manager, std::move(destination)), m_items(std::move(items)), m_isCopy(isCopy)
    {
    }

    qint64 count() const override { return m_items.size(); }
    bool isFolder(qint64 index) const override { return m_items.at(index)->isDirectory(); }
    QString fileName(qint64 index) const override { return m_items.at(index)->fileName(); }

    void reportStart(QVTransferPipeline &pipeline, qint64 index) override
    {
        m_manager.reportOperateDiskProgress(pipeline.totalBytes(), pipeline.doneBytes(), m_items.at(index));
    }

    // Tells the pipeline that a folder would be placed in itself or below itself, which would have
    // the walk and the new folders share one subtree.
    bool goesIntoItself(qint64 index) const override
    {
        const QString destination = m_destination->filePath();
        const QString item = m_items.at(index)->filePath();
        // The slash keeps siblings apart: for item /a the destination /a/b starts with "/a/" and
        // is refused, while /ab does not and is accepted.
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
        // The new node is added before the source is touched, and the source is deleted only after
        // a complete copy. Any earlier return leaves the source as it was.
        add(m_destination, newVaultFileNode(m_destination, name, item->fileSize()));
        // The tree follows the store: if the unlink fails, the item keeps its node, and both the
        // source and the new file remain visible. The outcome is Done either way, because the copy
        // itself succeeded.
        if (!m_isCopy && storeUnlink(source) == 0)
            m_manager.vaultTree().removeFromParent(item);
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
        if (outcome == Outcome::Done && !m_isCopy)
            m_manager.removeProtectedNodes({m_items.at(index)}, {}, m_movedFiles);
        // Emptied on every outcome, so files moved out of a folder that failed or was cancelled
        // are not carried over to the next folder of the run.
        m_movedFiles.clear();
        return outcome;
    }

private:
    // destanceWrapper is the parent to insert into and waitFullWrapper the node to insert, both in
    // the vault tree.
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
        ProtectPtr sourceWrapper;
        ProtectPtr destanceWrapper;
        // The folder in which expand found the file. A move passes it to removeChild, so the
        // source leaves exactly the list it was read from.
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
        // Both opens are tried before either is tested, so the branch below has to close whichever
        // one succeeded.
        const fs_handle in = storeOpen(source, FS_OPEN_READ, byteCount);
        if (out < 0 || in < 0) {
            if (out >= 0)
                storeClose(out);
            if (in >= 0)
                storeClose(in);
            return Outcome::Failed;
        }
        // Stops at the node's byte count, unlike encode and decode, which read until the source
        // ends. The count is also the size the target was opened with and the size given to the
        // new node.
        const auto result = pipeline.copyChunks(readFromStore(in), writeToStore(out), ChunkEnd::AtByteCount,
                                                byteCount, [&] {
                                                    m_manager.reportOperateDiskProgress(
                                                        pipeline.totalBytes(), pipeline.doneBytes(), reportItem);
                                                });
        // Both handles are closed before the outcome is looked at, so no return below can leak one
        // and the unlink after a cancel works on a closed file. Only the target's close can lose
        // written data, so only its result is kept.
        storeClose(in);
        const int closed = storeClose(out);
        if (result.outcome == Outcome::Cancelled) {
            storeUnlink(target);
            commitBatch();
            return Outcome::Cancelled;
        }
        // A failed close counts as a failed copy. This matters most for a move, since Done is what
        // allows the callers to delete the source.
        if (result.outcome == Outcome::Failed || closed != 0)
            return Outcome::Failed;
        return Outcome::Done;
    }

    void expand(const ProtectPtr &folder, const ProtectPtr &destination, const QString &name)
    {
        if (!folder->isDirectory())
            return;
        const QString parentPath = destination->filePath();
        const QString path = QVProtectFileWrapper::joinVaultPath(parentPath, name);
        const ProtectPtr node = newVaultFolderNode(parentPath, name);
        m_folderJobs.push_back({path, destination, node});
        // Takes the full child list, hidden items included, in contrast to encode: a move that
        // skipped some files would lose them when the source folder is removed.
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
        // All jobs are listed before the first add, so the walk sees the source as it was and not
        // the nodes this run creates.
        expand(m_items.at(index), m_destination, name);
        for (const FolderJob &job : m_folderJobs) {
            if (storeMkdir(job.createPath) < 0) {
                qInfo().noquote() << QStringLiteral("创建文件夹失败___%1").arg(job.createPath);
                return Outcome::Failed;
            }
            // Only after the mkdir succeeded, so the tree shows no folder the store lacks. The
            // order of the jobs again puts parents before children.
            add(job.destanceWrapper, job.waitFullWrapper);
        }
        for (const FileJob &job : m_fileJobs) {
            const quint64 size = job.sourceWrapper->fileSize();
            const Outcome outcome = copyInside(pipeline, job.sourcePath, job.destancePath, size, job.sourceWrapper);
            if (outcome != Outcome::Done)
                return outcome;
            const ProtectPtr node = newVaultFileNode(job.destanceWrapper, job.sourceWrapper->fileName(), size);
            node->setIconName(QString());
            add(job.destanceWrapper, node);
            // A copy ends here for each file; what follows takes the source away and belongs to
            // the move alone.
            if (m_isCopy)
                continue;
            // Noted before the unlink, so the file counts as handled whether or not the unlink
            // succeeds. copyFolder passes this set on because the tree may still list the file
            // while its removal is queued.
            m_movedFiles.insert(job.sourceWrapper.get());
            if (storeUnlink(job.sourcePath) == 0) {
                m_manager.vaultTree().removeChild(job.sourceWrapperParentWrapper, job.sourceWrapper);
            } else {
                qInfo().noquote() << QStringLiteral("__剪切删除失败___%1").arg(job.sourcePath);
                // The file could not be deleted from the store, but its node leaves the tree all
                // the same and the move goes on. This differs from copyFile, where a source that
                // cannot be deleted keeps its node.
                m_manager.vaultTree().removeFromParent(job.sourceWrapper);
            }
        }
        return Outcome::Done;
    }

    ProtectList m_items;
    bool m_isCopy;
    std::vector<FolderJob> m_folderJobs;
    std::vector<FileJob> m_fileJobs;
    // Plain pointers used as identities: the set does not keep the nodes alive, so its entries
    // should not be dereferenced.
    QSet<const QVProtectFileWrapper *> m_movedFiles;
};

// ---- starts, answers, cancels ----

namespace {

// Turns the pipeline's reports into results for the caller's callback.
QVTransferPipeline::ReportBlock resultBlock(const QString &area,
                                            const QVDiskFileManager::QVTransferComplateBlock &complate)
{
    // An empty function tells the receiver that there is nobody to report to. committingReports
    // tests for it and still commits the batch.
    if (!complate)
        return {};
    return [area, complate](const QVTransferPipeline::Report &report) {
        // A stop code of 0 means the run has ended well and gives result code 0 with empty
        // strings. Any other code becomes -1, with the area naming the direction and the stop code
        // as text, so a stop code of 5 arrives as "5".
        if (report.stopCode == 0) {
            complate(QVDiskResultObjct(0, QString(), QString()));
            return;
        }
        QVDiskResultObjct result(-1, area, QString::number(report.stopCode));
        // isNull and not isEmpty: a name the pipeline set counts even if it has no characters,
        // while a name it never set leaves the field of the result alone.
        if (!report.existFileName.isNull())
            result.setExistFileName(report.existFileName);
        if (!report.errorFileName.isNull())
            result.setErrorFileName(report.errorFileName);
        complate(result);
    };
}

// Answers a start that cannot begin. The callback runs at once, on the caller's thread and before
// the start method returns, and the pipeline is not touched, so no continue or cancel is needed
// afterwards.
void refuse(const QVDiskFileManager::QVTransferComplateBlock &complate, const QString &area, const char *code)
{
    if (complate)
        complate(QVDiskResultObjct(-1, area, QString::fromLatin1(code)));
}

template <class T>
QList<std::shared_ptr<T>> withoutNulls(const QList<std::shared_ptr<T>> &list)
{
    // [a, null, b] becomes [a, b], with the order kept. The runs call through m_items.at(index)
    // without a null test and rely on this, and a list holding only nulls becomes empty and is
    // refused with "3".
    QList<std::shared_ptr<T>> copy;
    copy.reserve(list.size());
    for (const auto &item : list)
        if (item)
            copy.append(item);
    return copy;
}

} // namespace

void QVDiskFileManager::startDecoderSelectedProtectFile(const ProtectList &files, const ComputerPtr &computerFolder,
                                                        const QVTransferComplateBlock &complateBlock)
{
    startDecode(m_decodePipeline, files, computerFolder, complateBlock, true);
}

void QVDiskFileManager::exportDecodeSelectedProtectFile(const ProtectList &files, const ComputerPtr &computerFolder,
                                                        const QVTransferComplateBlock &complateBlock)
{
    // Uses its own pipeline, so an export neither disturbs a running decode nor receives the
    // answers meant for it.
    startDecode(m_exportDecodePipeline, files, computerFolder, complateBlock, false);
    // Nobody answers a stop of the export: its run ends here.
    m_exportDecodePipeline.cancel();
}

void QVDiskFileManager::startDecode(QVTransferPipeline &pipeline, const ProtectList &files,
                                    const ComputerPtr &computerFolder, const QVTransferComplateBlock &complateBlock,
                                    bool reportsProgress)
{
    // The tests run in a fixed order and the first that fails decides the code: "1" not mounted,
    // "2" not logged in, "3" no items, "4" no destination. Encode and copy or move use the same
    // four, so a code means the same in each area.
    if (!mountSucess())
        return refuse(complateBlock, QVErrorEare::Decode, "1");
    if (!isLogin())
        return refuse(complateBlock, QVErrorEare::Decode, "2");
    const ProtectList items = withoutNulls(files);
    if (items.isEmpty())
        return refuse(complateBlock, QVErrorEare::Decode, "3");
    if (!computerFolder)
        return refuse(complateBlock, QVErrorEare::Decode, "4");
    // Computed before the start, so the first progress report already has its total.
    const quint64 total = allSelectedProtectFileSize(items);
    pipeline.start(std::make_shared<QVDecodeRun>(*this, items, computerFolder, reportsProgress), total,
                   resultBlock(QVErrorEare::Decode, complateBlock));
}

void QVDiskFileManager::startEncoderSelectedFilePath(const ComputerList &files, const ProtectPtr &protectFolderWrapper,
                                                     const QVTransferComplateBlock &complate)
{
    if (!mountSucess())
        return refuse(complate, QVErrorEare::Encode, "1");
    if (!isLogin())
        return refuse(complate, QVErrorEare::Encode, "2");
    const ComputerList items = withoutNulls(files);
    if (items.isEmpty())
        return refuse(complate, QVErrorEare::Encode, "3");
    if (!protectFolderWrapper)
        return refuse(complate, QVErrorEare::Encode, "4");
    const quint64 total = allSelectedComputerFileSize(items);
    // Held in a local because it is needed twice: as the run of the pipeline and as the target of
    // the weak pointer in committingReports.
    const auto run = std::make_shared<QVEncodeRun>(*this, items, protectFolderWrapper);
    m_encodePipeline.start(run, total, QVTransferSteps::committingReports(run, resultBlock(QVErrorEare::Encode, complate)));
}

void QVDiskFileManager::operateDiskFile(const ProtectList &files, const ProtectPtr &destanceWrapper, bool isCopy,
                                        const QVTransferComplateBlock &complate)
{
    if (!mountSucess())
        return refuse(complate, QVErrorEare::OperateDisk, "1");
    if (!isLogin())
        return refuse(complate, QVErrorEare::OperateDisk, "2");
    const ProtectList items = withoutNulls(files);
    if (items.isEmpty())
        return refuse(complate, QVErrorEare::OperateDisk, "3");
    if (!destanceWrapper)
        return refuse(complate, QVErrorEare::OperateDisk, "4");
    // Refused for a copy as well as for a move. Only the first item's parent is compared, and
    // copyInside and the conflict check deal with later items that come from elsewhere.
    if (items.first()->parentWrapper() == destanceWrapper)
        return refuse(complate, QVErrorEare::OperateDisk, "10");
    const quint64 total = allSelectedProtectFileSize(items);
    const auto run = std::make_shared<QVOperateDiskRun>(*this, items, destanceWrapper, isCopy);
    m_operateDiskPipeline.start(run, total,
                                QVTransferSteps::committingReports(run, resultBlock(QVErrorEare::OperateDisk, complate)));
}

// The three continue methods resume the pipeline of their own direction. Each direction has a
// separate pipeline, so a stopped encode can wait for its answer while a decode goes on.
void QVDiskFileManager::continueDecodeFiles() { m_decodePipeline.step(); }
void QVDiskFileManager::continueEncodeFile() { m_encodePipeline.step(); }
void QVDiskFileManager::continueOperateDiskFiles() { m_operateDiskPipeline.step(); }

// Answers a stop caused by targetExists. The type goes to the pipeline untouched, so its meaning
// is decided there and is the same for all three directions.
void QVDiskFileManager::continueDecodeFileWithIsExistType(quint64 type) { m_decodePipeline.answerExist(type); }
void QVDiskFileManager::continueEncodeFileWithIsExistType(quint64 type) { m_encodePipeline.answerExist(type); }
void QVDiskFileManager::continueOperateDiskFileWithIsExistType(quint64 type)
{
    m_operateDiskPipeline.answerExist(type);
}

// Answers a stop for a failed file, which includes a run that committingReports turned into a
// failure because its last commit did not succeed.
void QVDiskFileManager::continueDecodeFileWithIsErrorType(quint64 type) { m_decodePipeline.answerError(type); }
void QVDiskFileManager::continueEncodeFileWithIsErrorType(quint64 type) { m_encodePipeline.answerError(type); }
void QVDiskFileManager::continueOperateDiskFileWithIsErrorType(quint64 type)
{
    m_operateDiskPipeline.answerError(type);
}

// The only direction with this answer, since QVOperateDiskRun is the one run here that overrides
// goesIntoItself.
void QVDiskFileManager::continueOperateDiskFileWithIsToSelfType(quint64 type)
{
    m_operateDiskPipeline.answerIntoItself(type);
}

// A cancel reaches the file being copied through the Cancelled outcome of copyChunks, after which
// the run removes its partial target. Items finished earlier are kept.
void QVDiskFileManager::cancelDecodeFile() { m_decodePipeline.cancel(); }
void QVDiskFileManager::cancelEncodeFile() { m_encodePipeline.cancel(); }
void QVDiskFileManager::cancelOperateDiskFiles() { m_operateDiskPipeline.cancel(); }

// ---- sizes of computer items ----

quint64 QVDiskFileManager::allSelectedComputerFileSize(const ComputerList &files)
{
    // Sums the chosen items, each folder with its visible contents. An empty list gives 0.
    quint64 total = 0;
    for (const ComputerPtr &file : files)
        total += computerWrapperSize(file);
    return total;
}

quint64 QVDiskFileManager::computerWrapperSize(const ComputerPtr &file)
{
    if (!file)
        return 0;
    // Uses the size stored in the node, which avoids a disk query for each file. encodeOne asks
    // the disk again, so a file changed since it was listed makes the total an estimate.
    if (!file->isDirectory())
        return file->fileAttributes().fileSize;
    quint64 total = 0;
    // Leaves hidden children out, as the encode walk does. A folder with a file of 100 bytes, a
    // hidden one of 30 and a subfolder holding 50 counts as 150. Null children add 0 through the
    // test at the top.
    for (const ComputerPtr &child : file->allWithoutHiddenFileSubFileArray())
        total += computerWrapperSize(child);
    return total;
}
