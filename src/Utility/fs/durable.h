// "Write fully, flush": the one way the store puts bytes on the drive, so a
// rename never publishes a file whose bytes have not reached the device.
#pragma once

#include <cerrno>
#include <cstddef>

// Called before every call that changes the drive (op is "create", "write",
// "fsync", "syncfs", "fchmod", "rename", "unlink", "mkdir" or "rmdir"; path
// is "" when only a descriptor is known). It returns 0 to let the call run,
// or an errno that the call then fails with, unmade. nullptr in normal runs;
// tests set it to stop, record or fail the store at chosen points.
using fs_syscall_hook_fn = int (*)(const char *op, const char *path);
extern fs_syscall_hook_fn fs_syscall_hook;
// 0, or -1 with the errno the hook chose for this call.
inline int fs_before(const char *op, const char *path)
{
    if (!fs_syscall_hook)
        return 0;
    int err = fs_syscall_hook(op, path ? path : "");
    if (!err)
        return 0;
    errno = err;
    return -1;
}

// open(2) for creating a store file: the hook, then open with O_NOFOLLOW so a
// link planted at path, or standing for its folder, is never written
// through (ELOOP).
int fs_open_create(const char *path, int flags, int mode);

// Writes all len bytes (retrying short writes and EINTR). 0, or -1 with errno;
// ENOSPC when the device accepted no byte.
int write_fully(int fd, const void *buf, size_t len);

// fsync of the file. 0, or -1 with errno.
int file_flush(int fd);

// fsync of the folder that holds path (after a rename or a create in it).
// 0, or -1 with errno: until it succeeds the names made in the folder may
// not be on the drive. A file system that cannot sync a folder at all
// (EINVAL, ENOSYS, ENOTSUP) counts as synced: it has nothing to flush.
int sync_parent_folder(const char *path);
// fsync of the folder path itself, as sync_parent_folder.
int sync_folder(const char *path);

// Flushes fd, closes it, renames tmp_path onto path and syncs the folder.
// 0 once all of it is on the drive. -1 with errno otherwise: before the
// rename tmp_path is removed and path is left as it was; when the folder
// sync after the rename fails, path may hold the old file or the new one
// (whichever the drive kept, each whole), and *renamed is set. fd is closed
// in every case.
int commit_file(int fd, const char *tmp_path, const char *path, bool *renamed = nullptr);
