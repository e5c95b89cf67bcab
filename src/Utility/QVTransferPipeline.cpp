/*
 * Runs a selection of items one after another and turns each item's result into one of three
 * moves: go on, pause with a report, or end the run. The public calls take the call lock and enter
 * runSteps, which repeats stepOnce until it returns Halt. stepOnce asks the Run about the item,
 * combines the result with the stored answers and leaves through advance, stop, failed or cancel.
 * These helpers reach the recorded run through whileCurrent, so a call overtaken by a cancel can
 * neither move the index nor report. Pausing leaves the run and its index in place, which is what
 * lets an answer repeat the same item.
 */
#include "QVTransferPipeline.h"

#include <utility>

bool QVTransferPipeline::Run::goesIntoItself(qint64) const
{
    return false;
}

QVTransferPipeline::QVTransferPipeline(std::function<void()> onCancel)
    : m_onCancel(std::move(onCancel))
{
}

void QVTransferPipeline::start(std::shared_ptr<Run> run, quint64 totalBytes, ReportBlock block)
{
    QVSerialCall::Scope call(m_call);
    {
        std::lock_guard state(m_stateMutex);
        ++m_generation;
        m_run = std::move(run);
        m_index = 0;
        m_totalBytes = totalBytes;
        m_doneBytes = 0;
        m_block = std::move(block);
        m_existType = 0;
        m_errorType = 0;
        m_intoItselfType = 0;
        // A run that reaches its end also passes through cancel(), which leaves the flag raised;
        // without this reset the first chunk of the next run would count as cancelled.
        m_cancel.store(false, std::memory_order_release);
    }
    runSteps();
}

void QVTransferPipeline::step()
{
    QVSerialCall::Scope call(m_call);
    runSteps();
}

void QVTransferPipeline::answerExist(quint64 code)
{
    answer(m_existType, code);
}

void QVTransferPipeline::answerError(quint64 code)
{
    answer(m_errorType, code);
}

void QVTransferPipeline::answerIntoItself(quint64 code)
{
    answer(m_intoItselfType, code);
}

// slot is one of the answer fields, guarded by the state mutex.
void QVTransferPipeline::answer(quint64 &slot, quint64 code)
{
    // Taken before the slot is written, so an answer waits for a running call and cannot change a
    // decision halfway through an item.
    QVSerialCall::Scope call(m_call);
    {
        std::lock_guard state(m_stateMutex);
        slot = code;
    }
    runSteps();
}

void QVTransferPipeline::cancel()
{
    m_cancel.store(true, std::memory_order_release);
    // Declared outside the locked block so that the old run and callback are destroyed after the
    // state mutex is released; their destructors may run code that asks this pipeline for its
    // state.
    std::shared_ptr<Run> dropped;
    ReportBlock droppedBlock;
    {
        std::lock_guard state(m_stateMutex);
        ++m_generation;
        dropped = std::move(m_run);
        droppedBlock = std::move(m_block);
        m_run.reset();
        m_block = nullptr;
        m_index = 0;
        m_totalBytes = 0;
        m_doneBytes = 0;
        m_existType = 0;
        m_errorType = 0;
        m_intoItselfType = 0;
    }
    if (m_onCancel)
        m_onCancel();
}

bool QVTransferPipeline::isBusy() const
{
    if (m_call.isRunning())
        return true;
    std::lock_guard state(m_stateMutex);
    return m_run != nullptr;
}

quint64 QVTransferPipeline::totalBytes() const
{
    std::lock_guard state(m_stateMutex);
    return m_totalBytes;
}

quint64 QVTransferPipeline::doneBytes() const
{
    std::lock_guard state(m_stateMutex);
    return m_doneBytes;
}

void QVTransferPipeline::runSteps()
{
    // Read once for the whole loop. A fresh read after a cancel would match again, find no run,
    // take the end-of-run path and call m_onCancel a second time.
    quint64 generation;
    {
        std::lock_guard state(m_stateMutex);
        generation = m_generation;
    }
    while (stepOnce(generation) == Next::Continue) {
    }
}

