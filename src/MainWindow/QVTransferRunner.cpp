#include "QVTransferRunner.h"

#include "QVBaseViewController.h"
#include "QVClock.h"
#include "QVDialogLook.h"
#include "QVDiskFileManager.h"
#include "QVDiskResultObjct.h"
#include "QVDispatch.h"
#include "QVGuarded.h"
#include "QVPresentAnimator.h"
#include "QVProgressAlertView.h"
#include "QVReminderView.h"
#include "QVTool.h"
#include "QVTransmissionErrorView.h"

#include <QFileInfo>
#include <QUrl>

#include <atomic>

namespace {

QString text(const char *key)
{
    return QVTool::localized(key);
}

// The shared session as the runner sees it.
class ManagerSession : public QVTransferRunner::Session
{
public:
    using Kind = QVTransferRunner::Kind;

    QVDiskFileManager &m = QVDiskFileManager::shareDiskFileManager();

    void setNameProgressBlock(Kind kind, NameProgress block) override
    {
        kind == Kind::Decode ? m.setDecodeProgressBlock(block) : m.setEncodeProgressBlock(block);
    }
    void setOperateDiskProgressBlock(NodeProgress block) override { m.setOperateDiskProgressBlock(block); }
    void startDecoder(const QVProtectFileWrapperList &files, const QVFileWrapperPtr &folder, Complate completion) override
    {
        m.startDecoderSelectedProtectFile(files, folder, completion);
    }
    void startEncoder(const QVFileWrapperList &files, const QVProtectFileWrapperPtr &folder, Complate completion) override
    {
        m.startEncoderSelectedFilePath(files, folder, completion);
    }
    void operateDiskFile(const QVProtectFileWrapperList &files, const QVProtectFileWrapperPtr &folder, bool isCopy,
                         Complate completion) override
    {
        m.operateDiskFile(files, folder, isCopy, completion);
    }
    void continueWithIsExistType(Kind kind, quint64 type) override
    {
        switch (kind) {
        case Kind::Decode: m.continueDecodeFileWithIsExistType(type); break;
        case Kind::Encode: m.continueEncodeFileWithIsExistType(type); break;
        case Kind::OperateDisk: m.continueOperateDiskFileWithIsExistType(type); break;
        }
    }
    void continueWithIsErrorType(Kind kind, quint64 type) override
    {
        switch (kind) {
        case Kind::Decode: m.continueDecodeFileWithIsErrorType(type); break;
        case Kind::Encode: m.continueEncodeFileWithIsErrorType(type); break;
        case Kind::OperateDisk: m.continueOperateDiskFileWithIsErrorType(type); break;
        }
    }
    void continueOperateDiskFileWithIsToSelfType(quint64 type) override { m.continueOperateDiskFileWithIsToSelfType(type); }
    void cancel(Kind kind) override
    {
        switch (kind) {
        case Kind::Decode: m.cancelDecodeFile(); break;
        case Kind::Encode: m.cancelEncodeFile(); break;
        case Kind::OperateDisk: m.cancelOperateDiskFiles(); break;
        }
    }
    void seperateProtectFolderWrapper(const QVProtectFileWrapperPtr &root, QVProtectFileWrapperList &folders,
                                      QVProtectFileWrapperList &files) override
    {
        m.seperateProtectFolderWrapper(root, folders, files);
    }
};

} // namespace

// The runner as the session's workers reach it: cleared when it goes,
// under the lock, so a report is handed over only while it lives.
struct QVTransferRunner::Link {
    // Held by post while it uses runner and by the destructor while it clears it, so the runner
    // cannot go in the middle of a hand-over.
    std::mutex mutex;
    QVTransferRunner *runner = nullptr;
};

// One start of a transfer and everything that belongs to it.
struct QVTransferRunner::Run {
    Kind kind = Kind::Decode;
    bool isCopy = true;
    qsizetype itemCount = 0;
    // Reports so far, counted towards the next estimate; main thread only.
    int counter = 0;
    std::atomic<bool> ended{false};
    std::shared_ptr<Link> link;
    // Decode: the destination folder's name; encode: the name of the folder
    // the items come from. Set before the first report.
    QString folderName;
};

