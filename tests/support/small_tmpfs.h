// A small tmpfs mounted over a folder for the life of the object (root
// only): a disk that fills up. Tests skip when it could not be mounted.
#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>

#include <sys/mount.h>

struct SmallTmpfs
{
    QString path;
    QString error;
    SmallTmpfs(const QString &at, const char *size) : path(at)
    {
        QDir().mkpath(at);
        const QByteArray options = QByteArray("size=") + size;
        if (::mount("tmpfs", QFile::encodeName(at).constData(), "tmpfs", 0, options.constData()) != 0)
            error = QString::fromLocal8Bit(std::strerror(errno));
    }
    ~SmallTmpfs()
    {
        if (error.isNull())
            ::umount2(QFile::encodeName(path).constData(), MNT_DETACH);
    }
    bool mounted() const { return error.isNull(); }
};
