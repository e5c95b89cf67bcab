// Folder index: the encrypted list of a folder's entries, in entry order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t INDEX_NAME_MAX = 4095;

enum index_changed_bits {
    INDEX_CHANGED_REPLACED = 1,
    INDEX_CHANGED_REMOVED = 2,
    INDEX_CHANGED_ADDED = 4,
};

struct index_entry {
    uint64_t size;        // declared size of part 0; 0 for parts and folders
    uint64_t mtime;       // seconds since 1970
    uint32_t mode;        // flags bits 12-15, kept in place
    uint32_t pool_owned;  // lives in the index's pool
    uint32_t name_len;    // full length
    unsigned char id[20];
    char name[];          // name_len bytes and a NUL
};

struct entry_pool;

struct dir_index {
    char *prefix = nullptr;        // folder's vault path, no leading/trailing '/'; "" for top
    char *path = nullptr;          // the index file's path
    index_entry **entries = nullptr;
    uint32_t version = 0;
    uint32_t count = 0;
    uint32_t capacity = 0;
    uint32_t changed = 0;          // index_changed_bits
    int loaded = 0;                // an index file was read into it
    unsigned char trailer[20] = {};
    entry_pool *pool = nullptr;
    int batched = 0;               // lent by the open batch: closing gives it back

    dir_index() = default;
    ~dir_index();                  // frees without writing back
    dir_index(const dir_index &) = delete;
    dir_index &operator=(const dir_index &) = delete;
};

// Entry order: ASCII-case-folded bytes over the shorter length, then shorter first.
int index_name_compare(const char *a, size_t alen, const char *b, size_t blen);

// Count when already loaded, else loads the top folder's "index".
int index_load_root(dir_index *ix);
// Resets ix and loads path. Count, 0 for a missing file, -1 with errno
// (EBADF shorter than 32 bytes, EACCES bad signature/version/digest, ENOMEM).
int index_load_path(dir_index *ix, const char *prefix, const char *path);
// Reads path from the drive whatever batch is open (as index_load_path does
// outside a batch).
int index_read(dir_index *ix, const char *prefix, const char *path);
// Inside a batch: gives ix back to the batch (written when the batch commits).
// Else writes back when changed (through path + ".lock", flushed, renamed),
// then clears ix. 0, or -1 with the errno of the failed write (as
// index_write: the old file kept, or after a failed sync old or new).
int index_close(dir_index *ix);
// Writes ix to its file now (path + ".lock", flushed, renamed, folder
// synced); ix is kept. 0, or -1 with errno: the old file kept, or, when
// *published is set, a sync after the rename failed and the drive holds the
// old file or the new one.
int index_write(dir_index *ix, bool *published = nullptr);
// An index written beside its file, not yet flushed nor put in place.
struct index_staged {
    std::string path;         // the index file
    std::string lock;         // path + ".lock", holding the new index
    bool new_folder = false;  // the index's folder was made for it
};
// Writes ix into path + ".lock" without flushing it (the caller syncs the
// file system, then publishes). 0, or -1 with errno (nothing left behind).
int index_stage(dir_index *ix, index_staged *out);
// Renames the staged file onto the index; the caller syncs its folder.
// 0, or -1 with errno (the lock file removed, the old index kept).
int index_publish(const index_staged *staged);
// Removes a staged file that will not be published.
void index_unstage(const index_staged *staged);
// Frees and clears ix without writing (a batch's index goes back to it).
void index_reset(dir_index *ix);
// Exchanges the contents of two indexes.
void index_swap(dir_index *a, dir_index *b);
// Resets ix and sets its prefix and file path without reading anything (a
// new folder's index, marked changed by the caller so its close writes it).
// 0, or -1 (ENOMEM).
int index_prepare(dir_index *ix, const char *prefix, const char *path);

// Position of the equal entry, or -(insert position) - 1.
int index_find_name(const dir_index *ix, const char *name, size_t len);
// -1 shorter/differs, 1 same length, 2 a folder, 0 a longer name sharing the prefix.
int index_entry_match(const index_entry *e, const char *component, size_t len);
// Zeroed pool entry with room for name_len bytes and a NUL (name_len set).
index_entry *index_new_entry(dir_index *ix, size_t name_len);
// Replaces an equal-named entry (bit 1) or inserts in order (bit 4). 0.
int index_put_entry(dir_index *ix, index_entry *e);
void index_delete_at(dir_index *ix, int pos);
// Deletes the equal-named entry and its object file (with emptied folders;
// inside a batch once the batch is committed). 0.
int index_drop_file(dir_index *ix, const char *name);

// Bytes an entry of this name length takes in the file.
inline size_t index_entry_disk_size(size_t name_len) { return (name_len + 46) & ~size_t(7); }
