#pragma once
// Watches the clipboard export folder for what receivers do with the copies
// handed out there: an entry renamed away (a file manager moving it out on
// the same file system, or a rename inside the folder), an entry removed
// (also how a move to another file system ends, but a wipe of the folder
// too), and the folder itself going. Only the folder's own entries are
// watched, not what lies inside them.
//
// A rename's two halves are queued one after the other and may be read
// apart, and a move into a sub-folder has no second half here: whether an
// entry renamed away left the folder is for the receiver to find out on
// disk (the rename is done by the time its first half is read).
#include <QObject>
#include <QString>

class QSocketNotifier;

class QVExportFolderWatcher : public QObject
{
    Q_OBJECT

public:
    // Starts watching at once; isWatching() tells whether that worked.
    explicit QVExportFolderWatcher(const QString &folder, QObject *parent = nullptr);
    ~QVExportFolderWatcher() override;

    bool isWatching() const { return m_watch >= 0; }
    // Reads every change that has happened so far and signals it; the
    // event loop does the same whenever changes arrive.
    void readEvents();

signals:
    void entryMovedAway(const QString &name);
    void entryRemoved(const QString &name);
    void folderGone();

private:
    int m_fd = -1;
    int m_watch = -1;
    QSocketNotifier *m_notifier = nullptr;
};
