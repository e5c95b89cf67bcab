// Exclusive lock file beside a file: its path followed by ".lock". The new
// content is written into it and committed by a rename onto the file.
#pragma once

#include "strbuf.h"

struct exclusive_file {
    int fd = -1;
    int active = 0;
    strbuf path;       // the lock file's path
    ~exclusive_file(); // releases an uncommitted lock
};

// Creates path + ".lock" exclusively (mode 0666), never through a link.
// Descriptor, or -1 with errno (EEXIST when another writer holds it). With
// claimed set the caller holds the vault's exclusive claim, so a lock found
// standing was left by a writer that died: it is removed and made afresh.
int lock_path_acquire(exclusive_file *lk, const char *path, bool claimed = false);
// Flushes, closes and renames onto path, then syncs the folder. 0, or -1
// (lock file deleted, errno kept).
int lock_path_commit(exclusive_file *lk, const char *path);
// Closes and deletes an uncommitted lock file.
void lock_path_release(exclusive_file *lk);
