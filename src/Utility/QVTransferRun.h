#pragma once
// What the three transfer runs share, and the narrow way each reaches what
// lies outside it: the store gate, the two tree owners and the slot its
// progress goes to (QVTransferContext). The runs are made by the transfer
// service (QVTransferService.h) and driven by its pipelines:
//   decode        vault nodes -> a folder on the computer (QVDecodeRun.cpp)
//   encode        computer nodes -> a vault folder (QVEncodeRun.cpp)
//   copy or move  vault nodes -> another vault folder (QVOperateDiskRun.cpp)
// Every store call passes the store gate alone; tree reads that must stay
// consistent hold the tree mutex; neither is held across a callback. Node
// edits go through the tree owners, which apply them on the main thread: a
// run on a worker does not read its own edits back, so it keeps a note of
// what it added to its destination for the conflict checks.
#include "QVComputerTree.h"
#include "QVStoreGate.h"
#include "QVTransferPipeline.h"
#include "fs.h"

#include <QFile>
#include <QList>
#include <QSet>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

class QVFileWrapper;
class QVProtectFileWrapper;
class QVVaultTree;

struct QVTransferContext
{
    QVStoreGate &store;
    QVVaultTree &vaultTree;
    QVComputerTree &computerTree;
};

using QVVaultNodePtr = std::shared_ptr<QVProtectFileWrapper>;
using QVVaultNodeList = QList<QVVaultNodePtr>;
using QVComputerNodePtr = std::shared_ptr<QVFileWrapper>;
using QVComputerNodeList = QList<QVComputerNodePtr>;

// (total bytes, bytes done, name of the item being copied)
using QVNamedProgressSlot = std::function<void(quint64, quint64, const QString &)>;
// (total bytes, bytes done, the vault node being copied)
using QVNodeProgressSlot = std::function<void(quint64, quint64, const QVVaultNodePtr &)>;
// Takes the moved folders out of the store and the tree, leaving out the
// files in `gone` (moved already, their removal possibly still queued).
using QVRemoveMovedSlot =
    std::function<void(const QVVaultNodeList &folders, const QSet<const QVProtectFileWrapper *> &gone)>;

class QVTransferSteps : public QVTransferPipeline::Run
{
public:
    explicit QVTransferSteps(const QVTransferContext &context) : m_context(context) {}
    ~QVTransferSteps() override { commitBatch(); }

    // The writes of a run go into one store batch, opened at its first write
    // and committed whenever the run reports (its end, or a stop for a
    // conflict or a failure), at a cancel, and at log-out (detaching commits
    // too), so what the run has reported is what a crash keeps. false when
    // the commit failed.
    bool commitBatch()
    {
        handOver();
        if (!m_batchOpen.exchange(false))
            return true;
        const bool committed = m_context.store.run([] { return fs_batch_end(); }) == 0;
        afterCommit(committed);
        return committed;
    }

    // The pipeline's reports, each after the run's batch is committed; a run
    // whose last files could not be committed ends as a failed file.
    static QVTransferPipeline::ReportBlock committingReports(const std::shared_ptr<QVTransferSteps> &run,
                                                             QVTransferPipeline::ReportBlock block)
    {
        std::weak_ptr<QVTransferSteps> weak = run;
        return [weak, block](const QVTransferPipeline::Report &report) {
            QVTransferPipeline::Report sent = report;
            if (const auto steps = weak.lock(); steps && !steps->commitBatch() && report.stopCode == 0) {
                sent.stopCode = QVTransferPipeline::FileFailed;
                sent.errorFileName = steps->fileName(steps->count() - 1);
            }
            if (block)
                block(sent);
        };
    }

    Failure takeFailure() override { return std::exchange(m_failure, {}); }

protected:
    // Records why the copy that is about to return Failed failed.
    QVTransferPipeline::Outcome failWith(const char *reasonKey, const QString &name = {})
    {
        m_failure = {QString::fromLatin1(reasonKey), name};
        return QVTransferPipeline::Outcome::Failed;
    }

    // After every commit of the run's batch, made or failed.
    virtual void afterCommit(bool) {}

    // New nodes go to the tree owners in groups, one edit (and one queued
    // call) a group: a group is handed over when it holds 256 nodes, when
    // its first node waited 0.1 s (looked at with every new node and
    // progress report), before any other tree edit of the run, and before
    // every commit, so the tree has what a report speaks of.
    void queueInsert(const QVVaultNodePtr &folder, const QVVaultNodePtr &node);
    void queueInsert(const QVComputerNodePtr &folder, const QVComputerNodePtr &node, QVComputerPlacement placement);
    void handOver();
    void handOverIfDue();

