// The transfer runner over a recording session: reports, estimates, results,
// the conflict prompt's answers and what a cancel leaves queued.
#include "QVBaseViewController.h"
#include "QVClock.h"
#include "QVDiskResultObjct.h"
#include "QVHoverButton.h"
#include "QVProgressAlertView.h"
#include "QVReminderView.h"
#include "QVTool.h"
#include "QVTransferRunner.h"
#include "QVTransmissionErrorView.h"
#include "localized_text.h"
#include "qstring_print.h"
#include "wait_for.h"

#include <QCheckBox>
#include <QLabel>
#include <QStringList>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <mutex>

namespace {

using Kind = QVTransferRunner::Kind;

// Short names for the recorded calls and the failure messages. Anything other than a decode or an
// encode is reported as "operate".
const char *kindName(Kind kind)
{
    return kind == Kind::Decode ? "decode" : kind == Kind::Encode ? "encode" : "operate";
}

// Records what the runner asks and keeps the callbacks of the last start.
class RecordingSession : public QVTransferRunner::Session
{
public:
    // Guards the recorded data, since the runner may call from another thread while the test
    // polls. It is mutable so that the const readers can lock it. The tree is the exception: a
    // test sets it before the run starts.
    mutable std::mutex mutex;
    // Holds answers and cancels, not starts, so an empty list means that the runner has answered
    // nothing yet.
    QStringList calls;
    NameProgress nameProgress;
    NodeProgress nodeProgress;
    // Doubles as the sign that a run has started. It is kept after finish(), which lets a test
    // stop the same run several times.
    Complate completion;
    QStringList startedNames;
    QVProtectFileWrapperPtr tree;

    // Takes the lock itself. The mutex is not recursive, so a caller that already holds it would
    // deadlock.
    void record(const QString &call)
    {
        std::lock_guard<std::mutex> lock(mutex);
        calls.append(call);
    }
    // Returns a copy, so the caller can compare it while further calls come in.
    QStringList recorded() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return calls;
    }
    bool started() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return bool(completion);
    }

    // The kind is dropped: there is one slot for both directions, and a second call replaces the
    // first.
    void setNameProgressBlock(Kind, NameProgress block) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        nameProgress = std::move(block);
    }
    void setOperateDiskProgressBlock(NodeProgress block) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        nodeProgress = std::move(block);
    }
    void startDecoder(const QVProtectFileWrapperList &files, const QVFileWrapperPtr &, Complate c) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Names and completion are stored under one lock, so whoever sees started() return true
        // also finds the complete list of names.
        for (const auto &f : files)
            startedNames.append(f->filePath());
        completion = std::move(c);
    }
    void startEncoder(const QVFileWrapperList &files, const QVProtectFileWrapperPtr &, Complate c) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (const auto &f : files)
            startedNames.append(f->filePath());
        completion = std::move(c);
    }
    // Keeps nothing of the files or the destination; tests of a disk operation look at the answers
    // alone.
    void operateDiskFile(const QVProtectFileWrapperList &, const QVProtectFileWrapperPtr &, bool, Complate c) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        completion = std::move(c);
    }
    void continueWithIsExistType(Kind kind, quint64 type) override
    {
        record(QStringLiteral("exist %1 %2").arg(QLatin1String(kindName(kind))).arg(type));
    }
    void continueWithIsErrorType(Kind kind, quint64 type) override
    {
        record(QStringLiteral("error %1 %2").arg(QLatin1String(kindName(kind))).arg(type));
    }
    void continueOperateDiskFileWithIsToSelfType(quint64 type) override
    {
        record(QStringLiteral("toSelf %1").arg(type));
    }
    void cancel(Kind kind) override { record(QStringLiteral("cancel %1").arg(QLatin1String(kindName(kind)))); }
    void seperateProtectFolderWrapper(const QVProtectFileWrapperPtr &root, QVProtectFileWrapperList &folders,
                                      QVProtectFileWrapperList &files) override
    {
        // The root first, then its subtree, as the session walks it.
        const std::function<void(const QVProtectFileWrapperPtr &)> walk = [&](const QVProtectFileWrapperPtr &node) {
            (node->isDirectory() ? folders : files).append(node);
            for (const auto &child : node->allSubFileArray())
                walk(child);
        };
        walk(root);
    }

    // Reports as the session's worker would make them.
    void report(quint64 total, quint64 done, const QString &name = QStringLiteral("a.bin"))
    {
        NameProgress p;
        {
            // The callback is copied under the lock and called after it is released. It may lead
            // back into the session, for example to record a cancel, and would deadlock if the
            // lock were still held. A run must have been started first: calling an empty
            // std::function throws.
            std::lock_guard<std::mutex> lock(mutex);
            p = nameProgress;
        }
        p(total, done, name);
    }
    // Copies the completion instead of moving it out, for the same reason as above and so that a
    // resumed run can be stopped again.
    void finish(const QVDiskResultObjct &result)
    {
        Complate c;
        {
            std::lock_guard<std::mutex> lock(mutex);
            c = completion;
        }
        c(result);
    }
};

