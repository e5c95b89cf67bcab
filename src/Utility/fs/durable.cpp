#include "durable.h"

#include "path.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

fs_syscall_hook_fn fs_syscall_hook = nullptr;

namespace {

// fsync answers that the file system has no sync for this kind of file:
// there is nothing this store could do better, so it counts as done.
bool sync_unsupported(int err) { return err == EINVAL || err == ENOSYS || err == ENOTSUP || err == EOPNOTSUPP; }

int fsync_fully(int fd)
{
    while (fsync(fd) < 0) {
        if (errno == EINTR)
            continue;
        return sync_unsupported(errno) ? 0 : -1;
    }
    return 0;
}

} // namespace

int fs_open_create(const char *path, int flags, int mode)
{
    if (fs_before("create", path) < 0 || path_folder_not_link(path) < 0)
        return -1;
    return open(path, flags | O_NOFOLLOW | O_CLOEXEC, mode);
}

int write_fully(int fd, const void *buf, size_t len)
{
    if (fs_before("write", "") < 0)
        return -1;
    const char *p = static_cast<const char *>(buf);
    while (len) {
        ssize_t n = write(fd, p, len);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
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
    if (fs_before("fsync", "") < 0)
        return -1;
    return fsync_fully(fd);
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
    int rc = fs_before("fsync", folder) < 0 ? -1 : fsync_fully(fd);
    int saved = errno;
    close(fd);
    errno = saved;
    return rc;
}

int commit_file(int fd, const char *tmp_path, const char *path, bool *renamed)
{
    if (renamed)
        *renamed = false;
    int rc = file_flush(fd);
    int saved = errno;
    if (close(fd) < 0 && rc == 0) {
        rc = -1;
        saved = errno;
    }
    if (rc == 0 && (fs_before("rename", path) < 0 || rename(tmp_path, path) < 0)) {
        rc = -1;
        saved = errno;
    }
    if (rc < 0) {
        unlink(tmp_path);
        errno = saved;
        return -1;
    }
    if (renamed)
        *renamed = true;
    // The rename reaches the drive only with the folder's sync: until then
    // a pulled drive may come back with the old file.
    return sync_parent_folder(path);
}
