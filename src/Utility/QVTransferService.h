#pragma once
// The transfers of the session. Three pipelines, each with at most one run:
// decode (vault items out to a folder on the computer), encode (computer
// items into a vault folder) and copy or move inside the vault; the runs
// themselves are in QVTransferRun.h. A start, answer or continue call runs
// on the caller's thread up to the run's next stop, its end or a cancel,
// and calls its callbacks on that thread, holding neither the store gate
// nor the tree mutex. Calls of one pipeline are serialised; a cancel never
// waits and no report follows it.
// The completion callback gets each stop (area "7+1", "8+1" or "12+1",
// code 5 to 9) and the end of the run (success code 0); after a stop, call
// exactly one answer or the cancel of the same pipeline. A callback must not
// call a start, answer or continue of its own pipeline (the call would wait
// for itself); hop to another queue first. Cancel is fine.
// A start is refused with code 11 (the area's, "String_191") while a backup,
// restore or format runs (QVSessionActivity.h).
#include "QVTransferPipeline.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <mutex>

class QVComputerTree;
class QVDiskResultObjct;
class QVFileWrapper;
class QVProtectFileWrapper;
class QVSessionState;
class QVStoreGate;
class QVVaultTree;
class QVVaultTreeService;
struct QVTransferContext;

class QVTransferService
{
public:
    using QVTransferComplateBlock = std::function<void(const QVDiskResultObjct &)>;
    // (total bytes, bytes done, name of the item being copied)
    using QVTransferProgressBlock = std::function<void(quint64, quint64, const QString &)>;
    // (total bytes, bytes done, the vault node being copied)
    using QVOperateDiskProgressBlock =
        std::function<void(quint64, quint64, const std::shared_ptr<QVProtectFileWrapper> &)>;

    // The tree service sizes the vault items and removes moved folders.
    QVTransferService(QVStoreGate &store, QVVaultTree &vaultTree, QVComputerTree &computerTree,
                      const QVSessionState &session, QVVaultTreeService &treeService);

    // Set before a start; decode's and encode's are cleared at the end of
    // every run and on cancel, copy or move's is kept.
    void setDecodeProgressBlock(const QVTransferProgressBlock &block);
    QVTransferProgressBlock decodeProgressBlock() const;
    void setEncodeProgressBlock(const QVTransferProgressBlock &block);
    QVTransferProgressBlock encodeProgressBlock() const;
    void setOperateDiskProgressBlock(const QVOperateDiskProgressBlock &block);
    QVOperateDiskProgressBlock operateDiskProgressBlock() const;

    void startDecoderSelectedProtectFile(const QList<std::shared_ptr<QVProtectFileWrapper>> &files,
                                         const std::shared_ptr<QVFileWrapper> &computerFolder,
                                         const QVTransferComplateBlock &completionBlock);
    // The clipboard export's decode: the same checks, steps and results as
    // startDecoderSelectedProtectFile, on a pipeline of its own that reports
    // no progress, so it neither waits for nor drops the transfer runner's
    // decode (a paused one keeps waiting for its answer). A stop ends the
    // export's run at once: nobody answers it.
    void exportDecodeSelectedProtectFile(const QList<std::shared_ptr<QVProtectFileWrapper>> &files,
                                         const std::shared_ptr<QVFileWrapper> &computerFolder,
                                         const QVTransferComplateBlock &completionBlock);
    void startEncoderSelectedFilePath(const QList<std::shared_ptr<QVFileWrapper>> &files,
                                      const std::shared_ptr<QVProtectFileWrapper> &protectFolderWrapper,
                                      const QVTransferComplateBlock &completion);
    // isCopy false moves: each source goes once it is copied.
    void operateDiskFile(const QList<std::shared_ptr<QVProtectFileWrapper>> &files,
                         const std::shared_ptr<QVProtectFileWrapper> &destanceWrapper, bool isCopy,
                         const QVTransferComplateBlock &completion);

    void continueDecodeFiles();
    void continueEncodeFile();
    void continueOperateDiskFiles();
    // Exist answers (after 5 or 6): 1 skip all later conflicts, 2 skip this
    // item, 3 keep both for all, 4 keep both for this item.
    void continueDecodeFileWithIsExistType(quint64 type);
    void continueEncodeFileWithIsExistType(quint64 type);
    void continueOperateDiskFileWithIsExistType(quint64 type);
    // Error answers (after 7 or 8): 1 skip all later failures, 2 skip this
    // item, 3 cancel the run.
    void continueDecodeFileWithIsErrorType(quint64 type);
    void continueEncodeFileWithIsErrorType(quint64 type);
    void continueOperateDiskFileWithIsErrorType(quint64 type);
    // Into-itself answer (after 9): 1 skip it and every later one, 2 cancel.
    void continueOperateDiskFileWithIsToSelfType(quint64 type);

    void cancelDecodeFile();
    void cancelEncodeFile();
    void cancelOperateDiskFiles();
    // Log-out: every pipeline cancelled (the export's too), then waited for
    // until each running call has seen its cancel and returned.
    void cancelAll();
    void waitUntilIdle();
    // Some pipeline has a run or a running call (the export's too).
    bool isBusy() const;

    // Bytes of computer items: a file's size, a folder's files without the
    // hidden ones, folders counted recursively.
    static quint64 allSelectedComputerFileSize(const QList<std::shared_ptr<QVFileWrapper>> &files);
    static quint64 computerWrapperSize(const std::shared_ptr<QVFileWrapper> &file);

private:
    // What the runs reach: the store gate and the two tree owners.
    QVTransferContext context();
    void reportDecodeProgress(quint64 total, quint64 done, const QString &name);
    void reportEncodeProgress(quint64 total, quint64 done, const QString &name);
    void reportOperateDiskProgress(quint64 total, quint64 done, const std::shared_ptr<QVProtectFileWrapper> &item);
    void startDecode(QVTransferPipeline &pipeline, const QList<std::shared_ptr<QVProtectFileWrapper>> &files,
                     const std::shared_ptr<QVFileWrapper> &computerFolder,
                     const QVTransferComplateBlock &completionBlock, bool reportsProgress);

    QVStoreGate &m_store;
    QVVaultTree &m_vaultTree;
    QVComputerTree &m_computerTree;
    const QVSessionState &m_session;
    QVVaultTreeService &m_treeService;

    mutable std::mutex m_progressMutex;
    QVTransferProgressBlock m_decodeProgressBlock;
    QVTransferProgressBlock m_encodeProgressBlock;
    QVOperateDiskProgressBlock m_operateDiskProgressBlock;

    QVTransferPipeline m_decodePipeline{[this] { setDecodeProgressBlock({}); }};
    QVTransferPipeline m_exportDecodePipeline;
    QVTransferPipeline m_encodePipeline{[this] { setEncodeProgressBlock({}); }};
    QVTransferPipeline m_operateDiskPipeline;
};