// The path text and the tree link are set separately, so parentPath has to agree with the parent
// passed in. With a parent, the link is made in both directions; without one the node stands alone
// and only its path is known.
QVProtectFileWrapperPtr node(const QString &parentPath, const QString &name, bool isDir,
                             const QVProtectFileWrapperPtr &parent = nullptr)
{
    auto n = QVProtectFileWrapper::create();
    n->setParentFolderPath(parentPath);
    n->setFileName(name);
    n->setIsDirectory(isDir);
    if (parent) {
        n->setParentWrapper(parent);
        parent->appendSubFile(n);
    }
    return n;
}

// A stop of a paused run, as the session reports it.
QVDiskResultObjct stop(int code, const QString &name = QStringLiteral("Report.txt"), const QString &reason = {})
{
    QVDiskResultObjct r(-1, QStringLiteral("7+1"), QString::number(code));
    // The name goes into both fields, so the same helper serves the "already exists" stops and the
    // error stops. An empty reason leaves the choice of text to the code and the direction.
    r.setExistFileName(name);
    r.setErrorFileName(name);
    r.setErrorReason(reason);
    return r;
}

class TransferRunnerTest : public ::testing::Test
{
protected:
    QVBaseViewController presenter;
    std::shared_ptr<RecordingSession> session = std::make_shared<RecordingSession>();
    int protectReloads = 0, computerReloads = 0;
    QVFileWrapperPtr shownFolder = QVFileWrapper::create();
    // Declared last and so destroyed first, while the presenter, the session and the fields its
    // callbacks read are still alive.
    std::unique_ptr<QVTransferRunner> runner;

