/*
 * Checks each transfer request, builds its run and drives it on one of four pipelines, turning the
 * pipeline's reports into results for the caller's completion. The starts test the same things in
 * the same order: mount, login, items, destination and, last, the session's permission to work;
 * the first test that fails decides the code. A run that stops stays with its pipeline until the
 * matching continue or cancel method is called. The progress blocks are shared between threads
 * under m_progressMutex and are looked up again for every progress report.
 */
#include "QVTransferService.h"

#include "QVDiskResultObjct.h"
#include "QVFileWrapper.h"
#include "QVProtectFileWrapper.h"
#include "QVSessionState.h"
#include "QVTransferRun.h"
#include "QVVaultTreeService.h"

#include <QSet>

#include <utility>

namespace {

using ProtectPtr = QVVaultNodePtr;
using ProtectList = QVVaultNodeList;
using ComputerPtr = QVComputerNodePtr;
using ComputerList = QVComputerNodeList;

} // namespace

QVTransferService::QVTransferService(QVStoreGate &store, QVVaultTree &vaultTree, QVComputerTree &computerTree,
                                     const QVSessionState &session, QVVaultTreeService &treeService)
    : m_store(store), m_vaultTree(vaultTree), m_computerTree(computerTree), m_session(session),
      m_treeService(treeService)
{
}

// The context holds references, so the store gate and both trees must outlive every run made with
// it.
QVTransferContext QVTransferService::context()
{
    return QVTransferContext{m_store, m_vaultTree, m_computerTree};
}

// ---- progress callbacks ----

void QVTransferService::setDecodeProgressBlock(const QVTransferProgressBlock &block)
{
    // An empty block switches the progress off; the decode pipeline's own hook clears the slot
    // through this setter.
    std::lock_guard lock(m_progressMutex);
    m_decodeProgressBlock = block;
}

QVTransferService::QVTransferProgressBlock QVTransferService::decodeProgressBlock() const
{
    std::lock_guard lock(m_progressMutex);
    return m_decodeProgressBlock;
}

void QVTransferService::setEncodeProgressBlock(const QVTransferProgressBlock &block)
{
    std::lock_guard lock(m_progressMutex);
    m_encodeProgressBlock = block;
}

QVTransferService::QVTransferProgressBlock QVTransferService::encodeProgressBlock() const
{
    std::lock_guard lock(m_progressMutex);
    return m_encodeProgressBlock;
}

void QVTransferService::setOperateDiskProgressBlock(const QVOperateDiskProgressBlock &block)
{
    std::lock_guard lock(m_progressMutex);
    m_operateDiskProgressBlock = block;
}

QVTransferService::QVOperateDiskProgressBlock QVTransferService::operateDiskProgressBlock() const
{
    std::lock_guard lock(m_progressMutex);
    return m_operateDiskProgressBlock;
}

void QVTransferService::reportDecodeProgress(quint64 total, quint64 done, const QString &name)
{
    // The getter returns a copy and releases the mutex before the call. The callback may therefore
    // set or clear the block itself without a deadlock, and a block replaced meanwhile stays alive
    // until this call returns.
    if (const QVTransferProgressBlock block = decodeProgressBlock())
        block(total, done, name);
}

void QVTransferService::reportEncodeProgress(quint64 total, quint64 done, const QString &name)
{
    if (const QVTransferProgressBlock block = encodeProgressBlock())
        block(total, done, name);
}

void QVTransferService::reportOperateDiskProgress(quint64 total, quint64 done, const ProtectPtr &item)
{
    // Since the slot is read for each report, a block set in the middle of a run takes effect with
    // the next one.
    if (const QVOperateDiskProgressBlock block = operateDiskProgressBlock())
        block(total, done, item);
}

// ---- starts, answers, cancels ----

namespace {

// Turns the pipeline's reports into results for the caller's callback.
QVTransferPipeline::ReportBlock resultBlock(const QString &area,
                                            const QVTransferService::QVTransferComplateBlock &completion)
{
    // Without a completion there is nothing to translate. committingReports tests for an empty
    // block, so the run's batch is still committed at each report.
    if (!completion)
        return {};
    return [area, completion](const QVTransferPipeline::Report &report) {
        if (report.stopCode == 0) {
            completion(QVDiskResultObjct(0, QString(), QString()));
            return;
        }
        // The stop code travels as text: stop 5 becomes a result of -1 with the area and "5", the
        // same form a refusal has.
        QVDiskResultObjct result(-1, area, QString::number(report.stopCode));
        // The test is for null, not for empty: a null name means the report carries none, while an
        // empty one is still passed on.
        if (!report.existFileName.isNull())
            result.setExistFileName(report.existFileName);
        if (!report.errorFileName.isNull())
            result.setErrorFileName(report.errorFileName);
        result.setErrorReason(report.errorReason);
        completion(result);
    };
}

// The completion runs on the caller's thread, before the refused start returns.
void refuse(const QVTransferService::QVTransferComplateBlock &completion, const QString &area, const char *code)
{
    if (completion)
        completion(QVDiskResultObjct(-1, area, QString::fromLatin1(code)));
}

// Keeps the order and any duplicates. The starts rely on it: a list of nulls alone comes out empty
// and is refused with "3", and later code can dereference the items it is given.
template <class T>
QList<std::shared_ptr<T>> withoutNulls(const QList<std::shared_ptr<T>> &list)
{
    QList<std::shared_ptr<T>> copy;
    copy.reserve(list.size());
    for (const auto &item : list)
        if (item)
            copy.append(item);
    return copy;
}

} // namespace

