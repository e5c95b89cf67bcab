// "Write fully, flush": the one way the store puts bytes on the drive, so a
// rename never publishes a file whose bytes have not reached the device.
#pragma once

#include <cstddef>

// Writes all len bytes (retrying short writes and EINTR). 0, or -1 with errno;
// ENOSPC when the device accepted no byte.
int write_fully(int fd, const void *buf, size_t len);

// fsync of the file. 0, or -1 with errno.
int file_flush(int fd);

// fsync of the folder that holds path (after a rename or a create in it).
int sync_parent_folder(const char *path);

// Flushes fd, closes it, renames tmp_path onto path and syncs the folder.
// On failure tmp_path is removed, path is left as it was, errno kept, -1.
// Once the rename is done the result is 0 (the folder sync is best effort).
// fd is closed in every case.
int commit_file(int fd, const char *tmp_path, const char *path);
