#pragma once
// The clipboard export of vault items copied or cut in the vault area. One
// object carries every selected item; nothing is decoded until another
// program asks for the files. The first such request decodes the items one
// by one, in order, into the clipboard cache folder and answers with all
// their URLs; later requests are answered from what it decoded. After the
// last item a copy's completion callback receives the items that failed.
//
// A cut: reading the data only decodes (clipboard managers, and Qt itself
// handing the clipboard over at exit, read every format without a paste).
// "x-special/gnome-copied-files" asks the receiver to move, and a cut item
// leaves the vault only once its delivery is confirmed (QVCutDelivery,
// below); the cut's completion callback is called when its items failed to
// decode and when every decoded item has left the vault, never for a read.
//
// Other data set with setData (the vault clipboard's own format) travels on
// the same clipboard entry. QClipboard::setMimeData takes ownership.
//
// Threads: the clipboard asks on the main thread, and the decode runs there
// synchronously, on a decode path of its own (it never waits for or drops
// the transfer runner's decode). The object lives on the main thread.
#include <QList>
#include <QMimeData>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QVCutDelivery;
class QVExportFolderWatcher;
class QVProtectFileWrapper;

class QVPasteProtectFileOutAppModel : public QMimeData
{
    Q_OBJECT

public:
    using QVProtectFileList = QList<std::shared_ptr<QVProtectFileWrapper>>;
    // Called after the last item is served, with the items that failed.
    using QVPasteComplateBlock = std::function<void(const QVProtectFileList &failedFiles)>;

    // What file managers read: the files' URLs.
    static const QString FileUrlType;          // "text/uri-list"
    // What desktop file managers read to paste files.
    static const QString CopiedFilesType;      // "x-special/gnome-copied-files"
    // Marks the program's own exports (its paste leaves them out).
    static const QString CustomWriteType;      // "customWrite.to.pasteboard"

    QVPasteProtectFileOutAppModel();

    // Prepares an export: the clipboard cache folder is made anew and empty
    // and the items are recorded in order.
    void fullDecodeFiles(const QVProtectFileList &files);
    void startDecodeIndex(qint64 index);
    // Our own paste moved the cut items inside the vault (the vault
    // clipboard's paste): the cut is delivered, and this export removes
    // nothing from the vault from now on.
    void cutDeliveredByOwnPaste();
    // The delivery of this cut's items while it runs, else null.
    QVCutDelivery *cutDelivery() const { return m_delivery; }

    // Removes the clipboard cache folder at once, on the caller's thread.
    static void cleanCacheFiles();
    // "Quorvel/CachePasteFolder" in the user's Application Support folder.
    static QString pasteCacheFolderPath();

    // The formats this object offers, the URL type first.
    static QStringList writableTypesForPasteboard();
    // Serves one request: decodes the item at decodeIndex (starting over at
    // the first after the last) and returns the URL of its copy, or an empty
    // QUrl when its decode failed.
    QUrl pasteboardPropertyListForType(const QString &type);

    bool isCut() const { return m_isCut; }
    void setIsCut(bool isCut) { m_isCut = isCut; }
    QVPasteComplateBlock copyComplateBlock() const { return m_copyComplateBlock; }
    void setCopyComplateBlock(const QVPasteComplateBlock &block) { m_copyComplateBlock = block; }
    QVPasteComplateBlock cutComplateBlock() const { return m_cutComplateBlock; }
    void setCutComplateBlock(const QVPasteComplateBlock &block) { m_cutComplateBlock = block; }
    QVProtectFileList myFiles() const { return m_myFiles; }
    void setMyFiles(const QVProtectFileList &files) { m_myFiles = files; }
    QVProtectFileList failedFiles() const { return m_failedFiles; }
    void setFailedFiles(const QVProtectFileList &files) { m_failedFiles = files; }
    // One entry per decode: the copy's path, or "" when it failed.
    QStringList cacheFiles() const { return m_cacheFiles; }
    void setCacheFiles(const QStringList &files) { m_cacheFiles = files; }
    qint64 decodeIndex() const { return m_decodeIndex; }
    QString cacheFolderPath() const { return m_cacheFolderPath; }
    void setCacheFolderPath(const QString &path) { m_cacheFolderPath = path; }

