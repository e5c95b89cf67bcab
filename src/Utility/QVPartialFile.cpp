#include "QVPartialFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::atomic<bool> unnamedFiles{true};

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

// Renames from onto to unless an item is there already.
bool renameWithoutReplacing(const QByteArray &from, const QByteArray &to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without that rename: a hard link fails on an existing
    // name too; one without hard links gets a check and a plain rename.
    if (::link(from.constData(), to.constData()) == 0) {
        ::unlink(from.constData());
        return true;
    }
    if (errno == EEXIST)
        return false;
    struct stat st {};
    if (::lstat(to.constData(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.constData(), to.constData()) == 0;
}

} // namespace

QVPartialFile::QVPartialFile(const QString &destination) : m_destination(destination) {}

QVPartialFile::~QVPartialFile()
{
    discard();
}

bool QVPartialFile::fail()
{
    if (m_error == 0)
        m_error = errno ? errno : EIO;
    return false;
}

bool QVPartialFile::open()
{
    if (m_fd >= 0)
        return true;
    const QString folder = QFileInfo(m_destination).path();
    // A file without a name while it is written, where the file system can:
    // nothing of it shows, even after a crash, and naming it costs a link.
    if (unnamedFiles)
        m_fd = ::open(encoded(folder).constData(), O_WRONLY | O_TMPFILE | O_CLOEXEC, 0666);
    if (m_fd >= 0) {
        m_unnamed = true;
        return true;
    }
    // Elsewhere a short hidden name, so a long real name still fits beside it.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString name = QStringLiteral(".quorvault-%1.part")
                                 .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
        m_temporary = folder + QLatin1Char('/') + name;
        m_fd = ::open(encoded(m_temporary).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd >= 0)
            return true;
        if (errno != EEXIST)
            break;
    }
    m_temporary.clear();
    return fail();
}

bool QVPartialFile::nameUnnamed(Existing existing)
{
    const QByteArray destination = encoded(m_destination);
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(m_fd);
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Through /proc, which needs no privilege; a link never replaces.
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, destination.constData(), AT_SYMLINK_FOLLOW) == 0)
            return true;
        if (errno == ENOENT
            && ::linkat(m_fd, "", AT_FDCWD, destination.constData(), AT_EMPTY_PATH) == 0)
            return true;
        if (errno != EEXIST || existing != Replace || ::unlink(destination.constData()) != 0)
            break;
    }
    return false;
}

bool QVPartialFile::write(const char *bytes, qint64 length)
{
    if (m_fd < 0)
        return false;
    while (length > 0) {
        const ssize_t n = ::write(m_fd, bytes, size_t(length));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return fail();
        }
        bytes += n;
        length -= n;
    }
    return true;
}

bool QVPartialFile::commit(Existing existing)
{
    if (m_fd < 0)
        return false;
    if (m_unnamed) {
        const bool named = nameUnnamed(existing);
        if (!named)
            fail();
        discard();
        return named;
    }
    const int fd = m_fd;
    m_fd = -1;
    // A network file system may report a failed write only here.
    if (::close(fd) != 0) {
        fail();
        discard();
        return false;
    }
    const bool renamed = existing == Replace
                             ? ::rename(encoded(m_temporary).constData(), encoded(m_destination).constData()) == 0
                             : renameWithoutReplacing(encoded(m_temporary), encoded(m_destination));
    if (!renamed) {
        fail();
        discard();
        return false;
    }
    m_temporary.clear();
    return true;
}

void QVPartialFile::discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.isEmpty()) {
        ::unlink(encoded(m_temporary).constData());
        m_temporary.clear();
    }
}

void QVPartialFile::setUnnamedFilesForTesting(bool allowed)
{
    unnamedFiles = allowed;
}

bool QVPartialFile::diskFull() const
{
    return m_error == ENOSPC || m_error == EDQUOT;
}
