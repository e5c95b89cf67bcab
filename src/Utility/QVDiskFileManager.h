#pragma once
// The one session object between the windows and the vault store. It alone
// calls the store, one call at a time.
//
// Its operations are written in several files, one per family:
//   QVDiskFileManager.cpp          session, account, settings, drive usage, format
//   QVDiskFileManagerTree.cpp      the vault tree: load, new folder, delete, rename, search, sizes
//   QVDiskFileManagerTransfer.cpp  encode, decode, copy or move
//   QVDiskFileManagerBackup.cpp    backup, restore, cache folders
// Each family keeps its declarations inside its own block below.
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>

class QVDiskResultObjct;
class QVProtectFileWrapper;
class QVFileWrapper;

class QVDiskFileManager : public QObject
{
    Q_OBJECT

public:
    static QVDiskFileManager &shareDiskFileManager();

    // ---- session, account and settings ----

    // ---- end of session, account and settings ----

    // ---- vault tree ----

    // ---- end of vault tree ----

    // ---- transfers ----

    // ---- end of transfers ----

    // ---- backup, restore and caches ----

    // ---- end of backup, restore and caches ----

private:
    QVDiskFileManager();

    // ---- session state ----
    // Held around every store call, from any family: the store must never see two calls at once.
    std::mutex m_storeMutex;

    // ---- end of session state ----

    // ---- vault tree state ----

    // ---- end of vault tree state ----

    // ---- transfer state ----

    // ---- end of transfer state ----

    // ---- backup state ----

    // ---- end of backup state ----
};
