// The transfer state machine on its own, over a run whose "destination" is
// an in-memory set of names: conflicts, answers, keep-both names, progress,
// cancel and long selections.
#include "QVTransferPipeline.h"

#include <QThread>
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// Scripts one source item. The tables fill it by position, so field order matters: {"a", false, 2}
// is a file named "a" that fails twice before it copies.
struct FakeItem
{
    QString name;
    bool folder = false;
    int failures = 0;       // how many times copying it fails before it works
    bool intoItself = false;
    qint64 size = 0;        // bytes copied in chunks (files)
};

// Records everything the pipeline does, in order, as short texts.
class FakeRun : public QVTransferPipeline::Run
{
public:
    std::vector<FakeItem> items;
    // Tests that fill this directly must use lower case, because targetExists lowers the asked
    // name first. That is how "A.TXT" and "a.txt" come to conflict.
    std::set<QString> destination;  // names present, lower case
    std::vector<std::string> *log = nullptr;
    // Runs inside each write, so a test can act in the middle of a file.
    std::function<void()> duringChunk;
    int chunksSeen = 0;

    qint64 count() const override { return static_cast<qint64>(items.size()); }
    bool isFolder(qint64 i) const override { return items[size_t(i)].folder; }
    QString fileName(qint64 i) const override { return items[size_t(i)].name; }
    void reportStart(QVTransferPipeline &, qint64 i) override
    {
        if (log)
            log->push_back("start " + items[size_t(i)].name.toStdString());
    }
    bool goesIntoItself(qint64 i) const override { return items[size_t(i)].intoItself; }
    bool targetExists(qint64, const QString &name) const override
    {
        return destination.count(name.toLower()) != 0;
    }
    QVTransferPipeline::Outcome copyFolder(QVTransferPipeline &p, qint64 i, const QString &name) override
    {
        return copy(p, i, name);
    }
    QVTransferPipeline::Outcome copyFile(QVTransferPipeline &p, qint64 i, const QString &name) override
    {
        return copy(p, i, name);
    }

private:
    // Serves files and folders alike. A scripted failure comes first and moves no bytes; otherwise
    // item.size bytes pass through copyChunks. The name enters destination after Done, so a failed
    // or cancelled copy leaves no target behind.
    QVTransferPipeline::Outcome copy(QVTransferPipeline &p, qint64 i, const QString &name)
    {
        FakeItem &item = items[size_t(i)];
        if (item.failures > 0) {
            --item.failures;
            if (log)
                log->push_back("fail " + name.toStdString());
            return QVTransferPipeline::Outcome::Failed;
        }
        qint64 left = item.size;
        // Leaves the buffer untouched and just counts: ChunkSize + 1 bytes yield ChunkSize, then
        // 1, then 0, which marks the end of the source.
        auto read = [&](char *, qint64 capacity) {
            const qint64 n = std::min(left, capacity);
            left -= n;
            return n;
        };
        auto write = [&](const char *, qint64) {
            ++chunksSeen;
            if (duringChunk)
                duringChunk();
            return true;
        };
        auto report = [&] {
            if (log)
                log->push_back("chunk " + std::to_string(p.doneBytes()) + "/" + std::to_string(p.totalBytes()));
        };
        const auto result = p.copyChunks(read, write, QVTransferPipeline::ChunkEnd::AtEndOfSource, 0, report);
        if (result.outcome != QVTransferPipeline::Outcome::Done)
            return result.outcome;
        destination.insert(name.toLower());
        if (log)
            log->push_back("copy " + name.toStdString());
        return QVTransferPipeline::Outcome::Done;
    }
};

// Empty names are left out, so a stop without a name reads just "report 9".
std::string describe(const QVTransferPipeline::Report &r)
{
    if (r.stopCode == 0)
        return "report ok";
    std::string text = "report " + std::to_string(r.stopCode);
    if (!r.existFileName.isEmpty())
        text += " exist=" + r.existFileName.toStdString();
    if (!r.errorFileName.isEmpty())
        text += " error=" + r.errorFileName.toStdString();
    return text;
}

// The same number means different things by kind: 3 keeps both for all conflicts under 'e' but
// cancels the run under 'r'.
struct Answer
{
    char kind;  // 'e' exist, 'r' error, 's' into itself, 'c' cancel
    quint64 code;
};

struct TableCase
{
    const char *what;
    std::vector<FakeItem> items;
    std::vector<QString> existing;
    std::vector<Answer> answers;
    std::vector<std::string> expected;  // the log, starts left out
};

} // namespace