    void SetUp() override
    {
        presenter.resize(700, 500);
        presenter.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&presenter));
        shownFolder->setFileName(QStringLiteral("Desktop"));
        // The callbacks read the fixture's fields when they are called. A tree or folder set after
        // SetUp is therefore still seen by the run.
        QVTransferRunner::Areas areas;
        areas.protectRoot = [this] { return session->tree; };
        areas.computerTreeSelection = [this] { return shownFolder; };
        areas.reloadProtectArea = [this] { ++protectReloads; };
        areas.reloadComputerArea = [this] { ++computerReloads; };
        runner = std::make_unique<QVTransferRunner>(&presenter, std::move(areas), session);
    }

    // A new session and runner over a presenter with nothing on it, for the
    // next row of a table.
    void reset()
    {
        // A prompt or notice left from the previous row would be found by prompt() or reminder()
        // and taken for the new one.
        for (QVViewController *vc : presenter.presentedViewControllers())
            presenter.dismissViewController(vc);
        // Replaced before SetUp, which passes the current session on to the new runner. The reload
        // counters are not reset here.
        session = std::make_shared<RecordingSession>();
        SetUp();
    }
    void startDecode()
    {
        // Deliberately another folder than shownFolder, which is "Desktop", so that a title shows
        // which of the two the runner used.
        const QVFileWrapperPtr downloads = QVFileWrapper::create();
        downloads->setParentFolderPath(QStringLiteral("/home/u"));
        downloads->setFileName(QStringLiteral("Downloads"));
        runner->decodeSelectedProtectWrapper({node(QStringLiteral("/"), QStringLiteral("a.bin"), false)}, downloads);
        // The start may come later than the call, hence the wait. A failed assertion leaves this
        // helper alone; a test that must stop as well wraps the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(waitFor([this] { return session->started(); }));
    }
    // The number of items matters: stop code 9 brings up a prompt for several items but a plain
    // notice for one.
    void startOperate(int items)
    {
        QVProtectFileWrapperList files;
        for (int i = 0; i < items; ++i)
            files.append(node(QStringLiteral("/"), QStringLiteral("f%1").arg(i), true));
        runner->operateDiskWithSelectedFiles(files, node(QStringLiteral("/"), QStringLiteral("dest"), true), true);
        ASSERT_TRUE(waitFor([this] { return session->started(); }));
    }
    // A run of the kind started and waiting on the session (a disk operation over `items` items).
    void start(Kind kind, int items)
    {
        if (kind == Kind::OperateDisk)
            return startOperate(items);
        if (kind == Kind::Decode)
            return startDecode();
        runner->encodeSelectedComputerFiles({QVFileWrapper::create()}, node(QStringLiteral("/"), QStringLiteral("in"), true));
        ASSERT_TRUE(waitFor([this] { return session->started(); }));
    }
    // Reports reach the dialog through the event queue, so a test has to run the queue before it
    // looks at the dialog.
    void drain() { QCoreApplication::processEvents(); }

    // Filters what is on the presenter by type. The list may include a controller that is still
    // being dismissed.
    template <typename T>
    QList<T *> presented() const
    {
        QList<T *> found;
        for (QVViewController *vc : presenter.presentedViewControllers())
            if (auto *t = qobject_cast<T *>(vc))
                found.append(t);
        return found;
    }
    // Waits up to two seconds and gives null if no prompt appears, so callers assert on the result
    // before using it.
    QVTransmissionErrorView *prompt()
    {
        waitFor([this] { return !presented<QVTransmissionErrorView>().isEmpty(); }, 2000);
        const auto prompts = presented<QVTransmissionErrorView>();
        return prompts.isEmpty() ? nullptr : prompts.last();
    }
    QVReminderView *reminder()
    {
        waitFor([this] { return !presented<QVReminderView>().isEmpty(); }, 2000);
        const auto reminders = presented<QVReminderView>();
        return reminders.isEmpty() ? nullptr : reminders.last();
    }
};

} // namespace