// use runs with the non-recursive state mutex held, so it may only copy or set fields; calling
// totalBytes(), doneBytes() or cancel() from it would deadlock.
template <typename Use>
bool QVTransferPipeline::whileCurrent(quint64 generation, Use use)
{
    std::lock_guard state(m_stateMutex);
    if (generation != m_generation)
        return false;
    use();
    return true;
}

QVTransferPipeline::Next QVTransferPipeline::advance(quint64 generation, qint64 index)
{
    return whileCurrent(generation, [&] { m_index = index + 1; }) ? Next::Continue : Next::Halt;
}

QVTransferPipeline::Next QVTransferPipeline::stop(quint64 generation, int code, const QString &name,
                                                  const QString &reason)
{
    // The block is copied under the lock and called outside it, so the callback may call cancel(),
    // which takes the same lock and clears m_block.
    ReportBlock block;
    if (!whileCurrent(generation, [&] { block = m_block; }))
        return Next::Halt;
    Report report;
    report.stopCode = code;
    if (code == FolderExists || code == FileExists)
        report.existFileName = name;
    else if (code == FolderFailed || code == FileFailed) {
        report.errorFileName = name;
        report.errorReason = reason;
    }
    if (block && !isCancelled())
        block(report);
    return Next::Halt;
}

// The stored error answer decides after a failure, and after a conflict
// that has no stored exist answer.
QVTransferPipeline::Next QVTransferPipeline::failed(quint64 generation, qint64 index, int code,
                                                    const QString &name, const QString &reason)
{
    // Error answers: 1 skips this and later failures, 2 skips a single one, 3 ends the run without
    // a report, anything else pauses. A 2 is used up by a failure, not by the retry itself: if the
    // repeated item now succeeds, the 2 stays stored for the next item that fails.
    quint64 errorType = 0;
    if (!whileCurrent(generation, [&] {
            errorType = m_errorType;
            if (errorType == 2)
                m_errorType = 0;
        }))
        return Next::Halt;
    switch (errorType) {
    case 1:
    case 2:
        return advance(generation, index);
    case 3:
        cancel();
        return Next::Halt;
    default:
        return stop(generation, code, name, reason);
    }
}

QString QVTransferPipeline::firstFreeName(const Run &run, qint64 index, const QString &name,
                                          bool isFolder) const
{
    // Counts up from 0 until the run reports no such target: with a(0).txt and a(1).txt present,
    // a.txt becomes a(2).txt.
    for (int n = 0;; ++n) {
        QString candidate = keptCopyName(name, isFolder, n);
        if (!run.targetExists(index, candidate))
            return candidate;
    }
}

QVTransferPipeline::Next QVTransferPipeline::stepOnce(quint64 generation)
{
    // This copy keeps the run alive through the step even when cancel() drops the recorded one
    // meanwhile.
    std::shared_ptr<Run> run;
    qint64 index = 0;
    if (!whileCurrent(generation, [&] {
            run = m_run;
            index = m_index;
        }))
        return Next::Halt;

    // No recorded run counts as zero items, so a step on an idle pipeline goes straight to the end
    // branch; an empty selection does too, and reports stop code 0 at once.
    const qint64 count = run ? run->count() : 0;
    if (index >= count) {
        ReportBlock block;
        if (!whileCurrent(generation, [&] { block = m_block; }))
            return Next::Halt;
        if (block && !isCancelled())
            block(Report{});
        cancel();
        return Next::Halt;
    }

    run->reportStart(*this, index);
    const QString name = run->fileName(index);
    const bool isFolder = run->isFolder(index);
    QString target = name;

    // Tested before the name conflict, so such a folder is never offered a kept-copy name. The
    // answer is not cleared here: 1 skips every later folder of this kind in the run as well.
    if (isFolder && run->goesIntoItself(index)) {
        quint64 answer = 0;
        if (!whileCurrent(generation, [&] { answer = m_intoItselfType; }))
            return Next::Halt;
        if (answer == 1)
            return advance(generation, index);
        if (answer == 2) {
            cancel();
            return Next::Halt;
        }
        return stop(generation, IntoItself, name);
    }

    if (run->targetExists(index, name)) {
        // Exist answers: 1 skips and 3 keeps both for the rest of the run; 2 and 4 do the same for
        // one conflict and are then reset to 0. With no answer stored, failed() decides, so an
        // error answer of 1 also skips conflicts.
        quint64 existType = 0;
        if (!whileCurrent(generation, [&] {
                existType = m_existType;
                if (existType == 2 || existType == 4)
                    m_existType = 0;
            }))
            return Next::Halt;
        switch (existType) {
        case 4:
        case 3:
            target = firstFreeName(*run, index, name, isFolder);
            break;
        case 2:
        case 1:
            return advance(generation, index);
        default:
            return failed(generation, index, isFolder ? FolderExists : FileExists, name);
        }
    }

    const Outcome outcome = isFolder ? run->copyFolder(*this, index, target)
                                     : run->copyFile(*this, index, target);
    switch (outcome) {
    case Outcome::Done:
        return advance(generation, index);
    case Outcome::Cancelled:
        return Next::Halt;
    case Outcome::Failed:
        break;
    }
    // Fetched before the stored answer is consulted, so a skipped failure leaves no reason behind
    // for the next one.
    const Run::Failure why = run->takeFailure();
    return failed(generation, index, isFolder ? FolderFailed : FileFailed, why.name.isEmpty() ? name : why.name,
                  why.reason);
}

