/*
 * Cleans and resolves paths, and makes or removes folders and files while refusing certain
 * symbolic links. Cleaning works on the text alone, whereas resolving asks the file system about
 * one component after another and replaces links by their targets. Both measure the root first and
 * never let ".." cut into it. The calls that change the disk ask fs_before first and give up when
 * it returns a negative value.
 */
#include "path.h"

#include "durable.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

inline bool is_sep(char c) { return c == '/' || c == '\\'; }
inline bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Length of the "//server/share/" root, or 0 when the path has none.
size_t unc_root_length(const char *p)
{
    // "//srv/data/x" gives 11 and "//srv/data" gives 10, while "//srv" gives 0 because a share
    // name is required.
    if (!is_sep(p[0]) || !is_sep(p[1]))
        return 0;
    size_t i = 2;
    size_t server = i;
    while (p[i] && !is_sep(p[i]))
        i++;
    if (i == server || !is_sep(p[i]))
        return 0;
    i++;
    size_t share = i;
    while (p[i] && !is_sep(p[i]))
        i++;
    if (i == share)
        return 0;
    if (is_sep(p[i]))
        i++;
    return i;
}

} // namespace

// "C:/x" gives 3, "C:x" 2, "/x" 1 and "x" 0. Each further character is looked at only after the
// one before it proved not to be the NUL.
size_t path_root_length(const char *path)
{
    if (is_letter(path[0]) && path[1] == ':')
        return is_sep(path[2]) ? 3 : 2;
    if (is_sep(path[0])) {
        if (is_sep(path[1]))
            return unc_root_length(path);  // a bare leading pair has no root part
        return 1;
    }
    return 0;
}

// Copies component by component, folding runs of separators into one '/' and keeping a trailing
// one. The write position never passes the read position, so out may be path itself. On -1 out
// holds a partial copy without a terminator.
int path_clean_copy_len(char *out, const char *path, size_t *prefix_len)
{
    const char *src = path;
    char *dst = out;
    size_t root = path_root_length(path);
    for (size_t i = 0; i < root; i++)
        *dst++ = is_sep(src[i]) ? '/' : src[i];
    src += root;
    while (is_sep(*src))
        src++;
    // The floor for "..": nothing before this point is taken back.
    char *base = dst;

    while (*src) {
        size_t len = 0;
        while (src[len] && !is_sep(src[len]))
            len++;
        if (len == 1 && src[0] == '.') {
            src += 1;
            while (is_sep(*src))
                src++;
            continue;
        }
        if (len == 2 && src[0] == '.' && src[1] == '.') {
            src += 2;
            while (is_sep(*src))
                src++;
            if (dst <= base)
                return -1;
            // dst stands just after a '/', so step over it and go back to the previous one: in
            // "a/b/../c" the output shrinks from "a/b/" to "a/", then becomes "a/c". A prefix
            // length of 4 would drop to 2.
            dst--;
            while (dst > base && dst[-1] != '/')
                dst--;
            if (prefix_len && *prefix_len > static_cast<size_t>(dst - out))
                *prefix_len = static_cast<size_t>(dst - out);
            continue;
        }
        memmove(dst, src, len);
        dst += len;
        src += len;
        if (is_sep(*src)) {
            *dst++ = '/';
            while (is_sep(*src))
                src++;
        }
    }
    *dst = '\0';
    return 0;
}

int path_clean_copy(char *out, const char *path) { return path_clean_copy_len(out, path, nullptr); }

int strbuf_clean_path(strbuf *sb)
{
    // Cleaning into a scratch copy is what leaves sb intact when ".." climbs too far.
    std::string tmp(sb->len + 1, '\0');
    if (path_clean_copy(tmp.data(), sb->buf) < 0)
        return -1;
    size_t n = strlen(tmp.c_str());
    strbuf_reset(sb);
    strbuf_append(sb, tmp.data(), n);
    return 0;
}

// "\a\.\b" is appended as "a/b".
void fs_path_clean(strbuf *sb, const char *path)
{
    strbuf clean;
    strbuf_append_str(&clean, path);
    strbuf_clean_path(&clean);  // on failure the text stays as given
    size_t skip = 0;
    while (skip < clean.len && clean.buf[skip] == '/')
        skip++;
    strbuf_append(sb, clean.buf + skip, clean.len - skip);
}

// readlink adds no NUL and cuts a long target silently, so a result that fills the buffer counts
// as cut and is read again with twice the room. A small hint leads to tries from 32 up to 2048
// bytes, then ENAMETOOLONG.
int strbuf_read_symlink(strbuf *sb, const char *path, size_t hint)
{
    size_t size = hint > 32 ? hint : 32;
    for (;;) {
        strbuf_reserve(sb, size);
        ssize_t n = readlink(path, sb->buf, size);
        if (n < 0)
            return -1;
        if (static_cast<size_t>(n) < size) {
            strbuf_setlen(sb, static_cast<size_t>(n));
            return 0;
        }
        if (size >= 2048)
            break;
        size *= 2;
    }
    strbuf_reset(sb);
    errno = ENAMETOOLONG;
    return -1;
}

int strbuf_current_dir(strbuf *sb)
{
    size_t size = 128;
    for (;;) {
        strbuf_reset(sb);
        strbuf_reserve(sb, size);
        if (getcwd(sb->buf, size)) {
            strbuf_setlen(sb, strlen(sb->buf));
            return 0;
        }
        // ERANGE means the buffer was too small and is retried at any size; EACCES is retried
        // after 128, 256 and 512 bytes but is final at 1024.
        if (errno != ERANGE && !(errno == EACCES && size < 1024)) {
            strbuf_reset(sb);
            return -1;
        }
        size *= 2;
    }
}