TEST_F(TransferRunnerTest, EstimateAtTheTwentiethReportThenEveryNineteenthAcrossAPause)
{
    QVManualClock clock;
    startDecode();
    const quint64 MiB = 1024 * 1024;
    const quint64 total = 4000 * MiB;
    QStringList subtitles;
    const auto reportNumber = [&](int i) {
        // The first report comes at time zero and the others 0.1 s apart, so report 20 falls at
        // 1.9 s and report 39 at 3.8 s.
        if (i > 1)
            clock.advance(0.1);
        // The amount grows with the square of the report number, so the average speed and the
        // latest speed differ. At report 39 the average gives 2479 MiB left at about 400 MiB/s, or
        // 6 s. The speed since report 20, about 590 MiB/s, would give 4 s.
        session->report(total, quint64(i) * quint64(i) * MiB);
        drain();
        ASSERT_NE(runner->progressView(), nullptr) << i;
        subtitles.append(runner->progressView()->subTitle());
    };
    for (int i = 1; i <= 25; ++i)
        reportNumber(i);
    // A pause, answered: the next report opens a fresh dialog, the count goes on.
    session->finish(stop(5));
    QVTransmissionErrorView *p = prompt();
    ASSERT_NE(p, nullptr);
    // The prompt takes the place of the progress dialog, so the runner has none until the next
    // report.
    EXPECT_EQ(runner->progressView(), nullptr);
    p->sureAction();
    ASSERT_TRUE(waitFor([&] { return session->recorded() == QStringList{QStringLiteral("exist decode 4")}; }));
    for (int i = 26; i <= 39; ++i)
        reportNumber(i);

    const QString none;  // the dialog's default until the first estimate
    // The list counts from zero: entry 18 is report 19, the last one before an estimate is due.
    EXPECT_EQ(subtitles[18], none);
    // 400 MiB in 1.9 s is about 210 MiB/s, and the remaining 3600 MiB take 17.1 s at that speed.
    EXPECT_EQ(subtitles[19], QStringLiteral("%1 00:00:17").arg(text("String_62")));  // 400 MiB in 1.9 s
    // Reports 21 to 25 fall between two estimates and leave the text as it was.
    EXPECT_EQ(subtitles[24], subtitles[19]);
    EXPECT_EQ(subtitles[25], none) << "fresh dialog after the pause";
    // Report 38, still without a text in the new dialog. The count was not restarted by the pause,
    // or the next estimate would come at report 45 instead of 39.
    EXPECT_EQ(subtitles[37], none);
    EXPECT_EQ(subtitles[38], QStringLiteral("%1 00:00:06").arg(text("String_62")));  // 1521 MiB in 3.8 s
    // The folder the files go to, not the one selected in the computer area.
    EXPECT_EQ(runner->progressView()->mainTitle(), QStringLiteral("%1...Downloads:a.bin").arg(text("String_64")));
}

// An encode names the folder its files come from, whatever the computer area shows.
TEST_F(TransferRunnerTest, AnEncodeTitleNamesTheFolderTheFilesComeFrom)
{
    const QVFileWrapperPtr file = QVFileWrapper::create();
    // The title shows the last part of this path. The computer area reports "Desktop" throughout,
    // so a title taken from there would fail.
    file->setParentFolderPath(QStringLiteral("/home/u/Pictures"));
    file->setFileName(QStringLiteral("bigD.bin"));
    runner->encodeSelectedComputerFiles({file}, node(QStringLiteral("/"), QStringLiteral("in"), true));
    ASSERT_TRUE(waitFor([this] { return session->started(); }));
    session->report(10, 5, QStringLiteral("bigD.bin"));
    ASSERT_TRUE(waitFor([this] { return runner->progressView() != nullptr; }));
    EXPECT_EQ(runner->progressView()->mainTitle(), QStringLiteral("%1...Pictures:bigD.bin").arg(text("String_89")));
}

TEST_F(TransferRunnerTest, ProgressIsFullForAnEmptyTotalAndCappedPastIt)
{
    startDecode();
    const struct {
        quint64 total, done;
        double progress;
    } rows[] = {{0, 0, 1}, {0, 7, 1}, {100, 25, 0.25}, {100, 150, 1}};
    for (const auto &row : rows) {
        session->report(row.total, row.done);
        drain();
        ASSERT_NE(runner->progressView(), nullptr);
        EXPECT_DOUBLE_EQ(runner->progressView()->progress(), row.progress) << row.total << "/" << row.done;
    }
    // Done past the total leaves nothing to go at the estimate.
    for (int i = 5; i <= QVTransferRunner::kEstimateEvery; ++i)
        session->report(100, 150);
    drain();
    EXPECT_EQ(runner->progressView()->subTitle(), QStringLiteral("%1 00:00:00").arg(text("String_62")));
}

