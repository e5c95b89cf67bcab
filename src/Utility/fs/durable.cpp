/*
 * Creates, writes, flushes and renames files, telling the hook before each create, write, fsync
 * and rename. A new file is opened with fs_open_create, filled by write_fully and passed to
 * commit_file, which flushes it before the rename so that path never names unflushed bytes.
 */
#include "durable.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

fs_syscall_hook_fn fs_syscall_hook = nullptr;

int fs_open_create(const char *path, int flags, int mode)
{
    fs_before("create", path);
    return open(path, flags | O_NOFOLLOW | O_CLOEXEC, mode);
}

int write_fully(int fd, const void *buf, size_t len)
{
    // Runs once per call, even when len is 0 or the loop below needs several writes.
    fs_before("write", "");
    const char *p = static_cast<const char *>(buf);
    while (len) {
        ssize_t n = write(fd, p, len);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        // A zero return leaves len unchanged, so without this exit the loop could spin forever.
        if (n == 0) {
            errno = ENOSPC;
            return -1;
        }
        p += n;
        len -= static_cast<size_t>(n);
    }
    return 0;
}

int file_flush(int fd)
{
    fs_before("fsync", "");
    while (fsync(fd) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return 0;
}

int sync_parent_folder(const char *path)
{
    const char *slash = strrchr(path, '/');
    // "/v/index" gives "/v", "/index" keeps its slash and gives "/", and "index" gives ".".
    std::string folder = slash ? std::string(path, slash == path ? 1 : static_cast<size_t>(slash - path))
                               : std::string(1, '.');
    return sync_folder(folder.c_str());
}

int sync_folder(const char *folder)
{
    int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    fs_before("fsync", folder);
    int rc = 0;
    while (fsync(fd) < 0) {
        if (errno != EINTR) {
            rc = -1;
            break;
        }
    }
    // close may overwrite the errno of a failed fsync.
    int saved = errno;
    close(fd);
    errno = saved;
    return rc;
}

int commit_file(int fd, const char *tmp_path, const char *path)
{
    int rc = file_flush(fd);
    int saved = errno;
    // close runs whatever the flush returned, but its error counts only if the flush succeeded, so
    // the first failure is reported.
    if (close(fd) < 0 && rc == 0) {
        rc = -1;
        saved = errno;
    }
    if (rc == 0 && (fs_before("rename", path), rename(tmp_path, path) < 0)) {
        rc = -1;
        saved = errno;
    }
    if (rc < 0) {
        unlink(tmp_path);
        errno = saved;
        return -1;
    }
    // The rename is done and the new file stands; the folder sync makes the
    // rename itself reach the drive. Its failure cannot be undone here.
    sync_parent_folder(path);
    return 0;
}