    QStringList formats() const override;
    bool hasFormat(const QString &mimeType) const override;

protected:
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override;

private:
    // Serves every item once, on the first request after a preparation.
    const QList<QUrl> &servedUrls();
    // False once the export folder was wiped or prepared anew since this
    // object prepared it.
    bool holdsExportFolder() const;
    void endDelivery();

    bool m_isCut = false;
    QVPasteComplateBlock m_copyComplateBlock;
    QVPasteComplateBlock m_cutComplateBlock;
    QVProtectFileList m_myFiles;
    QVProtectFileList m_failedFiles;
    QStringList m_cacheFiles;
    qint64 m_decodeIndex = 0;
    QString m_cacheFolderPath;

    bool m_served = false;
    QList<QUrl> m_servedUrls;

    quint64 m_preparation = 0;
    // Not owned: it lives on after this object if it must (see below).
    QPointer<QVCutDelivery> m_delivery;
};

// The items of one cut on their way out of the vault. An item leaves once
// its delivery is confirmed:
//  - its decoded copy was moved out of the export folder (a file manager
//    moving it on the same file system): the copy is no longer anywhere in
//    the folder, which is looked up by the copy's inode, since the two
//    halves of a rename inside the folder may reach the watcher apart;
//  - its copy was removed from the export folder and the clipboard changed
//    afterwards (a move to another file system copies, removes, and the
//    receiver then takes or clears the clipboard).
// It outlives the export object: on X11 Qt deletes the clipboard's data
// object when another program takes the clipboard, before that change is
// signalled, and the change is what completes a move to another file system.
// It ends, delivering nothing more, when our own paste took the cut, a new
// export starts, the export folder is wiped (a new copy or cut,
// cleanCacheFiles at a lock, launch or termination) or goes, or every item
// has left; then it deletes itself. The only copy of an item is never lost
// with a wiped folder.
class QVCutDelivery : public QObject
{
    Q_OBJECT

public:
    using QVProtectFileList = QVPasteProtectFileOutAppModel::QVProtectFileList;

    // completion is called once no handed-out item is pending any more and
    // some have left the vault, with the items that stayed in it.
    QVCutDelivery(const QString &folder, quint64 preparation,
                  QVPasteProtectFileOutAppModel::QVPasteComplateBlock completion);
    ~QVCutDelivery() override;

    // The copy of item, name in the export folder, was handed out.
    void handedOut(const std::shared_ptr<QVProtectFileWrapper> &item, const QString &name);
    // The items were all handed out: with none of them pending, it ends.
    void servingDone();
    // Nothing more leaves the vault.
    void end();
    bool isEnded() const { return m_ended; }
    qsizetype pendingCount() const { return m_pending.size(); }

    // The clipboard changed: removed copies count as delivered.
    void clipboardChanged();

private:
    struct Pending
    {
        std::shared_ptr<QVProtectFileWrapper> item;
        QString name;          // of its copy in the export folder
        quint64 device = 0;
        quint64 inode = 0;
        bool removed = false;  // the copy was removed from the folder
    };
    void copyMovedAway(const QString &name);
    void copyRemoved(const QString &name);
    // Where the copy is now: its top-level name, "" when it lies deeper in
    // the folder, or nothing when it is no longer in the folder.
    std::optional<QString> findCopy(const Pending &pending) const;
    bool holdsExportFolder() const;
    // The items whose copies were taken leave the vault.
    void deliver(const QList<qsizetype> &indexes);
    // Ends once nothing is pending, with the message when items left.
    void settle();

    QString m_folder;
    quint64 m_preparation = 0;
    QVPasteProtectFileOutAppModel::QVPasteComplateBlock m_completion;
    QList<Pending> m_pending;
    // Handed out but kept in the vault: its removal failed, or its copy
    // went deeper into the folder.
    QVProtectFileList m_stayed;
    bool m_delivered = false;
    bool m_ended = false;
    QVExportFolderWatcher *m_watcher = nullptr;
};
