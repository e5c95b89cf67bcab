#include "QVComputerFolderWatcher.h"

#include "QVComputerTree.h"
#include "QVDispatch.h"

#include <QFileInfo>
#include <QFileSystemWatcher>

QVComputerFolderWatcher::QVComputerFolderWatcher(QVComputerTree *tree, QObject *parent)
    : QObject(parent), m_tree(tree), m_watcher(new QFileSystemWatcher(this))
{
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this,
            [this](const QString &path) { directoryChanged(path); });
}

QVComputerFolderWatcher::~QVComputerFolderWatcher() = default;

QStringList QVComputerFolderWatcher::watchedPaths() const
{
    return m_watcher->directories();
}

void QVComputerFolderWatcher::setShownFolder(const QVFileWrapperPtr &folder)
{
    if (folder == m_shown)
        return;
    const QVFileWrapperPtr before = m_shown;
    m_shown = folder;
    if (before && !m_open.contains(before.get()))
        unwatch(before);
    if (folder)
        watch(folder);
}

void QVComputerFolderWatcher::setOpenInTree(const QVFileWrapperPtr &folder, bool open)
{
    if (!folder)
        return;
    if (open) {
        m_open.insert(folder.get());
        watch(folder);
    } else {
        m_open.remove(folder.get());
        if (folder != m_shown)
            unwatch(folder);
    }
}

void QVComputerFolderWatcher::watch(const QVFileWrapperPtr &folder)
{
    if (!folder->isDirectory())
        return;
    const QString path = folder->filePath();
    QVFileWrapperList &same = m_folders[path];
    if (!same.contains(folder))
        same.append(folder);
    if (!m_watcher->directories().contains(path))
        m_watcher->addPath(path);  // fails quietly for a folder gone or unreadable
}

void QVComputerFolderWatcher::unwatch(const QVFileWrapperPtr &folder)
{
    const QString path = folder->filePath();
    const auto found = m_folders.find(path);
    if (found == m_folders.end())
        return;
    found->removeAll(folder);
    if (!found->isEmpty())
        return;
    m_folders.erase(found);
    m_watcher->removePath(path);
}

void QVComputerFolderWatcher::directoryChanged(const QString &path)
{
    if (m_settling.contains(path))
        return;
    m_settling.insert(path);
    dispatchAfter(this, kSettle, QVQueue::Main, [this, path] {
        m_settling.remove(path);
        const QVFileWrapperList folders = m_folders.value(path);
        for (const QVFileWrapperPtr &folder : folders)
            refresh(folder);
        // A folder gone from disk: the read empties its lists.
        if (!QFileInfo(path).isDir()) {
            m_folders.remove(path);
            m_watcher->removePath(path);
        }
    });
}

void QVComputerFolderWatcher::refresh(const QVFileWrapperPtr &folder)
{
    if (!folder || !folder->isDirectory() || !m_tree)
        return;
    if (m_reading.contains(folder.get())) {
        m_readAgain.insert(folder.get());
        return;
    }
    m_reading.insert(folder.get());
    const QString path = folder->filePath();
    QPointer<QVComputerFolderWatcher> self(this);
    dispatchGlobal([self, folder, path] {
        const QVFileWrapperList entries = QVFileWrapper::readEntries(path);
        dispatchMain([self, folder, entries] {
            if (!self)
                return;
            self->m_reading.remove(folder.get());
            if (self->m_tree)
                self->m_tree->refreshChildren(folder, entries);
            emit self->refreshed(folder);
            if (self->m_readAgain.remove(folder.get()))
                self->refresh(folder);
        });
    });
}
