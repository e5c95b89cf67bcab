/*
 * Passes each store call through run(), which holds the gate's mutex for the length of the call.
 * Paths are turned into UTF-8 before the lock is taken. The mutex is not recursive, so a thread
 * that has the gate through hold() must not call these wrappers.
 */
#include "QVStoreGate.h"

#include <climits>
#include <cstdlib>

QVStoreGate &QVStoreGate::shared()
{
    static QVStoreGate gate;
    return gate;
}

fs_handle QVStoreGate::open(const QString &path, int mode, quint64 size)
{
    const QByteArray p = path.toUtf8();
    return run([&] { return fs_open(p.constData(), mode, size); });
}

int QVStoreGate::close(fs_handle handle)
{
    return run([&] { return fs_close(handle); });
}

qint64 QVStoreGate::read(fs_handle handle, char *buffer, qint64 capacity)
{
    // A larger capacity is cut to INT_MAX, so one read may return less than was asked for.
    const int chunk = int(std::min<qint64>(capacity, INT_MAX));
    return run([&] { return fs_read(handle, buffer, chunk); });
}

bool QVStoreGate::write(fs_handle handle, const char *bytes, qint64 length)
{
    // Refused outright instead of being written in part; a short write below also counts as
    // failure.
    if (length > INT_MAX)
        return false;
    return run([&] { return fs_write(handle, bytes, int(length)); }) == length;
}

int QVStoreGate::unlink(const QString &path)
{
    const QByteArray p = path.toUtf8();
    return run([&] { return fs_unlink(p.constData()); });
}

int QVStoreGate::mkdir(const QString &path)
{
    const QByteArray p = path.toUtf8();
    return run([&] { return fs_mkdir(p.constData()); });
}

int QVStoreGate::rmdir(const QString &path)
{
    const QByteArray p = path.toUtf8();
    return run([&] { return fs_rmdir(p.constData()); });
}

int QVStoreGate::rename(const QString &from, const QString &to)
{
    const QByteArray a = from.toUtf8();
    const QByteArray b = to.toUtf8();
    return run([&] { return fs_rename(a.constData(), b.constData()); });
}

QString QVStoreGate::takeString(char *text)
{
    if (!text)
        return {};
    QString out = QString::fromUtf8(text);
    // The text is copied first; the caller's pointer is dead afterwards.
    std::free(text);
    return out;
}

bool QVStoreGate::holds(const QString &path, bool isFolder)
{
    const QByteArray p = path.toUtf8();
    // Opening and closing share one turn at the gate, so no other call comes between them.
    return run([&] {
        if (isFolder) {
            fs_dirlist *list = fs_opendir(p.constData());
            if (list)
                fs_closedir(list);
            return list != nullptr;
        }
        const fs_handle handle = fs_open(p.constData(), FS_OPEN_READ);
        if (handle >= 0)
            fs_close(handle);
        return handle >= 0;
    });
}