namespace {

// The last part of a computer folder's path; the root is "/".
QString folderNameOf(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    return name.isEmpty() ? QStringLiteral("/") : name;
}

} // namespace

// The first node below w (w included, folders only below it) whose path is path.
void QVTransferRunner::findWrapperFromWrapper(const QVFileWrapperPtr &w, const QString &path, QVFileWrapperList &result)
{
    // A filled result stops the search in the remaining siblings too, so a list that starts empty
    // ends with at most one node, and the caller can test for size() == 1.
    if (!result.isEmpty() || !w)
        return;
    if (w->filePath() == path) {
        result.append(w);
        return;
    }
    for (const QVFileWrapperPtr &child : w->allSubFolderFileArray())
        findWrapperFromWrapper(child, path, result);
}

std::shared_ptr<QVTransferRunner::Session> QVTransferRunner::sharedSession()
{
    static const std::shared_ptr<Session> session = std::make_shared<ManagerSession>();
    return session;
}

QVTransferRunner::QVTransferRunner(QVBaseViewController *presenter, Areas areas, std::shared_ptr<Session> session,
                                   QObject *parent)
    : QObject(parent), m_presenter(presenter), m_areas(std::move(areas)), m_session(std::move(session)),
      m_link(std::make_shared<Link>())
{
    m_link->runner = this;
}

QVTransferRunner::~QVTransferRunner()
{
    std::lock_guard<std::mutex> lock(m_link->mutex);
    m_link->runner = nullptr;
}

// Files are searched before folders, and both path and kind must agree: a folder item /A does not
// match a file /A. No match gives null, and the caller then leaves the item out.
QVProtectFileWrapperPtr QVTransferRunner::matchProtectItem(const QVPathItem &item, const QVProtectFileWrapperList &files,
                                                           const QVProtectFileWrapperList &folders)
{
    // Vault paths by the one joining rule, so a top-level item ("/A") matches.
    for (const QVProtectFileWrapperList *list : {&files, &folders})
        for (const QVProtectFileWrapperPtr &node : *list)
            if (node && node->filePath() == item.path && node->isDirectory() == item.isDir)
                return node;
    return nullptr;
}

// ---- runs ----

std::shared_ptr<QVTransferRunner::Run> QVTransferRunner::beginRun(Kind kind)
{
    auto run = std::make_shared<Run>();
    run->kind = kind;
    run->link = m_link;
    // Marking the old run as ended silences its queued reports too, so they cannot draw into the
    // new run's dialog; runs of other kinds are left alone.
    std::lock_guard<std::mutex> lock(m_runsMutex);
    // The session keeps one run per pipeline: a new start replaces the last.
    if (const std::shared_ptr<Run> &old = m_runs[int(kind)])
        old->ended = true;
    m_runs[int(kind)] = run;
    return run;
}

void QVTransferRunner::endRun(const std::shared_ptr<Run> &run)
{
    run->ended = true;
}

// The flag goes first, so a result that the session reports for the cancelled work is dropped
// rather than shown as a failure.
void QVTransferRunner::cancelRun(const std::shared_ptr<Run> &run)
{
    endRun(run);
    m_session->cancel(run->kind);
}

// Hands a report from a worker to the main thread. The ended flag is tested twice: here to save
// queuing a dead report, and again on the main thread, because the run can be cancelled or
// replaced while the report waits.
void QVTransferRunner::post(const std::shared_ptr<Run> &run, std::function<void()> fn)
{
    std::lock_guard<std::mutex> lock(run->link->mutex);
    if (!run->link->runner || run->ended)
        return;
    dispatchMain(run->link->runner, [run, fn = std::move(fn)] {
        if (!run->ended)
            fn();
    });
}

// ---- starts ----

