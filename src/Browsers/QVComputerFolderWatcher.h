#pragma once
// Keeps the computer area's folders live: the folder the table shows and the
// folders open in the tree are watched on disk (QFileSystemWatcher), and a
// change there, or showing or opening such a folder again, reads the folder
// anew and brings its node's lists to it through the tree owner, so items
// made or removed by other programs appear and go.
//
// Threads: lives on the main thread. The folder is read on the global
// queue into new nodes of the worker's own; the lists change on the main
// thread, in the owner. One read per folder at a time: a change seen during
// a read starts one more read after it. Changes on disk are read kSettle
// after the first of them, so a run writing many files into a shown folder
// costs a few reads a second, not one per file.
#include "QVFileWrapper.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>

class QFileSystemWatcher;
class QVComputerTree;

class QVComputerFolderWatcher : public QObject
{
    Q_OBJECT

public:
    explicit QVComputerFolderWatcher(QVComputerTree *tree, QObject *parent = nullptr);
    ~QVComputerFolderWatcher() override;

    // The folder the table shows (null: none); the one shown before is no
    // longer watched unless it is open in the tree.
    void setShownFolder(const QVFileWrapperPtr &folder);
    // A folder opened (true) or closed in the tree.
    void setOpenInTree(const QVFileWrapperPtr &folder, bool open);
    // Reads folder again and brings its lists to what is on disk.
    void refresh(const QVFileWrapperPtr &folder);

    // The folder paths watched now.
    QStringList watchedPaths() const;

    static constexpr double kSettle = 0.2;

signals:
    // A read of folder was brought into its lists.
    void refreshed(const QVFileWrapperPtr &folder);

private:
    void watch(const QVFileWrapperPtr &folder);
    void unwatch(const QVFileWrapperPtr &folder);
    void directoryChanged(const QString &path);

    QPointer<QVComputerTree> m_tree;
    QFileSystemWatcher *m_watcher = nullptr;
    QVFileWrapperPtr m_shown;
    QSet<const QVFileWrapper *> m_open;
    // The watched folders by path (one folder can stand in the tree twice,
    // as a root and below another).
    QHash<QString, QVFileWrapperList> m_folders;
    QSet<QString> m_settling;
    QSet<const QVFileWrapper *> m_reading;
    QSet<const QVFileWrapper *> m_readAgain;
};
