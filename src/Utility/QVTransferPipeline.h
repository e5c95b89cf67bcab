#pragma once
// The state machine behind the three transfers of QVDiskFileManager (decode,
// encode, copy or move). It is written once; what differs by direction lives
// in a Run (its selection, destination, conflict test and copy steps).
//
// A run takes the selected items one at a time. An item that meets a name
// conflict, fails, or (copy or move) would go into itself stops the run with
// a stop code and the run waits; an answer stores its code and runs the same
// item again. Steps hand over to each other in a loop, so a long selection
// never deepens the stack.
//
// Threads: start, step and the answers of one pipeline are serialised by one
// lock held for the whole call. cancel() never waits for a running call: it
// raises a flag that the running call reads after every chunk and drops the
// recorded run; the run's state sits under a second lock that is only ever
// held for a few field copies, never across I/O or a callback.
// Callbacks run on the calling thread with no lock of the pipeline's held
// except the call lock: a callback must not call start, step or an answer
// of the same pipeline (cancel is fine).
#include "QVSerialCall.h"

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>

class QVTransferPipeline
{
public:
    // Stop codes of a paused run.
    static constexpr int FolderExists = 5;
    static constexpr int FileExists = 6;
    static constexpr int FolderFailed = 7;
    static constexpr int FileFailed = 8;
    static constexpr int IntoItself = 9;

    // Files are copied in chunks of this size.
    static constexpr qint64 ChunkSize = 2 * 1024 * 1024;

    enum class Outcome { Done, Failed, Cancelled };

    // What a run reports: stopCode 0 is the end of a whole run, else a stop.
    struct Report
    {
        int stopCode = 0;
        QString existFileName;  // stops 5 and 6: the selected item's name
        QString errorFileName;  // stops 7 and 8: the selected item's name, or what in it failed
        QString errorReason;    // stops 7 and 8: a message key for why, when the run knows
    };
    using ReportBlock = std::function<void(const Report &)>;

    // The direction-specific part of one run. Called only from inside a
    // start, step or answer call of its pipeline.
    class Run
    {
    public:
        virtual ~Run() = default;
        virtual qint64 count() const = 0;
        virtual bool isFolder(qint64 index) const = 0;
        virtual QString fileName(qint64 index) const = 0;
        // The progress report at the start of an item.
        virtual void reportStart(QVTransferPipeline &pipeline, qint64 index) = 0;
        // Folder items only; copy or move alone has this test.
        virtual bool goesIntoItself(qint64 index) const;
        // Does an item named `name` of the same kind already exist where the item goes?
        virtual bool targetExists(qint64 index, const QString &name) const = 0;
        virtual Outcome copyFolder(QVTransferPipeline &pipeline, qint64 index, const QString &name) = 0;
        virtual Outcome copyFile(QVTransferPipeline &pipeline, qint64 index, const QString &name) = 0;
        // Why the last copyFolder or copyFile failed, when the run knows: a
        // message key, and the name of what failed inside a folder item
        // (empty: the item itself). Taken once per failure.
        struct Failure
        {
            QString reason;
            QString name;
        };
        virtual Failure takeFailure() { return {}; }
    };

    // onCancel runs at the end of every cancel (and so of every run), after
    // the run is dropped; the manager clears its progress callback there.
    explicit QVTransferPipeline(std::function<void()> onCancel = {});
    QVTransferPipeline(const QVTransferPipeline &) = delete;
    QVTransferPipeline &operator=(const QVTransferPipeline &) = delete;

    // Records a run (replacing any paused one, which never reports again) and
    // runs it up to its next stop, its end or a cancel.
    void start(std::shared_ptr<Run> run, quint64 totalBytes, ReportBlock block);
    // One step: the item at the current index, and on up to the next stop.
    void step();
    // Store an answer, then step.
    void answerExist(quint64 code);
    void answerError(quint64 code);
    void answerIntoItself(quint64 code);
    // Drops the run; a running call ends at its next chunk or step without a report.
    void cancel();
    // Returns once no start, step or answer call is running (a cancelled
    // one has then removed its partial file); at once from inside a call.
    void waitUntilIdle() { m_call.waitUntilIdle(); }

    // A run is recorded (running or paused for an answer) or a call still
    // runs, a cancelled one perhaps removing its partial file.
    bool isBusy() const;

    // For the steps of a run.
    bool isCancelled() const { return m_cancel.load(std::memory_order_acquire); }
    quint64 totalBytes() const;
    quint64 doneBytes() const;

    // Reads a chunk into the buffer: bytes read, 0 at the end, -1 on failure.
    using ChunkRead = std::function<qint64(char *buffer, qint64 capacity)>;
    // Writes a chunk: true when every byte was taken.
    using ChunkWrite = std::function<bool(const char *bytes, qint64 length)>;
    enum class ChunkEnd {
        AtEndOfSource,  // read until the source gives no more
        AtByteCount,    // done once byteCount bytes are copied; an earlier end fails
    };
    struct ChunkResult
    {
        Outcome outcome = Outcome::Done;
        quint64 bytes = 0;
    };
    // Copies one file through a 2 MiB buffer: after every chunk the cancel
    // flag is read, the bytes done grow and reportChunk is called. On
    // Cancelled the caller closes its handles and deletes the destination.
    ChunkResult copyChunks(const ChunkRead &read, const ChunkWrite &write, ChunkEnd end,
                           quint64 byteCount, const std::function<void()> &reportChunk);
    // The same loop outside a run: afterChunk (if any) gets each chunk's
    // size once it is written and returns false to cancel.
    static ChunkResult copyChunkLoop(const ChunkRead &read, const ChunkWrite &write, ChunkEnd end,
                                     quint64 byteCount, const std::function<bool(qint64)> &afterChunk);

    // The n-th kept-copy name of an item: Photos(0); a(0).txt; notes(0); .profile(0); a(0) for "a.".
    static QString keptCopyName(const QString &name, bool isFolder, int n);

private:
    enum class Next { Continue, Halt };
    void runSteps();
    void answer(quint64 &slot, quint64 code);
    Next stepOnce(quint64 generation);
    Next advance(quint64 generation, qint64 index);
    Next stop(quint64 generation, int code, const QString &name, const QString &reason = {});
    Next failed(quint64 generation, qint64 index, int code, const QString &name, const QString &reason = {});
    QString firstFreeName(const Run &run, qint64 index, const QString &name, bool isFolder) const;
    // Runs use under the state lock while generation is still the current
    // one; false once a start or a cancel has moved on (the caller halts).
    template <typename Use>
    bool whileCurrent(quint64 generation, Use use);

    std::function<void()> m_onCancel;
    QVSerialCall m_call;

    mutable std::mutex m_stateMutex;
    quint64 m_generation = 0;  // bumped by start and cancel: a stale call stops
    std::shared_ptr<Run> m_run;
    qint64 m_index = 0;
    quint64 m_totalBytes = 0;
    quint64 m_doneBytes = 0;
    ReportBlock m_block;
    quint64 m_existType = 0;
    quint64 m_errorType = 0;
    quint64 m_intoItselfType = 0;

    std::atomic<bool> m_cancel{false};
};
