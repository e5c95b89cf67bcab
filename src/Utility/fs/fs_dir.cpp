// Names and folders: unlink, rename, new folder, remove folder, listings.
#include "fs.h"

#include "batch.h"
#include "dir_index.h"
#include "fs_lookup.h"
#include "object.h"
#include "path.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <strings.h>

struct fs_dirlist {
    uint32_t count;
    uint32_t cursor;
    // count fs_dirent records follow
};

namespace {

fs_dirent *records(fs_dirlist *list) { return reinterpret_cast<fs_dirent *>(list + 1); }

// 0 when name is free in ix, allowed and short enough for an entry; -1 with
// EINVAL, EEXIST, the lookup's errno or ENAMETOOLONG.
int check_new_name(dir_index *ix, const strbuf &name)
{
    if (!fs_is_new_name_allowed(name.buf, name.len)) {
        errno = EINVAL;
        return -1;
    }
    int hit = fs_lookup(ix, name.buf, nullptr, nullptr);
    if (hit > 0) {
        errno = EEXIST;
        return -1;
    }
    if (hit < 0 && errno != ENOENT)
        return -1;
    if (name.len > size_t(FS_MAX_DIRENT_NAME)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    return 0;
}

int unlink_in(const char *path)
{
    strbuf folder, name;
    dir_index ix;
    if (fs_lookup_parent(path, &ix, &folder, &name) < 0)
        return -1;
    uint64_t size = 0;
    int r = fs_lookup(&ix, name.buf, nullptr, &size);
    if (r < 0)
        return -1;
    if (r != 1) {
        errno = r == 2 ? EISDIR : EINVAL;
        return -1;
    }
    // A part whose object folder is a link is out of reach, as for reading:
    // the file stays, nothing is removed through the link.
    for (const std::string &part : fs_existing_parts(&ix, name.buf, name.len, size)) {
        strbuf object;
        object_file_path(&object, ix.entries[index_find_name(&ix, part.data(), part.size())]->id);
        if (path_folder_not_link(object.buf) < 0)
            return -1;
    }
    fs_drop_parts(&ix, name.buf, name.len, size);
    return index_close(&ix);
}

int rename_in(const char *old_path, const char *new_path)
{
    if (!fs_attached_with(old_path) || !fs_attached_with(new_path))
        return -1;
    strbuf old_folder, old_name, new_folder, new_name;
    fs_split_path(old_path, &old_folder, &old_name);
    fs_split_path(new_path, &new_folder, &new_name);
    if (old_name.len == 0 || new_name.len == 0) {
        errno = EINVAL;
        return -1;
    }
    const bool across = old_folder.len != new_folder.len
                        || strncasecmp(old_folder.buf, new_folder.buf, old_folder.len) != 0;
    // A move between folders starts from a committed vault, so the order of
    // its two index writes (destination first) never conflicts with the
    // order of earlier work in the batch.
    if (across && batch_is_explicit() && batch_commit() < 0)
        return -1;
    dir_index old_ix;
    if (fs_lookup_folder(&old_ix, &old_folder) < 0)
        return -1;
    uint64_t size = 0;
    int kind = fs_lookup(&old_ix, old_name.buf, nullptr, &size);
    if (kind < 0)
        return -1;

    dir_index new_ix_own;
    dir_index *new_ix = &old_ix;
    if (across) {
        if (fs_lookup_folder(&new_ix_own, &new_folder) < 0)
            return -1;
        new_ix = &new_ix_own;
    }
    if (check_new_name(new_ix, new_name) < 0)
        return -1;

    std::string from(old_name.buf, old_name.len), to(new_name.buf, new_name.len);
    if (kind == 2) {
        from.push_back('/');
        to.push_back('/');
        size = 0;
    }
    std::vector<std::string> parts = fs_existing_parts(&old_ix, from.data(), from.size(), size);
    for (uint64_t n = parts.size(); n-- > 0;) {
        std::string b = fs_part_name(to.data(), to.size(), n);
        int pos = index_find_name(&old_ix, parts[n].data(), parts[n].size());
        if (pos < 0)
            continue;
        const index_entry *old_e = old_ix.entries[pos];
        // Until both folders are written the entry may stand in both.
        if (across)
            batch_moved(old_e->id);
        index_entry *e = index_new_entry(new_ix, b.size());
        e->size = old_e->size;
        e->mtime = old_e->mtime;
        e->mode = old_e->mode;
        memcpy(e->id, old_e->id, OBJECT_ID_SIZE);
        memcpy(e->name, b.data(), b.size());
        index_delete_at(&old_ix, pos);
        index_put_entry(new_ix, e);
    }
    int rc;
    if (new_ix == &old_ix) {
        rc = index_close(&old_ix);
    } else {
        // Both go to the batch; its commit records the move, then writes the
        // destination before the source: after a crash the item stands in
        // one place or in both, and while both names stand its objects stay.
        if (new_ix->path && old_ix.path)
            batch_order(new_ix->path, old_ix.path);
        index_close(new_ix);
        rc = index_close(&old_ix);
    }
    // Inside a batch a folder's move is committed by itself: a later change
    // inside the folder (a new file) committed with it could reach the drive
    // first and stand under the folder's old name, a path no state had.
    if (rc == 0 && kind == 2 && batch_is_explicit())
        rc = batch_commit();
    return rc;
}

int mkdir_in(const char *path)
{
    strbuf folder, name;
    dir_index ix;
    if (fs_lookup_parent(path, &ix, &folder, &name) < 0)
        return -1;
    if (name.len == 0) {
        errno = EINVAL;
        return -1;
    }
    if (check_new_name(&ix, name) < 0)
        return -1;
    std::string vault_path = fs_join_path(&folder, &name);

    index_entry *e = index_new_entry(&ix, name.len + 1);
    memcpy(e->name, name.buf, name.len);
    e->name[name.len] = '/';
    e->mtime = uint64_t(time(nullptr));
    if (object_hash_name_only(vault_path.c_str(), 0, "dirc", e->id) < 0) {
        errno = EINVAL;
        return -1;
    }
    strbuf object_path;
    if (object_path_unique(&object_path, e->id) < 0)
        return -1;

    // The new folder's own empty index goes first, then the parent naming it.
    dir_index child;
    if (index_load_path(&child, vault_path.c_str(), object_path.buf) < 0)
        return -1;
    child.changed |= INDEX_CHANGED_ADDED;
    if (ix.path)
        batch_order(object_path.buf, ix.path);
    if (index_close(&child) < 0)
        return -1;
    index_put_entry(&ix, e);
    return index_close(&ix);
}

int rmdir_in(const char *path)
{
    if (!fs_attached_with(path))
        return -1;
    strbuf folder, name;
    fs_split_path(path, &folder, &name);
    // "a/" names the folder a, as "a" does.
    if (name.len == 0 && folder.len)
        fs_split_path(std::string(folder.buf, folder.len).c_str(), &folder, &name);
    dir_index ix;
    if (fs_lookup_folder(&ix, &folder) < 0)
        return -1;
    unsigned char id[OBJECT_ID_SIZE];
    int r = fs_lookup(&ix, name.buf, id, nullptr);
    if (r < 0)
        return -1;
    if (r != 2) {
        errno = EINVAL;  // a file, or the top folder
        return -1;
    }
    std::string key(name.buf, name.len);
    key.push_back('/');
    int pos = index_find_name(&ix, key.data(), key.size());
    if (pos < 0) {
        errno = ENOENT;
        return -1;
    }
    index_delete_at(&ix, pos);
    // The parent stops naming the folder before its index goes.
    batch_doom(id);
    return index_close(&ix);
}

fs_dirlist *opendir_in(const char *path)
{
    if (!fs_attached_with(path))
        return nullptr;
    strbuf walk;
    fs_path_clean(&walk, path);
    if (walk.len && walk.buf[walk.len - 1] != '/')
        strbuf_append_char(&walk, '/');
    dir_index ix;
    int r = fs_lookup(&ix, walk.buf, nullptr, nullptr);
    if (r < 0)
        return nullptr;
    if (r == 1) {
        errno = ENOENT;
        return nullptr;
    }
    auto *list = static_cast<fs_dirlist *>(
        calloc(1, sizeof(fs_dirlist) + size_t(ix.count) * sizeof(fs_dirent)));
    if (!list) {
        errno = ENOMEM;
        return nullptr;
    }
    fs_dirent *out = records(list);
    uint32_t kept = 0;
    for (uint32_t i = 0; i < ix.count; ++i) {
        const index_entry *e = ix.entries[i];
        size_t len = e->name_len;
        // Parts are hidden by the '?' in their full name: cutting a long name
        // to the record size below could cut the '?' away.
        if (memchr(e->name, '?', len))
            continue;
        fs_dirent *rec = &out[kept++];
        rec->size = e->size;
        rec->mtime = e->mtime;
        if (len && e->name[len - 1] == '/') {
            rec->type = FS_DT_DIR;
            --len;
        } else {
            rec->type = FS_DT_FILE;
        }
        // Names this store writes always fit; a longer one read from a
        // foreign vault is cut rather than overrun.
        if (len > size_t(FS_MAX_DIRENT_NAME))
            len = FS_MAX_DIRENT_NAME;
        memcpy(rec->name, e->name, len);
        rec->name[len] = '\0';
    }
    list->count = kept;
    return list;
}

} // namespace

int fs_unlink(const char *path)
{
    store_call call;
    if (!(fs_attached_with(path)) || fs_hold_claim() < 0)
        return -1;
    return call.done(unlink_in(path));
}

int fs_rename(const char *old_path, const char *new_path)
{
    store_call call;
    if (!(fs_attached_with(old_path) && fs_attached_with(new_path)) || fs_hold_claim() < 0)
        return -1;
    return call.done(rename_in(old_path, new_path));
}

int fs_mkdir(const char *path)
{
    store_call call;
    if (!(fs_attached_with(path)) || fs_hold_claim() < 0)
        return -1;
    return call.done(mkdir_in(path));
}

int fs_rmdir(const char *path)
{
    store_call call;
    if (!(fs_attached_with(path)) || fs_hold_claim() < 0)
        return -1;
    return call.done(rmdir_in(path));
}

fs_dirlist *fs_opendir(const char *path)
{
    store_call call;
    return opendir_in(path);
}

fs_dirent *fs_readdir(fs_dirlist *list)
{
    if (list) {
        fs_dirent *recs = records(list);
        while (list->cursor < list->count) {
            fs_dirent *d = &recs[list->cursor++];
            if (!strchr(d->name, '?'))
                return d;
        }
    }
    errno = ENOENT;
    return nullptr;
}

int fs_closedir(fs_dirlist *list)
{
    free(list);
    return 0;
}
