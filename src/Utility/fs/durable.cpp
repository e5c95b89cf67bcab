#include "durable.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

int write_fully(int fd, const void *buf, size_t len)
{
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
    while (fsync(fd) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return 0;
}

int sync_parent_folder(const char *path)
{
    const char *slash = strrchr(path, '/');
    std::string folder = slash ? std::string(path, slash == path ? 1 : static_cast<size_t>(slash - path))
                               : std::string(1, '.');
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    int rc = file_flush(fd);
    int saved = errno;
    close(fd);
    errno = saved;
    return rc;
}

int commit_file(int fd, const char *tmp_path, const char *path)
{
    int rc = file_flush(fd);
    int saved = errno;
    if (close(fd) < 0 && rc == 0) {
        rc = -1;
        saved = errno;
    }
    if (rc == 0 && rename(tmp_path, path) < 0) {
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
