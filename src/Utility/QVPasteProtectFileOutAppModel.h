#pragma once
// The clipboard export of vault items copied or cut in the vault area. One
// object carries every selected item; nothing is decoded until another
// program asks for the files. The first such request decodes the items one
// by one, in order, into the clipboard cache folder and answers with all
// their URLs; later requests are answered from what it decoded. After the
// last item the completion callback receives the items that failed.
//
// A cut: reading the data only decodes (clipboard managers, and Qt itself
// handing the clipboard over at exit, read every format without a paste).
// "x-special/gnome-copied-files" asks the receiver to move, and a cut item
// leaves the vault only once its delivery is confirmed:
//  - its decoded copy was renamed out of the export folder (a file manager
//    moving it on the same file system), or
//  - its copy was removed from the export folder and the clipboard changed
//    afterwards (a move to another file system copies, removes, and the
//    receiver then takes or clears the clipboard), or
//  - our own paste took the cut: the vault clipboard's paste moves the items
//    inside the vault itself and then calls cutDeliveredByOwnPaste(), after
//    which nothing more leaves the vault through this export.
// Wiping the export folder (a new copy or cut, cleanCacheFiles at launch or
// termination, or the folder removed) delivers nothing, so the only copy of
// an item is never lost with it.
//
// Other data set with setData (the vault clipboard's own format) travels on
// the same clipboard entry. QClipboard::setMimeData takes ownership.
//
// Threads: the clipboard asks on the main thread, and the decode runs there
// synchronously, on a decode path of its own (it never waits for or drops
// the transfer runner's decode). The object lives on the main thread.
#include <QList>
#include <QMimeData>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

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

    // A cut item decoded and handed out, not delivered yet.
    struct QVPendingCut
    {
        std::shared_ptr<QVProtectFileWrapper> item;
        QString name;          // of its copy in the export folder
        bool removed = false;  // the copy was removed from the folder
    };
    void watchExportFolder();
    void stopWatching();
    // Delivery checks, on the watcher's reports and a clipboard change.
    void copyMovedOut(const QString &name);
    void copyRemoved(const QString &name);
    void clipboardChanged();
    // The items whose copies were taken leave the vault.
    void deliver(const QList<qsizetype> &indexes);
    // False once the export folder was wiped or prepared anew since this
    // object prepared it.
    bool holdsExportFolder() const;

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
    QList<QVPendingCut> m_pendingCuts;
    QVExportFolderWatcher *m_watcher = nullptr;
};