void QVTransferService::startDecoderSelectedProtectFile(const ProtectList &files, const ComputerPtr &computerFolder,
                                                        const QVTransferComplateBlock &completionBlock)
{
    startDecode(m_decodePipeline, files, computerFolder, completionBlock, true);
}

void QVTransferService::exportDecodeSelectedProtectFile(const ProtectList &files, const ComputerPtr &computerFolder,
                                                        const QVTransferComplateBlock &completionBlock)
{
    // The call comes back only once the run has ended, stopped or been refused, so the cancel that
    // follows does not cut off a copy still under way in it.
    startDecode(m_exportDecodePipeline, files, computerFolder, completionBlock, false);
    // Nobody answers a stop of the export: its run ends here.
    m_exportDecodePipeline.cancel();
}

void QVTransferService::startDecode(QVTransferPipeline &pipeline, const ProtectList &files,
                                    const ComputerPtr &computerFolder, const QVTransferComplateBlock &completionBlock,
                                    bool reportsProgress)
{
    // The order of the checks shows in the result: with no mount the code is "1", even if the list
    // is empty as well.
    if (!m_session.mountSucess())
        return refuse(completionBlock, QVErrorEare::Decode, "1");
    if (!m_session.isLogin())
        return refuse(completionBlock, QVErrorEare::Decode, "2");
    const ProtectList items = withoutNulls(files);
    if (items.isEmpty())
        return refuse(completionBlock, QVErrorEare::Decode, "3");
    if (!computerFolder)
        return refuse(completionBlock, QVErrorEare::Decode, "4");
    // The scope must stay a named local, because it has to last through pipeline.start, up to the
    // run's first stop. It is gone once this method returns, so a run waiting for an answer does
    // not hold it.
    const QVSessionActivity::Scope work(m_session.activity(), QVSessionActivity::Work::Transfer);
    if (!work)
        return refuse(completionBlock, QVErrorEare::Decode, "11");
    const quint64 total = m_treeService.allSelectedProtectFileSize(items);
    QVNamedProgressSlot progress;
    // The lambda leads back to this service instead of binding the block set now, so clearing the
    // slot also silences a run already started.
    if (reportsProgress)
        progress = [this](quint64 all, quint64 done, const QString &name) { reportDecodeProgress(all, done, name); };
    // Its reports too come after the run handed its new nodes to the tree.
    const auto run = makeDecodeRun(context(), items, computerFolder, std::move(progress));
    // The pipeline gets the run itself, while the report block keeps only a weak pointer to it and
    // so does not prolong its life. The wrapping order matters: the commit comes first, then the
    // caller's completion, which can thus be told of a failed commit.
    pipeline.start(run, total, QVTransferSteps::committingReports(run, resultBlock(QVErrorEare::Decode, completionBlock)));
}

void QVTransferService::startEncoderSelectedFilePath(const ComputerList &files, const ProtectPtr &protectFolderWrapper,
                                                     const QVTransferComplateBlock &completion)
{
    if (!m_session.mountSucess())
        return refuse(completion, QVErrorEare::Encode, "1");
    if (!m_session.isLogin())
        return refuse(completion, QVErrorEare::Encode, "2");
    const ComputerList items = withoutNulls(files);
    if (items.isEmpty())
        return refuse(completion, QVErrorEare::Encode, "3");
    if (!protectFolderWrapper)
        return refuse(completion, QVErrorEare::Encode, "4");
    const QVSessionActivity::Scope work(m_session.activity(), QVSessionActivity::Work::Transfer);
    if (!work)
        return refuse(completion, QVErrorEare::Encode, "11");
    // The folders are walked in full on the caller's thread before the first byte is copied, so a
    // deep selection delays the start.
    const quint64 total = allSelectedComputerFileSize(items);
    const auto run = makeEncodeRun(context(), items, protectFolderWrapper,
                                   [this](quint64 all, quint64 done, const QString &name) {
                                       reportEncodeProgress(all, done, name);
                                   });
    m_encodePipeline.start(run, total,
                           QVTransferSteps::committingReports(run, resultBlock(QVErrorEare::Encode, completion)));
}