TEST_F(TransferRunnerTest, PromptAnswersByStopCodeButtonAndApplyToAll)
{
    enum Button { Sure, Cancel, Close };
    const struct {
        // For an existing name the answer is 4 or 3 for the sure button and 2 or 1 for cancel, the
        // lower number when the box is ticked. For codes 7 and 8 the sure button cancels the run,
        // and closing differs: 7 cancels, 8 answers 3. For code 9 the tick makes no difference,
        // and closing answers nothing.
        Kind kind;
        int code;
        Button button;
        bool ticked;
        const char *call;  // "" when nothing may reach the session
    } rows[] = {
        {Kind::Decode, 5, Sure, false, "exist decode 4"},   {Kind::Decode, 5, Sure, true, "exist decode 3"},
        {Kind::Decode, 5, Cancel, false, "exist decode 2"}, {Kind::Decode, 5, Cancel, true, "exist decode 1"},
        {Kind::Decode, 5, Close, true, "cancel decode"},    {Kind::Encode, 6, Sure, true, "exist encode 3"},
        {Kind::Encode, 6, Cancel, false, "exist encode 2"}, {Kind::Encode, 6, Close, false, "cancel encode"},
        {Kind::Decode, 7, Sure, true, "cancel decode"},     {Kind::Decode, 7, Cancel, false, "error decode 2"},
        {Kind::Encode, 7, Cancel, true, "error encode 1"},  {Kind::Encode, 7, Close, false, "cancel encode"},
        {Kind::Decode, 8, Sure, false, "cancel decode"},    {Kind::Decode, 8, Cancel, true, "error decode 1"},
        {Kind::Decode, 8, Close, false, "error decode 3"},  {Kind::OperateDisk, 8, Cancel, false, "error operate 2"},
        {Kind::OperateDisk, 5, Sure, false, "exist operate 4"},
        {Kind::OperateDisk, 9, Sure, false, "cancel operate"},
        {Kind::OperateDisk, 9, Cancel, false, "toSelf 1"},  {Kind::OperateDisk, 9, Cancel, true, "toSelf 1"},
        {Kind::OperateDisk, 9, Close, true, ""},
    };
    for (const auto &row : rows) {
        const std::string trace = std::string(kindName(row.kind)) + " code " + std::to_string(row.code) + " button "
                                  + std::to_string(row.button) + (row.ticked ? " ticked" : "");
        SCOPED_TRACE(trace);
        reset();
        // Two items, because a disk operation with one item would get a notice instead of a prompt
        // for code 9.
        ASSERT_NO_FATAL_FAILURE(start(row.kind, 2));
        session->finish(stop(row.code));
        QVTransmissionErrorView *p = prompt();
        ASSERT_NE(p, nullptr);
        // Codes 5 and 6 ask about an existing name. From 7 on the sure button means stop, which
        // changes both its title and its colour.
        const bool exist = row.code <= 6;
        EXPECT_EQ(p->sureBtn()->title(), text(exist ? "String_67" : "String_71"));
        EXPECT_EQ(p->cancelBtn()->title(), text("String_68"));
        // Stop is grey: it is not the answer to reach for.
        EXPECT_EQ(p->sureBtn()->normalBackColor(), exist ? QColor(227, 9, 32) : QColor(153, 153, 153));
        // Set before the button is pressed, because the press sends the answer and the tick is
        // part of it.
        p->checkBoxBtn()->setChecked(row.ticked);
        switch (row.button) {
        case Sure: p->sureAction(); break;
        case Cancel: p->cancelAction(p->cancelBtn()); break;
        case Close: p->cancelAction(p->closeBtn()); break;
        }
        EXPECT_TRUE(p->isBeingDismissed());
        if (*row.call) {
            EXPECT_TRUE(waitFor([&] { return !session->recorded().isEmpty(); }));
            EXPECT_EQ(session->recorded(), QStringList{QLatin1String(row.call)});
        } else {
            // An absent call can be checked only when nothing is left to run; before that it might
            // merely be late.
            ASSERT_TRUE(runUntilIdle());
            EXPECT_EQ(session->recorded(), QStringList());
        }
    }
}

