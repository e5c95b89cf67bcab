#pragma once
// The transfer runner of the main view: starts the three transfers of the
// session (decode, encode, copy or move), keeps one progress dialog with a
// remaining-time estimate over the main view, and turns every result into a
// notice, an error or the conflict prompt whose answer resumes or cancels
// the paused run.
//
// Each start makes a run. The session's callbacks arrive on its workers and
// carry their run to the main thread; once a run has ended (its result, or a
// cancel from the progress dialog or a prompt) whatever it still had queued
// is dropped, so no dialog reopens after a cancel.
//
// Main thread. Each start sets up its run here and makes its session call on
// a worker that reaches the runner only through post(), so the runner may be
// deleted while the call runs.
#include "QVMainViewControllerInterface.h"
#include "QVProgressAlertView.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <mutex>

class QVBaseViewController;
class QVDiskResultObjct;
class QVViewController;

class QVTransferRunner : public QObject
{
    Q_OBJECT

public:
    enum class Kind { Decode = 0, Encode = 1, OperateDisk = 2 };

    // What the runner asks of the session; the default is the shared
    // QVDiskFileManager. Tests put one of their own in.
    class Session
    {
    public:
        using NameProgress = std::function<void(quint64, quint64, const QString &)>;
        using NodeProgress = std::function<void(quint64, quint64, const QVProtectFileWrapperPtr &)>;
        using Complate = std::function<void(const QVDiskResultObjct &)>;

        virtual ~Session() = default;
        virtual void setNameProgressBlock(Kind kind, NameProgress block) = 0;
        virtual void setOperateDiskProgressBlock(NodeProgress block) = 0;
        virtual void startDecoder(const QVProtectFileWrapperList &files, const QVFileWrapperPtr &folder,
                                  Complate completion) = 0;
        virtual void startEncoder(const QVFileWrapperList &files, const QVProtectFileWrapperPtr &folder,
                                  Complate completion) = 0;
        virtual void operateDiskFile(const QVProtectFileWrapperList &files, const QVProtectFileWrapperPtr &folder,
                                     bool isCopy, Complate completion) = 0;
        // The answers after a stop: exist (codes 5, 6), error (7, 8), into itself (9).
        virtual void continueWithIsExistType(Kind kind, quint64 type) = 0;
        virtual void continueWithIsErrorType(Kind kind, quint64 type) = 0;
        virtual void continueOperateDiskFileWithIsToSelfType(quint64 type) = 0;
        virtual void cancel(Kind kind) = 0;
        // The folders and the files of a vault subtree.
        virtual void seperateProtectFolderWrapper(const QVProtectFileWrapperPtr &root, QVProtectFileWrapperList &folders,
                                                  QVProtectFileWrapperList &files) = 0;
    };
    static std::shared_ptr<Session> sharedSession();

    // What the runner reads of the two areas and tells them.
    struct Areas {
        std::function<QVProtectFileWrapperPtr()> protectRoot;        // the vault tree's root
        std::function<QVFileWrapperList()> computerRoots;            // the computer tree's roots
        std::function<QVFileWrapperPtr()> computerTreeSelection;     // the folder the computer area shows
        std::function<void()> reloadProtectArea;
        std::function<void()> reloadComputerArea;
    };

    // Dialogs go over presenter (the main view).
    QVTransferRunner(QVBaseViewController *presenter, Areas areas,
                     std::shared_ptr<Session> session = sharedSession(), QObject *parent = nullptr);
    ~QVTransferRunner() override;

    void decodeSelectedProtectWrapper(const QVProtectItemList &items, const QVFileWrapperPtr &destanceWrapper);
    void decodeSelectedProtectFiles(const QVProtectItemList &items, const QString &computerPath);
    void encodeSelectedComputerFiles(const QVComputerItemList &items, const QVProtectFileWrapperPtr &destanceWrapper);
    void operateDiskWithSelectedFiles(const QVProtectFileWrapperList &files,
                                      const QVProtectFileWrapperPtr &destanceWrapper, bool isCopy);

    // The progress dialog of the running transfer; null while none is up.
    QVProgressAlertView *progressView() const { return m_progressView; }

    // Reports of a run with this many reports behind it show an estimate:
    // the 20th, then every 19th.
    static constexpr int kEstimateEvery = 20;

    // The vault node (among files first, then folders) whose vault path and
    // kind an item names; null when none does.
    static QVProtectFileWrapperPtr matchProtectItem(const QVPathItem &item, const QVProtectFileWrapperList &files,
                                                    const QVProtectFileWrapperList &folders);

    // Appends to result the first node below w (w included, folders only
    // below it) whose path is path; nothing when result is not empty.
    static void findWrapperFromWrapper(const QVFileWrapperPtr &w, const QString &path, QVFileWrapperList &result);

private:
    struct Link;
    struct Run;

    std::shared_ptr<Run> beginRun(Kind kind);
    void endRun(const std::shared_ptr<Run> &run);
    void cancelRun(const std::shared_ptr<Run> &run);
    // Hands a worker's report to the main thread, dropped once its run ended.
    static void post(const std::shared_ptr<Run> &run, std::function<void()> fn);
    void showProgress(const std::shared_ptr<Run> &run, quint64 total, quint64 done, const QString &title);
    void showResult(const std::shared_ptr<Run> &run, const QVDiskResultObjct &result);
    void showPrompt(const std::shared_ptr<Run> &run, int code, const QVDiskResultObjct &result);
    // Sent from the global queue: an answer resumes the run on its worker.
    void sendAnswer(std::function<void(Session &)> answer);
    void presentReminder(const QString &text, qint64 type);
    static QString decodeEncodeTitle(const char *key, const QString &folderName, const QString &itemName);

    QPointer<QVBaseViewController> m_presenter;
    Areas m_areas;
    std::shared_ptr<Session> m_session;
    QPointer<QVProgressAlertView> m_progressView;
    // The newest run of each kind: a new start replaces the one before.
    std::mutex m_runsMutex;
    std::shared_ptr<Run> m_runs[3];
    // How the session's workers reach this runner: cleared when it goes.
    std::shared_ptr<Link> m_link;
};