QVTransferPipeline::ChunkResult QVTransferPipeline::copyChunks(const ChunkRead &read, const ChunkWrite &write,
                                                               ChunkEnd end, quint64 byteCount,
                                                               const std::function<void()> &reportChunk)
{
    return copyChunkLoop(read, write, end, byteCount, [&](qint64 got) {
        // Read before the count grows, so the chunk after which a cancel is seen is not added to
        // the done bytes.
        if (isCancelled())
            return false;
        {
            std::lock_guard state(m_stateMutex);
            m_doneBytes += static_cast<quint64>(got);
        }
        if (reportChunk)
            reportChunk();
        return true;
    });
}

QVTransferPipeline::ChunkResult QVTransferPipeline::copyChunkLoop(const ChunkRead &read, const ChunkWrite &write,
                                                                  ChunkEnd end, quint64 byteCount,
                                                                  const std::function<bool(qint64)> &afterChunk)
{
    ChunkResult result;
    // Left uninitialised: a small file touches only the pages it uses.
    std::unique_ptr<char[]> buffer(new char[static_cast<size_t>(ChunkSize)]);
    for (;;) {
        // Tested before reading, so a byteCount of 0 succeeds without a read. For 5 MiB arriving
        // as 2, 2 and 1 MiB, the fourth test ends the loop.
        if (end == ChunkEnd::AtByteCount && result.bytes >= byteCount)
            return result;
        const qint64 got = read(buffer.get(), ChunkSize);
        if (got < 0) {
            result.outcome = Outcome::Failed;
            return result;
        }
        if (got == 0) {
            // An empty source is Done with 0 bytes under AtEndOfSource, but a failure when bytes
            // are still owed.
            if (end == ChunkEnd::AtByteCount)
                result.outcome = Outcome::Failed;
            return result;
        }
        if (!write(buffer.get(), got)) {
            result.outcome = Outcome::Failed;
            return result;
        }
        if (afterChunk && !afterChunk(got)) {
            result.outcome = Outcome::Cancelled;
            return result;
        }
        result.bytes += static_cast<quint64>(got);
    }
}

QString QVTransferPipeline::keptCopyName(const QString &name, bool isFolder, int n)
{
    if (!isFolder) {
        // The last extension, as a file manager sees it: a leading dot starts none.
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        // Only the last dot splits the name: archive.tar.gz with n = 0 gives archive.tar(0).gz.
        // Passing all parts to one arg() call keeps a "%1" or "%2" inside the name from being
        // replaced.
        if (dot > 0 && dot < name.size() - 1)
            return QStringLiteral("%1(%2).%3").arg(name.left(dot), QString::number(n), name.mid(dot + 1));
        // "a." has an empty extension: the name without it is "a".
        if (dot > 0)
            return QStringLiteral("%1(%2)").arg(name.left(dot), QString::number(n));
    }
    // Folders keep their dots whole, so my.dir becomes my.dir(0).
    return QStringLiteral("%1(%2)").arg(name, QString::number(n));
}