    void openBatch() const
    {
        if (m_batchOpen.exchange(true))
            return;
        if (m_context.store.run([] { return fs_batch_begin(); }) != 0)
            m_batchOpen = false;
    }

    int storeClose(fs_handle handle) const { return m_context.store.close(handle); }
    int storeUnlink(const QString &path) const
    {
        openBatch();
        return m_context.store.unlink(path);
    }
    int storeMkdir(const QString &path) const
    {
        openBatch();
        return m_context.store.mkdir(path);
    }
    fs_handle storeOpen(const QString &path, int mode, quint64 size) const
    {
        if (mode == FS_OPEN_WRITE)
            openBatch();
        return m_context.store.open(path, mode, size);
    }

    QVTransferPipeline::ChunkRead readFromStore(fs_handle handle) const
    {
        return [this, handle](char *buffer, qint64 capacity) { return m_context.store.read(handle, buffer, capacity); };
    }

    QVTransferPipeline::ChunkWrite writeToStore(fs_handle handle) const
    {
        return [this, handle](const char *bytes, qint64 length) {
            return m_context.store.write(handle, bytes, length);
        };
    }

    static QVTransferPipeline::ChunkRead readFromFile(QFile &file)
    {
        return [&file](char *buffer, qint64 capacity) { return file.read(buffer, capacity); };
    }

    static QVTransferPipeline::ChunkWrite writeToFile(QFile &file)
    {
        return [&file](const char *bytes, qint64 length) { return file.write(bytes, length) == length; };
    }

    QVTransferContext m_context;
    mutable std::atomic<bool> m_batchOpen{false};
    Failure m_failure;

private:
    QVVaultNodePtr m_vaultFolder;
    QVVaultNodeList m_vaultNodes;
    QVComputerNodePtr m_computerFolder;
    QVComputerPlacement m_placement = QVComputerPlacement::AsListed;
    QVComputerNodeList m_computerNodes;
    double m_groupStart = 0;  // QVClock::now() at the group's first node
};

// What encode and copy or move share: a vault folder as destination.
class QVVaultDestinationSteps : public QVTransferSteps
{
public:
    QVVaultDestinationSteps(const QVTransferContext &context, QVVaultNodePtr destination)
        : QVTransferSteps(context), m_destination(std::move(destination))
    {
    }
    // Commits here, while a failed commit can still put the tree right.
    ~QVVaultDestinationSteps() override { commitBatch(); }

    // A child of the same kind whose name equals the candidate as the store
    // compares names, in the tree or added by this run and still queued.
    bool targetExists(qint64 index, const QString &name) const override;

protected:
    // Hands a new vault node to the tree owner, noting it when it lands in
    // the destination.
    void add(const QVVaultNodePtr &folder, const QVVaultNodePtr &node);
    // Takes a moved source out of folder's children in the tree.
    void removeSource(const QVVaultNodePtr &folder, const QVVaultNodePtr &node);
    // A failed commit left the vault as an earlier commit had it: the nodes
    // added since the last commit whose items the store lacks leave the
    // tree, and the sources taken out whose items it still holds come back.
    void afterCommit(bool committed) override;

    static QVVaultNodePtr newVaultFolderNode(const QString &parentPath, const QString &name);
    static QVVaultNodePtr newVaultFileNode(const QVVaultNodePtr &folder, const QString &name, quint64 size);

    QVVaultNodePtr m_destination;
    // What the run added to the destination (name, is a folder), by
    // QVProtectFileWrapper::vaultNameHash of the name.
    std::unordered_multimap<size_t, std::pair<QString, bool>> m_added;

private:
    struct TreeEdit
    {
        QVVaultNodePtr folder;
        QVVaultNodePtr node;
        bool added;  // else a source taken out
    };
    std::vector<TreeEdit> m_uncommitted;
};

// The three runs. reportsProgress of decode is its progress slot: an empty
// one reports nothing (the clipboard export's runs, beside the runner's).
std::shared_ptr<QVTransferSteps> makeDecodeRun(const QVTransferContext &context, QVVaultNodeList items,
                                               QVComputerNodePtr destination, QVNamedProgressSlot progress);
std::shared_ptr<QVTransferSteps> makeEncodeRun(const QVTransferContext &context, QVComputerNodeList items,
                                               QVVaultNodePtr destination, QVNamedProgressSlot progress);
// isCopy false moves: each source goes once it is copied.
std::shared_ptr<QVTransferSteps> makeOperateDiskRun(const QVTransferContext &context, QVVaultNodeList items,
                                                    QVVaultNodePtr destination, bool isCopy,
                                                    QVNodeProgressSlot progress, QVRemoveMovedSlot removeMoved);