void QVTransferService::operateDiskFile(const ProtectList &files, const ProtectPtr &destanceWrapper, bool isCopy,
                                        const QVTransferComplateBlock &completion)
{
    if (!m_session.mountSucess())
        return refuse(completion, QVErrorEare::OperateDisk, "1");
    if (!m_session.isLogin())
        return refuse(completion, QVErrorEare::OperateDisk, "2");
    const ProtectList items = withoutNulls(files);
    if (items.isEmpty())
        return refuse(completion, QVErrorEare::OperateDisk, "3");
    if (!destanceWrapper)
        return refuse(completion, QVErrorEare::OperateDisk, "4");
    // Applies to a copy as well as a move. The nodes are compared by identity, not by path, and
    // first() is valid here because an empty list was refused above and nulls were dropped.
    if (items.first()->parentWrapper() == destanceWrapper)
        return refuse(completion, QVErrorEare::OperateDisk, "10");
    const QVSessionActivity::Scope work(m_session.activity(), QVSessionActivity::Work::Transfer);
    if (!work)
        return refuse(completion, QVErrorEare::OperateDisk, "11");
    const quint64 total = m_treeService.allSelectedProtectFileSize(items);
    const auto run = makeOperateDiskRun(
        context(), items, destanceWrapper, isCopy,
        [this](quint64 all, quint64 done, const ProtectPtr &item) { reportOperateDiskProgress(all, done, item); },
        [this](const ProtectList &folders, const QSet<const QVProtectFileWrapper *> &gone) {
            // The set holds raw pointers that only identify nodes; it keeps none of them alive.
            m_treeService.removeProtectedNodes(folders, {}, gone);
        });
    m_operateDiskPipeline.start(run, total,
                                QVTransferSteps::committingReports(run, resultBlock(QVErrorEare::OperateDisk, completion)));
}

// These go on without a choice; the answer methods below hand the caller's number to the pipeline
// as it is, with no range check here.
void QVTransferService::continueDecodeFiles() { m_decodePipeline.step(); }
void QVTransferService::continueEncodeFile() { m_encodePipeline.step(); }
void QVTransferService::continueOperateDiskFiles() { m_operateDiskPipeline.step(); }

void QVTransferService::continueDecodeFileWithIsExistType(quint64 type) { m_decodePipeline.answerExist(type); }
void QVTransferService::continueEncodeFileWithIsExistType(quint64 type) { m_encodePipeline.answerExist(type); }
void QVTransferService::continueOperateDiskFileWithIsExistType(quint64 type)
{
    m_operateDiskPipeline.answerExist(type);
}

void QVTransferService::continueDecodeFileWithIsErrorType(quint64 type) { m_decodePipeline.answerError(type); }
void QVTransferService::continueEncodeFileWithIsErrorType(quint64 type) { m_encodePipeline.answerError(type); }
void QVTransferService::continueOperateDiskFileWithIsErrorType(quint64 type)
{
    m_operateDiskPipeline.answerError(type);
}

// Only this pipeline has such an answer, since only here do source and destination lie in the same
// tree, where a folder could be put inside itself.
void QVTransferService::continueOperateDiskFileWithIsToSelfType(quint64 type)
{
    m_operateDiskPipeline.answerIntoItself(type);
}

void QVTransferService::cancelDecodeFile() { m_decodePipeline.cancel(); }
void QVTransferService::cancelEncodeFile() { m_encodePipeline.cancel(); }
void QVTransferService::cancelOperateDiskFiles() { m_operateDiskPipeline.cancel(); }

// Only requests the end: a call running on another thread may still be at work when this returns,
// so follow it with waitUntilIdle before taking away anything the runs use.
void QVTransferService::cancelAll()
{
    cancelDecodeFile();
    cancelEncodeFile();
    cancelOperateDiskFiles();
    m_exportDecodePipeline.cancel();
}

// The pipelines are asked one after the other, so the answer is a snapshot that a start on another
// thread can outdate at once.
bool QVTransferService::isBusy() const
{
    for (const QVTransferPipeline *pipeline :
         {&m_decodePipeline, &m_exportDecodePipeline, &m_encodePipeline, &m_operateDiskPipeline})
        if (pipeline->isBusy())
            return true;
    return false;
}

// Cancel all pipelines before this, or a copy in progress is waited out. Do not call it from a
// transfer callback: the call that runs the callback could not return, and the wait would not end.
void QVTransferService::waitUntilIdle()
{
    m_decodePipeline.waitUntilIdle();
    m_exportDecodePipeline.waitUntilIdle();
    m_encodePipeline.waitUntilIdle();
    m_operateDiskPipeline.waitUntilIdle();
}

// ---- sizes of computer items ----

quint64 QVTransferService::allSelectedComputerFileSize(const ComputerList &files)
{
    // A file of 20 bytes beside a folder holding files of 100 and 50 gives 170; an empty list
    // gives 0. An item listed twice, or listed along with its folder, is counted twice.
    quint64 total = 0;
    for (const ComputerPtr &file : files)
        total += computerWrapperSize(file);
    return total;
}

quint64 QVTransferService::computerWrapperSize(const ComputerPtr &file)
{
    // A null counts as 0, which matters because callers can reach this static method without the
    // filter the starts apply.
    if (!file)
        return 0;
    if (!file->isDirectory())
        return file->fileAttributes().fileSize;
    quint64 total = 0;
    // Hidden items are left out only here, among a folder's children: a hidden file passed in
    // directly still counts with its full size. An empty folder adds 0.
    for (const ComputerPtr &child : file->allWithoutHiddenFileSubFileArray())
        total += computerWrapperSize(child);
    return total;
}