// Each row plays one run against its answers and compares the log. Stop codes are 5 and 7 for
// folders, 6 and 8 for files, 9 for an item going into itself and 0 for the end. After an error
// answer the failed item is run again before the answer applies: in the row with two failures for
// "a" and one for "b", "a" fails again and is skipped, while "b" succeeds on its second try.
TEST(QVTransferPipeline, ConflictAndAnswerTable)
{
    // In the row where "a(0)" fails, keep-both held for that one attempt. The re-run asks for
    // plain "a", meets the conflict again, and error answer 2 skips it without a new stop.
    const std::vector<TableCase> cases = {
        {"no conflict", {{"a.txt"}, {"b"}}, {}, {}, {"copy a.txt", "copy b", "report ok"}},
        {"file conflict stops with 6, skip this one (2), the next conflict stops again",
         {{"a.txt"}, {"b.txt"}, {"c.txt"}}, {"A.TXT", "c.txt"}, {{'e', 2}, {'e', 2}},
         {"report 6 exist=a.txt", "copy b.txt", "report 6 exist=c.txt", "report ok"}},
        {"folder conflict stops with 5, skip all later conflicts (1)",
         {{"P", true}, {"Q", true}, {"x"}}, {"p", "q"}, {{'e', 1}},
         {"report 5 exist=P", "copy x", "report ok"}},
        {"keep both for this item (4), the next conflict stops again",
         {{"a.txt"}, {"b.txt"}}, {"a.txt", "b.txt"}, {{'e', 4}, {'e', 2}},
         {"report 6 exist=a.txt", "copy a(0).txt", "report 6 exist=b.txt", "report ok"}},
        {"keep both for all (3) renames every later conflict",
         {{"a.txt"}, {"b.txt"}, {"Photos", true}}, {"a.txt", "b.txt", "photos"}, {{'e', 3}},
         {"report 6 exist=a.txt", "copy a(0).txt", "copy b(0).txt", "copy Photos(0)", "report ok"}},
        {"failure stops with 8, skip this one (2); a second failure stops again",
         {{"a", false, 2}, {"b", false, 1}}, {}, {{'r', 2}, {'r', 2}},
         {"fail a", "report 8 error=a", "fail a", "fail b", "report 8 error=b", "copy b", "report ok"}},
        {"folder failure stops with 7, skip all failures (1)",
         {{"D", true, 5}, {"E", true, 5}, {"f"}}, {}, {{'r', 1}},
         {"fail D", "report 7 error=D", "fail D", "fail E", "copy f", "report ok"}},
        {"error answer 1 also skips later conflicts without stopping",
         {{"a", false, 2}, {"b"}, {"c"}}, {"b"}, {{'r', 1}},
         {"fail a", "report 8 error=a", "fail a", "copy c", "report ok"}},
        {"error answer 2 after a failure: the re-run meets a conflict and is skipped",
         {{"a", false, 1}, {"b"}}, {"a"}, {{'e', 4}, {'r', 2}},
         {"report 6 exist=a", "fail a(0)", "report 8 error=a", "copy b", "report ok"}},
        {"error answer 3 cancels the run: nothing more is reported",
         {{"a", false, 2}, {"b"}}, {}, {{'r', 3}}, {"fail a", "report 8 error=a", "fail a"}},
        {"into itself stops with 9 without a name; answer 1 skips it and later ones",
         {{"A", true, 0, true}, {"B", true, 0, true}, {"c"}}, {}, {{'s', 1}},
         {"report 9", "copy c", "report ok"}},
        {"into itself, answer 2 cancels", {{"A", true, 0, true}, {"c"}}, {}, {{'s', 2}}, {"report 9"}},
        {"cancel while paused reports nothing, an answer after it neither",
         {{"a"}, {"b"}}, {"a"}, {{'c', 0}, {'e', 2}}, {"report 6 exist=a"}},
        {"an unknown answer stops again", {{"a"}}, {"a"}, {{'e', 7}, {'e', 2}},
         {"report 6 exist=a", "report 6 exist=a", "report ok"}},
    };

    for (const TableCase &c : cases) {
        SCOPED_TRACE(c.what);
        // Declared before run and pipeline so that it outlives both; the run and the report
        // callback write to it.
        std::vector<std::string> log;
        auto run = std::make_shared<FakeRun>();
        run->items = c.items;
        run->log = &log;
        for (const QString &name : c.existing)
            run->destination.insert(name.toLower());

        QVTransferPipeline pipeline;
        // start works on the calling thread and returns once the run has paused or ended, so
        // answers can follow without waiting. Each answer carries the run on to its next stop in
        // the same way.
        pipeline.start(run, 0, [&](const QVTransferPipeline::Report &r) { log.push_back(describe(r)); });
        for (const Answer &a : c.answers) {
            switch (a.kind) {
            case 'e': pipeline.answerExist(a.code); break;
            case 'r': pipeline.answerError(a.code); break;
            case 's': pipeline.answerIntoItself(a.code); break;
            default: pipeline.cancel(); break;
            }
        }
        // Start lines repeat when an item is run again and would clutter the table; the progress
        // test below checks them.
        std::vector<std::string> withoutStarts;
        for (const std::string &line : log)
            if (line.rfind("start ", 0) != 0)
                withoutStarts.push_back(line);
        EXPECT_EQ(withoutStarts, c.expected);
    }
}