void QVTransferRunner::decodeSelectedProtectWrapper(const QVProtectItemList &items, const QVFileWrapperPtr &destanceWrapper)
{
    const QVProtectFileWrapperPtr root = m_areas.protectRoot ? m_areas.protectRoot() : nullptr;
    const std::shared_ptr<Run> run = beginRun(Kind::Decode);
    const std::shared_ptr<Session> session = m_session;
    dispatchGlobal([this, run, session, items, destanceWrapper, root] {
        QVProtectFileWrapperList resolved;
        for (const QVProtectItem &item : items) {
            if (const auto *node = std::get_if<QVProtectFileWrapperPtr>(&item)) {
                resolved.append(*node);
                continue;
            }
            QVProtectFileWrapperList folders, files;
            if (root)
                session->seperateProtectFolderWrapper(root, folders, files);
            if (QVProtectFileWrapperPtr match = matchProtectItem(std::get<QVPathItem>(item), files, folders))
                resolved.append(match);
        }
        run->itemCount = resolved.size();
        // Where the files go.
        run->folderName = destanceWrapper ? destanceWrapper->fileName() : QString();
        session->setNameProgressBlock(Kind::Decode, [this, run](quint64 total, quint64 done, const QString &name) {
            post(run, [this, run, total, done, name] {
                showProgress(run, total, done, decodeEncodeTitle("String_64", run->folderName, name));
            });
        });
        session->startDecoder(resolved, destanceWrapper, [this, run](const QVDiskResultObjct &result) {
            post(run, [this, run, result] { showResult(run, result); });
        });
    });
}

void QVTransferRunner::decodeSelectedProtectFiles(const QVProtectItemList &items, const QString &computerPath)
{
    if (!m_presenter)
        return;
    m_presenter->setIndicatorColor(Qt::darkGray);
    m_presenter->showActivityIndicatorOnView(m_presenter);
    const QVFileWrapperList roots = m_areas.computerRoots ? m_areas.computerRoots() : QVFileWrapperList();
    const auto decode = guarded(this, [this, items](const QVFileWrapperPtr &destination) {
        if (m_presenter)
            m_presenter->stopActivityIndicator();
        decodeSelectedProtectWrapper(items, destination);
    });
    dispatchGlobal([decode, roots, computerPath] {
        QVFileWrapperPtr destination;
        for (const QVFileWrapperPtr &root : roots) {
            if (!root || !computerPath.contains(root->filePath()))
                continue;
            QVFileWrapperList found;
            findWrapperFromWrapper(root, computerPath, found);
            if (found.size() == 1)
                destination = found.first();
        }
        if (!destination)
            destination = QVFileWrapper::initWithURL(QUrl::fromLocalFile(computerPath));
        dispatchMain([decode, destination] { decode(destination); });
    });
}

void QVTransferRunner::encodeSelectedComputerFiles(const QVComputerItemList &items,
                                                   const QVProtectFileWrapperPtr &destanceWrapper)
{
    if (!destanceWrapper) {
        presentReminder(text("String_88"), QVReminderView::Notice);
        return;
    }
    const QVFileWrapperPtr shown = m_areas.computerTreeSelection ? m_areas.computerTreeSelection() : nullptr;
    const std::shared_ptr<Run> run = beginRun(Kind::Encode);
    const std::shared_ptr<Session> session = m_session;
    dispatchGlobal([this, run, session, items, destanceWrapper, shown] {
        QVFileWrapperList resolved;
        for (const QVComputerItem &item : items) {
            if (const auto *node = std::get_if<QVFileWrapperPtr>(&item)) {
                resolved.append(*node);
                continue;
            }
            const QVPathItem &path = std::get<QVPathItem>(item);
            if (!shown)
                continue;
            for (const QVFileWrapperPtr &child : shown->allSubFileArray()) {
                if (child->filePath() == path.path && child->isDirectory() == path.isDir) {
                    resolved.append(child);
                    break;
                }
            }
        }
        run->itemCount = resolved.size();
        // Where the files come from (a paste may bring them from anywhere).
        if (!resolved.isEmpty() && resolved.first())
            run->folderName = folderNameOf(resolved.first()->parentFolderPath());
        session->setNameProgressBlock(Kind::Encode, [this, run](quint64 total, quint64 done, const QString &name) {
            post(run, [this, run, total, done, name] {
                showProgress(run, total, done, decodeEncodeTitle("String_89", run->folderName, name));
            });
        });
        session->startEncoder(resolved, destanceWrapper, [this, run](const QVDiskResultObjct &result) {
            post(run, [this, run, result] { showResult(run, result); });
        });
    });
}

