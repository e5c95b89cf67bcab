#pragma once
// The one way into the vault store. The store keeps one global context and
// wants its calls one at a time (fs.h), so the gate is one per process and
// every call of the session object, whichever manager or thread makes it,
// passes through its mutex: a single call through the wrappers below, a
// sequence that must stay together (a setting written and read back, the
// vault folder swapped) under hold().
//
// Lock order: the gate before the tree mutex, never the other way round; no
// callback runs while it is held.
#include "fs.h"

#include <QString>

#include <mutex>

class QVStoreGate
{
public:
    static QVStoreGate &shared();

    QVStoreGate(const QVStoreGate &) = delete;
    QVStoreGate &operator=(const QVStoreGate &) = delete;

    // Holds the gate until the returned lock goes.
    [[nodiscard]] std::unique_lock<std::mutex> hold() { return std::unique_lock(m_mutex); }
    // One call of the caller's with the gate held.
    template <class Call>
    auto run(Call &&call)
    {
        std::lock_guard lock(m_mutex);
        return call();
    }

    // The store calls of the runs, each alone through the gate.
    fs_handle open(const QString &path, int mode, quint64 size);
    int close(fs_handle handle);
    // Bytes read, 0 at the end, -1 on failure.
    qint64 read(fs_handle handle, char *buffer, qint64 capacity);
    // True when every byte was taken.
    bool write(fs_handle handle, const char *bytes, qint64 length);
    int unlink(const QString &path);
    int mkdir(const QString &path);
    int rmdir(const QString &path);
    int rename(const QString &from, const QString &to);
    // Does the store hold a folder (isFolder) or a file at path? Asked after
    // a failed commit, to learn what the vault kept.
    bool holds(const QString &path, bool isFolder);

    // A string the store allocated as a QString (null when there is none),
    // freed.
    static QString takeString(char *text);

private:
    QVStoreGate() = default;

    std::mutex m_mutex;
};
