/*
 * Resolves a vault path by loading one folder index after another, and builds the names under
 * which a file's parts stand in an index. fs_lookup does the walk and replaces the content of the
 * caller's dir_index as it goes. fs_lookup_folder drives it so that the folder itself ends up
 * loaded, and fs_lookup_parent puts the argument checks and the path split in front. The part
 * functions expect an index that is already loaded.
 */
#include "fs_lookup.h"

#include "context.h"
#include "dir_index.h"
#include "object.h"
#include "path.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

} // namespace

int fs_lookup(dir_index *ix, const char *path, unsigned char *id, uint64_t *size)
{
    if (!ix->path && index_load_root(ix) < 0)
        return -1;

    std::string key;
    std::string prefix = ix->prefix ? ix->prefix : "";
    // The folders on the walk so far: a damaged index that lists itself or an
    // ancestor would make the walk, and every walk of the tree, endless.
    std::vector<std::string> walked{ix->path ? ix->path : ""};
    int result = 0;
    const char *p = path ? path : "";
    while (*p) {
        while (is_separator(*p))
            ++p;
        if (!*p)
            break;
        const char *begin = p;
        while (*p && !is_separator(*p))
            ++p;
        const size_t len = size_t(p - begin);
        const bool more = *p != '\0';

        key.assign(begin, len);
        if (more)
            key.push_back('/');
        int pos = index_find_name(ix, key.data(), key.size());
        // A miss comes back as -pos - 1, so -4 becomes position 3. The scan starts there, passes
        // entries that match 0 and stops at the first negative match.
        if (pos < 0)
            pos = -pos - 1;
        const index_entry *found = nullptr;
        for (uint32_t i = uint32_t(pos); i < ix->count; ++i) {
            int m = index_entry_match(ix->entries[i], begin, len);
            if (m < 0)
                break;
            if (m > 0) {
                found = ix->entries[i];
                result = m;
                break;
            }
        }
        // A file in the middle of a path counts as missing: for "a/b" where "a" is a file, more is
        // set and result is 1.
        if (!found || (more && result != 2)) {
            errno = ENOENT;
            return -1;
        }
        // Written at each component, so a walk that fails further on leaves an ancestor's id and
        // size in the outputs.
        if (id)
            memcpy(id, found->id, OBJECT_ID_SIZE);
        if (size)
            *size = found->size;
        if (!more)
            break;

        // Descend: the folder's own index replaces the current one.
        if (!prefix.empty())
            prefix.push_back('/');
        prefix.append(begin, len);
        // found points into the index about to be closed, so the id is copied out first.
        unsigned char folder_id[OBJECT_ID_SIZE];
        memcpy(folder_id, found->id, OBJECT_ID_SIZE);
        if (index_close(ix) < 0)
            return -1;
        strbuf object_path;
        object_file_path(&object_path, folder_id);
        if (std::find(walked.begin(), walked.end(), object_path.buf) != walked.end()) {
            errno = ELOOP;
            return -1;
        }
        walked.emplace_back(object_path.buf);
        if (index_load_path(ix, prefix.c_str(), object_path.buf) < 0)
            return -1;
    }
    return result;
}

void fs_split_path(const char *path, strbuf *folder, strbuf *name)
{
    strbuf clean;
    fs_path_clean(&clean, path ? path : "");
    const char *slash = static_cast<const char *>(memrchr(clean.buf, '/', clean.len));
    strbuf_reset(folder);
    strbuf_reset(name);
    if (slash) {
        strbuf_append(folder, clean.buf, size_t(slash - clean.buf));
        strbuf_append(name, slash + 1, clean.len - size_t(slash - clean.buf) - 1);
    } else {
        strbuf_append(name, clean.buf, clean.len);
    }
}

int fs_lookup_folder(dir_index *ix, const strbuf *folder)
{
    if (folder->len == 0)
        return fs_lookup(ix, "", nullptr, nullptr) < 0 ? -1 : 0;
    std::string walk(folder->buf, folder->len);
    // For "a/b" the walk gets "a/b/": the last '/' sets more for b, which both demands a folder
    // and loads its index.
    walk.push_back('/');
    int r = fs_lookup(ix, walk.c_str(), nullptr, nullptr);
    if (r < 0)
        return -1;
    if (r != 0 && r != 2) {
        errno = ENOENT;
        return -1;
    }
    return 0;
}

bool fs_attached_with(const char *path)
{
    if (!path) {
        errno = EINVAL;
        return false;
    }
    if (!fs_ctx) {
        errno = EBADF;
        return false;
    }
    return true;
}

int fs_lookup_parent(const char *path, dir_index *ix, strbuf *folder, strbuf *name)
{
    if (!fs_attached_with(path))
        return -1;
    fs_split_path(path, folder, name);
    return fs_lookup_folder(ix, folder);
}

std::string fs_join_path(const strbuf *folder, const strbuf *name)
{
    std::string path;
    if (folder->len) {
        path.assign(folder->buf, folder->len);
        path.push_back('/');
    }
    path.append(name->buf, name->len);
    return path;
}

std::string fs_part_name(const char *name, size_t len, uint64_t n)
{
    std::string s(name, len);
    if (n > 0) {
        s.push_back('?');
        s.append(std::to_string(n));
    }
    return s;
}

std::vector<std::string> fs_existing_parts(const dir_index *ix, const char *name, size_t len, uint64_t size)
{
    // A file's parts stand one after another; a damaged size near 2^64 must
    // not walk billions of missing ones.
    std::vector<std::string> parts{std::string(name, len)};
    // For a size of 2 * FS_PART_SIZE + 1, last is 2 and the list can hold name, name?1 and name?2.
    // Part 0 is listed without being looked up.
    const uint64_t last = size / FS_PART_SIZE;
    for (uint64_t n = 1; n <= last; ++n) {
        std::string part = fs_part_name(name, len, n);
        if (index_find_name(ix, part.data(), part.size()) < 0)
            break;
        parts.push_back(std::move(part));
    }
    return parts;
}

void fs_drop_parts(dir_index *ix, const char *name, size_t len, uint64_t size)
{
    // The names are collected before the first drop changes the index. Dropping backwards keeps
    // the remaining parts a run without gaps, which the walk in fs_existing_parts needs.
    std::vector<std::string> parts = fs_existing_parts(ix, name, len, size);
    for (size_t i = parts.size(); i-- > 0;)
        index_drop_file(ix, parts[i].c_str());
}

bool fs_is_new_name_allowed(const char *name, size_t len)
{
    // Only the exact names are refused, so "..." passes. A '?' is refused anywhere, since a file
    // called "a?1" would collide with part 1 of "a".
    if ((len == 1 && name[0] == '.') || (len == 2 && name[0] == '.' && name[1] == '.'))
        return false;
    return memchr(name, '?', len) == nullptr;
}