void QVTransferRunner::operateDiskWithSelectedFiles(const QVProtectFileWrapperList &files,
                                                    const QVProtectFileWrapperPtr &destanceWrapper, bool isCopy)
{
    const std::shared_ptr<Run> run = beginRun(Kind::OperateDisk);
    run->isCopy = isCopy;
    // No lookup is needed, as the files come as nodes. The count and isCopy are stored before the
    // dispatch, because the progress block reads isCopy for its titles.
    run->itemCount = files.size();
    const std::shared_ptr<Session> session = m_session;
    dispatchGlobal([this, run, session, files, destanceWrapper, isCopy] {
        session->setOperateDiskProgressBlock(
            [this, run](quint64 total, quint64 done, const QVProtectFileWrapperPtr &item) {
                // Built on the worker, unlike the decode title, as it reads no area. For an item
                // b.txt whose parent is named B and has the parentFolderPath /A, the action text
                // is followed by .../A/B:b.txt; without an item the title stays empty.
                QString title;
                if (item) {
                    const QVProtectFileWrapperPtr parent = item->parentWrapper();
                    title = QStringLiteral("%1...%2/%3:%4")
                                .arg(text(run->isCopy ? "String_74" : "String_75"),
                                     parent ? parent->parentFolderPath() : QString(),
                                     parent ? parent->fileName() : QString(), item->fileName());
                }
                post(run, [this, run, total, done, title] { showProgress(run, total, done, title); });
            });
        session->operateDiskFile(files, destanceWrapper, isCopy, [this, run](const QVDiskResultObjct &result) {
            post(run, [this, run, result] { showResult(run, result); });
        });
    });
}

// ---- reports ----

QString QVTransferRunner::decodeEncodeTitle(const char *key, const QString &folderName, const QString &itemName)
{
    return QStringLiteral("%1...%2:%3").arg(text(key), folderName, itemName);
}

void QVTransferRunner::showProgress(const std::shared_ptr<Run> &run, quint64 total, quint64 done, const QString &title)
{
    if (!m_presenter)
        return;
    if (!m_progressView) {
        auto *progress = new QVProgressAlertView;
        progress->setCancelBlock(guarded(this, [this, run] {
            cancelRun(run);
            m_progressView = nullptr;
        }));
        m_progressView = progress;
        m_presenter->presentViewController(progress, new QVPresentAnimator);
    }

    QVTool &tool = QVTool::shareTool();
    if (run->counter == 0)
        tool.transmitStartTime(QVClock::now());
    ++run->counter;
    if (run->counter == kEstimateEvery) {
        tool.transmitEndTime(QVClock::now(), done);
        run->counter = 1;
        m_progressView->setSubTitle(
            QStringLiteral("%1 %2").arg(text("String_62"), tool.timeNeedFromSize(done > total ? 0 : total - done)));
    }
    m_progressView->setMainTitle(title);
    m_progressView->setProgress(total == 0 ? 1.0 : qMin(1.0, double(done) / double(total)));
}

void QVTransferRunner::showResult(const std::shared_ptr<Run> &run, const QVDiskResultObjct &result)
{
    if (m_progressView && m_presenter && m_presenter->presentedViewControllers().contains(m_progressView.data())) {
        m_presenter->dismissViewController(m_progressView);
        m_progressView = nullptr;
    }
    if (result.isSuccess()) {
        endRun(run);
        // Only the side that was written to is reloaded: the computer area after a decode, the
        // vault area after an encode or a disk operation.
        switch (run->kind) {
        case Kind::Decode:
            presentReminder(text("String_172"), QVReminderView::Success);
            if (m_areas.reloadComputerArea)
                m_areas.reloadComputerArea();
            break;
        case Kind::Encode:
            presentReminder(text("String_171"), QVReminderView::Success);
            if (m_areas.reloadProtectArea)
                m_areas.reloadProtectArea();
            break;
        case Kind::OperateDisk:
            presentReminder(text("String_65"), QVReminderView::Success);
            if (m_areas.reloadProtectArea)
                m_areas.reloadProtectArea();
            break;
        }
        return;
    }
    const int code = result.errorDic().value(DiskErrorCodeKey).toInt();
    // Codes 5 to 8 pause a run of any kind, 9 only a disk operation: a 9 from a decode is an
    // ordinary failure. A paused run is not ended, so its reports still pass after the answer.
    const bool pause = (code >= 5 && code <= 8) || (code == 9 && run->kind == Kind::OperateDisk);
    if (!pause) {
        endRun(run);
        presentReminder(result.errorDic().value(DiskErrorTipsKey).toString(), QVReminderView::Failure);
        return;
    }
    showPrompt(run, code, result);
}

