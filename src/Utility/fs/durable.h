// "Write fully, flush": the one way the store puts bytes on the drive, so a
// rename never publishes a file whose bytes have not reached the device.
#pragma once

#include <cstddef>

// Called before every call that changes the drive (op is "create", "write",
// "fsync", "rename", "unlink", "mkdir" or "rmdir"; path is "" when only a
// descriptor is known). nullptr in normal runs; tests set it to stop or
// record the store at chosen points.
using fs_syscall_hook_fn = void (*)(const char *op, const char *path);
extern fs_syscall_hook_fn fs_syscall_hook;
inline void fs_before(const char *op, const char *path)
{
    if (fs_syscall_hook)
        fs_syscall_hook(op, path ? path : "");
}

// open(2) for creating a store file: the hook, then open with O_NOFOLLOW so a
// link planted at path is never written through (ELOOP).
int fs_open_create(const char *path, int flags, int mode);

// Writes all len bytes (retrying short writes and EINTR). 0, or -1 with errno;
// ENOSPC when the device accepted no byte.
int write_fully(int fd, const void *buf, size_t len);

// fsync of the file. 0, or -1 with errno.
int file_flush(int fd);

// fsync of the folder that holds path (after a rename or a create in it).
int sync_parent_folder(const char *path);
// fsync of the folder path itself.
int sync_folder(const char *path);

// Flushes fd, closes it, renames tmp_path onto path and syncs the folder.
// On failure tmp_path is removed, path is left as it was, errno kept, -1.
// Once the rename is done the result is 0 (the folder sync is best effort).
// fd is closed in every case.
int commit_file(int fd, const char *tmp_path, const char *path);