TEST_F(TransferRunnerTest, PromptMessagesNameTheItemAndTheDirection)
{
    // The same kind of stop reads differently by direction, and a disk operation builds its text
    // from two parts. The message for code 9 leaves the item's name out.
    const struct {
        Kind kind;
        int code;
        QString message;
        QString reason;
    } rows[] = {
        {Kind::Decode, 5, QStringLiteral("Report.txt %1").arg(text("String_66")), {}},
        {Kind::Encode, 6, QStringLiteral("Report.txt %1").arg(text("String_69")), {}},
        {Kind::Decode, 7, QStringLiteral("Report.txt %1").arg(text("String_70")), {}},
        {Kind::Encode, 8, QStringLiteral("Report.txt %1").arg(text("String_91")), {}},
        {Kind::OperateDisk, 7, QStringLiteral("Report.txt %1%2").arg(text("String_13"), text("String_76")), {}},
        {Kind::OperateDisk, 9, text("String_77"), {}},
        // A known reason replaces the direction's general text.
        {Kind::Decode, 8, QStringLiteral("Report.txt %1").arg(text("String_180")), QStringLiteral("String_180")},
        {Kind::Encode, 7, QStringLiteral("Report.txt %1").arg(text("String_179")), QStringLiteral("String_179")},
    };
    for (const auto &row : rows) {
        reset();
        // More than one item, so that the code 9 row leads to a prompt.
        ASSERT_NO_FATAL_FAILURE(start(row.kind, 3));
        session->finish(stop(row.code, QStringLiteral("Report.txt"), row.reason));
        QVTransmissionErrorView *p = prompt();
        ASSERT_NE(p, nullptr) << row.code;
        EXPECT_EQ(p->reminderTextView()->text(), row.message) << kindName(row.kind) << " " << row.code;
    }
}

TEST_F(TransferRunnerTest, IntoItselfWithOneItemAndOtherFailuresAreNoticesNotPrompts)
{
    // Code 9 is special only for a disk operation over several items. With one item there is
    // nothing else to continue with, and for a decode the code gets the general text for its area
    // and number.
    const struct {
        const char *name;
        Kind kind;
        int items;
        int code;
        QString message;
    } rows[] = {
        {"code 9, one item", Kind::OperateDisk, 1, 9, text("String_77")},
        {"code 10", Kind::OperateDisk, 2, 10, QVDiskResultObjct::tipsFromErrorEareCode(QStringLiteral("7+1"), QStringLiteral("10"))},
        {"code 9 of a decode", Kind::Decode, 1, 9, QVDiskResultObjct::tipsFromErrorEareCode(QStringLiteral("7+1"), QStringLiteral("9"))},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        reset();
        row.kind == Kind::OperateDisk ? startOperate(row.items) : startDecode();
        session->finish(stop(row.code));
        QVReminderView *r = reminder();
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->privateType(), QVReminderView::Failure);
        EXPECT_EQ(r->privateTitle(), row.message);
        EXPECT_TRUE(presented<QVTransmissionErrorView>().isEmpty());
        // Lets late calls arrive first, so that the empty list really means the runner sent no
        // answer.
        ASSERT_TRUE(runUntilIdle());
        EXPECT_EQ(session->recorded(), QStringList());
    }
}

TEST_F(TransferRunnerTest, DroppedVaultItemsMatchByTheVaultPathRule)
{
    // The root has no parent path and is named "/", and its children give "/" as their parent
    // path.
    auto root = node(QString(), QStringLiteral("/"), true);
    root->setIsRootWrapper(true);
    auto top = node(QStringLiteral("/"), QStringLiteral("A"), false, root);
    auto docs = node(QStringLiteral("/"), QStringLiteral("docs"), true, root);
    node(QStringLiteral("/docs"), QStringLiteral("b.txt"), false, docs);
    session->tree = root;
    // An item matches when both its path and its folder flag agree with a node. "/docs" as a file
    // and "/gone" therefore drop out, while "/docs/b.txt" is kept although its folder is in the
    // list as well.
    runner->decodeSelectedProtectWrapper({QVPathItem{QStringLiteral("/A"), false}, QVPathItem{QStringLiteral("/docs"), true},
                                          QVPathItem{QStringLiteral("/docs/b.txt"), false},
                                          QVPathItem{QStringLiteral("/docs"), false},  // not a file: left out
                                          QVPathItem{QStringLiteral("/gone"), false}},
                                         QVFileWrapper::create());
    ASSERT_TRUE(waitFor([this] { return session->started(); }));
    // startedNames is read directly here, without a locking accessor. The lock comes after the
    // wait, because started() takes the same mutex.
    std::lock_guard<std::mutex> lock(session->mutex);
    EXPECT_EQ(session->startedNames, (QStringList{QStringLiteral("/A"), QStringLiteral("/docs"), QStringLiteral("/docs/b.txt")}));
}

