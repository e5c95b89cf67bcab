/*
 * Turns inotify events on one folder into Qt signals. The constructor opens a non-blocking
 * descriptor, adds the watch and ties a socket notifier to readEvents(), which drains the queue,
 * parses the records and emits. A negative m_watch means not watching, after a failed set-up or
 * once the folder has gone, and readEvents() then returns at once.
 */
#include "QVExportFolderWatcher.h"

#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <vector>

#include <sys/inotify.h>
#include <unistd.h>

QVExportFolderWatcher::QVExportFolderWatcher(const QString &folder, QObject *parent) : QObject(parent)
{
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0)
        return;
    m_watch = ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(),
                                  IN_MOVED_FROM | IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF
                                      | IN_ONLYDIR);
    if (m_watch < 0)
        return;
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &QVExportFolderWatcher::readEvents);
}

QVExportFolderWatcher::~QVExportFolderWatcher()
{
    // Deleted by hand so that it goes before its descriptor is closed; as a QObject child it would
    // outlive this body.
    delete m_notifier;
    if (m_fd >= 0)
        ::close(m_fd);
}

void QVExportFolderWatcher::readEvents()
{
    if (m_watch < 0)
        return;
    // Everything queued so far.
    std::vector<char> events;
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n > 0) {
            events.insert(events.end(), buffer, buffer + n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    struct Event
    {
        uint32_t mask;
        QString name;
    };
    std::vector<Event> parsed;
    for (size_t at = 0; at + sizeof(inotify_event) <= events.size();) {
        inotify_event header;
        std::memcpy(&header, events.data() + at, sizeof header);
        const char *name = events.data() + at + sizeof header;
        parsed.push_back({header.mask,
                          header.len ? QFile::decodeName(QByteArray(name, int(::strnlen(name, header.len))))
                                     : QString()});
        // header.len counts the NUL padding after the name, which is why strnlen finds the name's
        // end: a 16-byte header with len 16 moves on by 32.
        at += sizeof header + header.len;
    }

    bool gone = false;
    for (const Event &event : parsed) {
        // IN_IGNORED comes unasked when the kernel drops the watch, such as at an unmount. Entries
        // queued before it are still signalled.
        if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED))
            gone = true;
        if (gone || event.name.isEmpty())
            continue;
        if (event.mask & IN_DELETE) {
            emit entryRemoved(event.name);
        } else if (event.mask & IN_MOVED_FROM) {
            emit entryMovedAway(event.name);
        }
    }
    if (gone) {
        ::inotify_rm_watch(m_fd, m_watch);
        // Reset before folderGone(), so a receiver sees isWatching() false. The IN_IGNORED that
        // inotify_rm_watch queues is never read.
        m_watch = -1;
        if (m_notifier)
            m_notifier->setEnabled(false);
        emit folderGone();
    }
}