// Leaves sb empty when there is no root, by which strbuf_resolve_path recognises a relative path.
void strbuf_set_root_part(strbuf *sb, const char **remaining)
{
    size_t root = path_root_length(*remaining);
    strbuf_reset(sb);
    for (size_t i = 0; i < root; i++)
        strbuf_append_char(sb, is_sep((*remaining)[i]) ? '/' : (*remaining)[i]);
    *remaining += root;
}

// "/a/b" becomes "/a", "/a" becomes "/", and "/" stays. A trailing separator counts as an empty
// last component, so "a/b/" becomes "a/b".
void strbuf_drop_last_component(strbuf *sb)
{
    size_t root = path_root_length(sb->buf);
    size_t p = sb->len;
    while (p > root && !is_sep(sb->buf[p - 1]))
        p--;
    while (p > root && is_sep(sb->buf[p - 1]))
        p--;
    strbuf_setlen(sb, p);
}

// sb holds the part already resolved and rest the text still to do. The result points into sb and
// lasts only until sb changes.
const char *strbuf_resolve_path(strbuf *sb, const char *path)
{
    strbuf_reset(sb);
    if (!path || !*path) {
        errno = ENOENT;
        return nullptr;
    }
    strbuf remaining;
    strbuf_append_str(&remaining, path);
    strbuf link;
    int links = 0;

    const char *rest = remaining.buf;
    strbuf_set_root_part(sb, &rest);
    if (!sb->len && strbuf_current_dir(sb) < 0)
        goto fail;

    for (;;) {
        while (is_sep(*rest))
            rest++;
        if (!*rest)
            break;
        size_t len = 0;
        while (rest[len] && !is_sep(rest[len]))
            len++;
        const char *component = rest;
        rest += len;
        if (len == 1 && component[0] == '.')
            continue;
        if (len == 2 && component[0] == '.' && component[1] == '.') {
            // sb has its links resolved already, so "link/.." leads to the parent of the link's
            // target, unlike the purely textual cleaning.
            strbuf_drop_last_component(sb);
            continue;
        }
        if (sb->len && !is_sep(sb->buf[sb->len - 1]))
            strbuf_append_char(sb, '/');
        strbuf_append(sb, component, len);

        struct stat st;
        if (lstat(sb->buf, &st) < 0) {
            if (errno != ENOENT)
                goto fail;
            const char *after = rest;
            while (is_sep(*after))
                after++;
            if (*after)
                goto fail;
            break;  // a missing last component names what is to be made
        }
        if (!S_ISLNK(st.st_mode))
            continue;
        // Counts links over the whole resolution, not per component, so links that point at each
        // other end here too.
        if (++links > PATH_MAX_SYMLINKS) {
            errno = ELOOP;
            goto fail;
        }
        strbuf_reset(&link);
        // The extra byte lets a target of the reported size pass on the first try, as a full
        // buffer would count as cut.
        if (strbuf_read_symlink(&link, sb->buf, static_cast<size_t>(st.st_size) + 1) < 0)
            goto fail;
        const char *target = link.buf;
        // A target with a root starts over from it; any other is relative to the link's folder, so
        // the link's own name goes. With "/a/l" linking to "b/c" and "/d" left, sb becomes "/a"
        // and "b/c//d" is still to do.
        if (path_root_length(target))
            strbuf_set_root_part(sb, &target);
        else
            strbuf_drop_last_component(sb);
        // Built apart from remaining, because rest still points into the old text; afterwards rest
        // must be set anew.
        strbuf next;
        strbuf_append_str(&next, target);
        strbuf_append_char(&next, '/');
        strbuf_append_str(&next, rest);
        remaining = std::move(next);
        rest = remaining.buf;
    }
    return sb->buf;

fail:
    // Keeps the cause of the failure in case freeing the buffer changes errno.
    int saved = errno;
    strbuf_free(sb);
    errno = saved;
    return nullptr;
}

int mkdir_tolerant(const char *path)
{
    if (fs_before("mkdir", path) < 0)
        return -1;
    if (mkdir(path, 0777) == 0)
        return 0;
    int saved = errno;
    struct stat st;
    // lstat looks at the entry itself, so a link to a folder is not taken for a folder. Anything
    // else in the way keeps EEXIST.
    if (saved == EEXIST && lstat(path, &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return 0;
        // A link in a folder's place is never followed: the store would write
        // wherever it points.
        if (S_ISLNK(st.st_mode))
            saved = ELOOP;
    }
    errno = saved;
    return -1;
}

int path_folder_not_link(const char *path)
{
    const char *slash = strrchr(path, '/');
    if (!slash || slash == path)
        return 0;
    struct stat st;
    // Looks only at the folder directly above. If lstat fails, the result is 0 and the caller's
    // own operation meets the problem.
    if (lstat(std::string(path, static_cast<size_t>(slash - path)).c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        errno = ELOOP;
        return -1;
    }
    return 0;
}

int path_remove_with_parents(const char *path)
{
    if (path_folder_not_link(path) < 0)
        return -1;
    if (fs_before("unlink", path) < 0)
        return -1;
    // A file that is already gone is no error, so its emptied folders are still removed.
    if (unlink(path) < 0 && errno != ENOENT && errno != ENOTDIR)
        return -1;
    std::string p(path);
    for (;;) {
        size_t slash = p.find_last_of('/');
        if (slash == std::string::npos || slash == 0)
            break;
        p.resize(slash);
        // rmdir refuses a folder that is not empty, which ends the climb without harming its
        // contents. For "v/ab/x" it tries "v/ab", then "v"; a failure here does not change the
        // result.
        if (fs_before("rmdir", p.c_str()) < 0 || rmdir(p.c_str()) < 0)
            break;
    }
    return 0;
}