TEST(QVTransferPipeline, KeptCopyNames)
{
    struct Case { const char *name; bool folder; int n; const char *expected; };
    const Case cases[] = {
        {"a.txt", false, 0, "a(0).txt"},
        {"a.txt", false, 1, "a(1).txt"},
        {"notes", false, 0, "notes(0)"},
        {".profile", false, 0, ".profile(0)"},
        {"a.", false, 0, "a(0)"},  // an empty extension goes with its dot
        {"a.", true, 0, "a.(0)"},
        {"archive.tar.gz", false, 2, "archive.tar(2).gz"},
        {"Photos", true, 0, "Photos(0)"},
        {"v1.2", true, 0, "v1.2(0)"},
        {"odd%1.txt", false, 3, "odd%1(3).txt"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(QVTransferPipeline::keptCopyName(QString::fromUtf8(c.name), c.folder, c.n),
                  QString::fromUtf8(c.expected)) << c.name;

    // The first free candidate, counted from the item's own name.
    std::vector<std::string> log;
    auto run = std::make_shared<FakeRun>();
    run->items = {{"a.txt"}};
    run->destination = {"a.txt", "a(0).txt"};
    run->log = &log;
    QVTransferPipeline pipeline;
    pipeline.start(run, 0, [&](const QVTransferPipeline::Report &r) { log.push_back(describe(r)); });
    pipeline.answerExist(4);
    EXPECT_EQ(log.back(), "report ok");
    EXPECT_EQ(log[log.size() - 2], "copy a(1).txt");
}

TEST(QVTransferPipeline, ProgressReportsStartsChunksAndTheRepeatedStart)
{
    const qint64 chunk = QVTransferPipeline::ChunkSize;
    std::vector<std::string> log;
    auto run = std::make_shared<FakeRun>();
    run->items = {{"one", false, 0, false, chunk + 1}, {"two", false, 1, false, 5}, {"three", false, 0, false, 0}};
    run->log = &log;
    // "two" counts its 5 bytes once although it is tried twice, and "three" is empty, so the total
    // is ChunkSize + 6.
    const quint64 total = quint64(chunk) + 1 + 5;
    QVTransferPipeline pipeline;
    int reports = 0;
    pipeline.start(run, total, [&](const QVTransferPipeline::Report &r) { ++reports; log.push_back(describe(r)); });
    // start has returned at the failure of "two", so this is the one report so far.
    EXPECT_EQ(reports, 1);
    pipeline.answerError(2);  // "two" failed once only: the re-run copies it
    const std::string t = std::to_string(total);
    const std::vector<std::string> expected = {
        "start one", "chunk " + std::to_string(chunk) + "/" + t, "chunk " + std::to_string(chunk + 1) + "/" + t,
        "copy one", "start two", "fail two", "report 8 error=two",
        "start two", "copy two", "start three", "copy three", "report ok"};
    std::vector<std::string> expectedAfter = expected;
    // Index 8 is the place of "copy two". Its re-run writes 5 bytes just before that, which takes
    // the counter to ChunkSize + 6. The failed attempt added nothing, and the empty file gives no
    // chunk line.
    expectedAfter.insert(expectedAfter.begin() + 8, "chunk " + std::to_string(chunk + 6) + "/" + t);
    EXPECT_EQ(log, expectedAfter);
    EXPECT_EQ(reports, 2);
}

TEST(QVTransferPipeline, CancelFromAnotherThreadDuringAChunkReportsNothing)
{
    std::vector<std::string> log;
    auto run = std::make_shared<FakeRun>();
    run->items = {{"big", false, 0, false, 4 * QVTransferPipeline::ChunkSize}, {"next"}};
    QVTransferPipeline pipeline;
    int reports = 0;
    // Holds run by reference. A copied shared_ptr, stored inside the object it owns, would form a
    // cycle and keep the run alive.
    run->duringChunk = [&] {
        if (run->chunksSeen == 2) {
            // Joined inside the write, so cancel has finished before the chunk returns. The
            // pipeline must therefore not hold, while it calls the run, a lock that cancel needs,
            // or the join would not return.
            std::thread other([&] { pipeline.cancel(); });
            other.join();
        }
    };
    pipeline.start(run, 0, [&](const QVTransferPipeline::Report &) { ++reports; });
    // The file has four chunks; the cancel during the second must keep the rest from being
    // written.
    EXPECT_EQ(run->chunksSeen, 2);
    EXPECT_EQ(reports, 0);
    EXPECT_TRUE(run->destination.empty());
    EXPECT_TRUE(pipeline.isCancelled());
    // The dropped run stays dropped.
    pipeline.step();
    pipeline.answerExist(1);
    EXPECT_EQ(reports, 0);
}

// The first run is paused at its conflict when the second starts. The answer must reach the second
// run, which copies "b", stops at "a" and skips it, while the first gets no further report and its
// destination stays as it was.
TEST(QVTransferPipeline, ANewStartWhilePausedDropsTheOldRun)
{
    auto first = std::make_shared<FakeRun>();
    first->items = {{"a"}};
    first->destination = {"a"};
    QVTransferPipeline pipeline;
    int firstReports = 0;
    std::vector<int> secondCodes;
    pipeline.start(first, 0, [&](const QVTransferPipeline::Report &) { ++firstReports; });
    EXPECT_EQ(firstReports, 1);

    auto second = std::make_shared<FakeRun>();
    second->items = {{"b"}, {"a"}};
    second->destination = {"a"};
    pipeline.start(second, 0, [&](const QVTransferPipeline::Report &r) { secondCodes.push_back(r.stopCode); });
    pipeline.answerExist(2);
    EXPECT_EQ(firstReports, 1);
    EXPECT_EQ(secondCodes, (std::vector<int>{QVTransferPipeline::FileExists, 0}));
    EXPECT_EQ(second->destination.count("b"), 1u);
    EXPECT_TRUE(first->destination.count("a") && first->destination.size() == 1);
}

TEST(QVTransferPipeline, EndAndCancelRunTheCancelHook)
{
    int cleared = 0;
    QVTransferPipeline pipeline([&] { ++cleared; });
    auto run = std::make_shared<FakeRun>();
    run->items = {{"a"}};
    // No report function is given, so the end of a run has to cope with an empty one.
    pipeline.start(run, 0, {});
    EXPECT_EQ(cleared, 1);  // the end of a run goes through cancel
    EXPECT_TRUE(pipeline.isCancelled());
    // A run without items ends inside start, and its end runs the hook once more.
    pipeline.start(std::make_shared<FakeRun>(), 0, {});
    EXPECT_EQ(cleared, 2);
}

// 100,000 items on a thread with a 512 KiB stack: a step per nested call
// would need far more than that.
TEST(QVTransferPipeline, LongSelectionsDoNotGrowTheStack)
{
    auto run = std::make_shared<FakeRun>();
    for (int i = 0; i < 100000; ++i)
        run->items.push_back({QStringLiteral("f%1").arg(i)});
    QVTransferPipeline pipeline;
    int reports = 0;
    QThread *thread = QThread::create([&] {
        pipeline.start(run, 0, [&](const QVTransferPipeline::Report &r) {
            ++reports;
            EXPECT_EQ(r.stopCode, 0);
        });
    });
    // Has to come before start, since the size is applied when the thread is created.
    thread->setStackSize(512 * 1024);
    thread->start();
    thread->wait();  // the test program's time limit catches a hang
    // A QThread must not be destroyed while it runs, so the wait comes first; it also puts the
    // thread's writes before the reads below.
    delete thread;
    EXPECT_EQ(reports, 1);
    // The names are distinct, so the size of the set equals the number of items copied.
    EXPECT_EQ(run->destination.size(), 100000u);
}