TEST_F(TransferRunnerTest, ReportsQueuedBeforeACancelOpenNoDialog)
{
    for (bool fromPrompt : {false, true}) {
        SCOPED_TRACE(fromPrompt ? "prompt's close" : "progress dialog's cancel");
        reset();
        startDecode();
        session->report(100, 10);
        drain();
        ASSERT_NE(runner->progressView(), nullptr);
        if (fromPrompt) {
            session->finish(stop(5));
            QVTransmissionErrorView *p = prompt();
            ASSERT_NE(p, nullptr);
            p->sureAction();
            ASSERT_TRUE(waitFor([&] { return session->recorded().size() == 1; }));
        }
        // The worker is further on than the screen: reports wait in the queue.
        QThread *worker = QThread::create([this] {
            for (int i = 0; i < 5; ++i)
                session->report(100, 20 + i);
        });
        worker->start();
        worker->wait();
        delete worker;
        if (fromPrompt) {
            // Delivers the five reports of the resumed run, so the second stop meets a run that is
            // showing progress again.
            drain();
            session->finish(stop(5));  // a second conflict, then closed
            QVTransmissionErrorView *p = prompt();
            ASSERT_NE(p, nullptr);
            session->report(100, 90);  // queued behind the prompt
            p->cancelAction(p->closeBtn());
        } else {
            // No drain before this, so the five reports are still waiting when the run is
            // cancelled.
            runner->progressView()->cancelAction();
        }
        // Looks at the last call, because the prompt path already has the answer to its first
        // conflict in the list.
        EXPECT_EQ(session->recorded().last(), QStringLiteral("cancel decode"));
        EXPECT_EQ(runner->progressView(), nullptr);
        // Now the stale reports are delivered. The dialog was gone before this, and the checks
        // after it show that none of them opened it again.
        ASSERT_TRUE(runUntilIdle());
        EXPECT_EQ(runner->progressView(), nullptr);
        EXPECT_TRUE(presented<QVProgressAlertView>().isEmpty());
        EXPECT_TRUE(presented<QVReminderView>().isEmpty());
    }
}

TEST_F(TransferRunnerTest, ResultsDismissTheDialogAndReloadTheReceivingArea)
{
    startDecode();
    session->report(10, 5);
    drain();
    // A dismissed dialog may already have been deleted by the time it is checked. QPointer turns
    // null in that case, where a plain pointer would dangle.
    QPointer<QVProgressAlertView> progress = runner->progressView();
    ASSERT_NE(progress, nullptr);
    session->finish(QVDiskResultObjct(0, QString(), QString()));
    QVReminderView *r = reminder();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->privateType(), QVReminderView::Success);
    EXPECT_EQ(r->privateTitle(), text("String_172"));
    EXPECT_TRUE(!progress || progress->isBeingDismissed());
    EXPECT_EQ(runner->progressView(), nullptr);
    // A decode writes to the computer's side, so that area alone is read again.
    EXPECT_EQ(computerReloads, 1);
    EXPECT_EQ(protectReloads, 0);

    // Encode without a destination starts nothing.
    session = std::make_shared<RecordingSession>();
    // Calls SetUp directly, so what is still presented stays on the presenter. reminder() takes
    // the last one in the list, which has to be the new notice.
    SetUp();
    runner->encodeSelectedComputerFiles({QVFileWrapper::create()}, nullptr);
    QVReminderView *notice = reminder();
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->privateType(), QVReminderView::Notice);
    EXPECT_EQ(notice->privateTitle(), text("String_88"));
    // The start may come later than the call, so the session is checked after everything pending
    // has run.
    ASSERT_TRUE(runUntilIdle());
    EXPECT_FALSE(session->started());
}
