#include "lockfile.h"

#include "durable.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

exclusive_file::~exclusive_file() { lock_path_release(this); }

namespace {

int create_exclusive(const char *path)
{
    int fd = fs_open_create(path, O_CREAT | O_EXCL | O_RDWR, 0666);
    if (fd < 0 && errno == EINVAL)
        fd = open(path, O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW, 0666);
    return fd;
}

} // namespace

int lock_path_acquire(exclusive_file *lk, const char *path, bool claimed)
{
    strbuf_reset(&lk->path);
    strbuf_append_str(&lk->path, path);
    strbuf_append_str(&lk->path, ".lock");
    int fd = create_exclusive(lk->path.buf);
    if (fd < 0 && errno == EEXIST && claimed) {
        if (fs_before("unlink", lk->path.buf) == 0 && unlink(lk->path.buf) == 0)
            fd = create_exclusive(lk->path.buf);
        else
            errno = EEXIST;
    }
    if (fd < 0)
        return -1;
    lk->fd = fd;
    lk->active = 1;
    return fd;
}

int lock_path_commit(exclusive_file *lk, const char *path)
{
    if (!lk->active) {
        errno = EBADF;
        return -1;
    }
    // Cleared before commit_file gets the descriptor, so the destructor does not close it or
    // unlink the path again.
    lk->active = 0;
    int fd = lk->fd;
    lk->fd = -1;
    return commit_file(fd, lk->path.buf, path);
}

void lock_path_release(exclusive_file *lk)
{
    if (!lk->active)
        return;
    int saved = errno;
    close(lk->fd);
    if (fs_before("unlink", lk->path.buf) == 0)
        unlink(lk->path.buf);
    lk->fd = -1;
    lk->active = 0;
    errno = saved;
}