void QVTransferRunner::sendAnswer(std::function<void(Session &)> answer)
{
    const std::shared_ptr<Session> session = m_session;
    dispatchGlobal([session, answer = std::move(answer)] { answer(*session); });
}

void QVTransferRunner::showPrompt(const std::shared_ptr<Run> &run, int code, const QVDiskResultObjct &result)
{
    const Kind kind = run->kind;
    if (code == 9 && run->itemCount < 2) {
        // Nothing to skip to: the paused run waits until the next start replaces it.
        presentReminder(text("String_77"), QVReminderView::Failure);
        return;
    }

    const QString name = code <= 6 ? result.existFileName() : result.errorFileName();
    const auto nameAndKey = [&name](const char *key) { return QStringLiteral("%1 %2").arg(name, text(key)); };
    QString message;
    switch (code) {
    case 5: message = nameAndKey("String_66"); break;
    case 6: message = nameAndKey("String_69"); break;
    case 7:
    case 8:
        if (!result.errorReason().isEmpty())
            message = QStringLiteral("%1 %2").arg(name, text(result.errorReason().toLatin1().constData()));
        else if (kind == Kind::OperateDisk)
            message = QStringLiteral("%1 %2%3").arg(name, text(run->isCopy ? "String_13" : "String_14"), text("String_76"));
        else if (kind == Kind::Decode)
            message = nameAndKey(code == 7 ? "String_70" : "String_72");
        else
            message = nameAndKey(code == 7 ? "String_90" : "String_91");
        break;
    default: message = text("String_77"); break;
    }

    auto *prompt = new QVTransmissionErrorView;
    prompt->setRiminderString(message);
    const bool exist = code == 5 || code == 6;
    prompt->setComfirmTitle(text(exist ? "String_67" : "String_71"));
    prompt->setCancelTitle(text("String_68"));
    if (!exist)
        prompt->changeSureBtnColorLikeCancelBtn();
    if (!m_presenter) {
        delete prompt;
        return;
    }
    m_presenter->presentViewController(prompt, new QVPresentAnimator);

    const auto cancelTheRun = guarded(this, [this, run] { cancelRun(run); });
    const auto send = guarded(this, [this](std::function<void(Session &)> answer) { sendAnswer(std::move(answer)); });
    if (exist) {
        prompt->setSureBlock([send, kind](bool all) {
            send([kind, all](Session &s) { s.continueWithIsExistType(kind, all ? 3 : 4); });
        });
        prompt->setCancelBlock([send, kind](bool all) {
            send([kind, all](Session &s) { s.continueWithIsExistType(kind, all ? 1 : 2); });
        });
        prompt->setCloseBlock(cancelTheRun);
    } else if (code == 7 || code == 8) {
        prompt->setSureBlock([cancelTheRun](bool) { cancelTheRun(); });
        prompt->setCancelBlock([send, kind](bool all) {
            send([kind, all](Session &s) { s.continueWithIsErrorType(kind, all ? 1 : 2); });
        });
        if (code == 7)
            prompt->setCloseBlock(cancelTheRun);
        else
            prompt->setCloseBlock([send, kind] { send([kind](Session &s) { s.continueWithIsErrorType(kind, 3); }); });
    } else {
        prompt->setSureBlock([cancelTheRun](bool) { cancelTheRun(); });
        prompt->setCancelBlock([send](bool) { send([](Session &s) { s.continueOperateDiskFileWithIsToSelfType(1); }); });
    }
}

// Without a presenter the message is dropped.
void QVTransferRunner::presentReminder(const QString &message, qint64 type)
{
    if (m_presenter)
        m_presenter->presentViewController(new QVReminderView(message, type), new QVPresentAnimator);
}
