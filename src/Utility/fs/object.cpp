#include "object.h"

#include "batch.h"
#include "context.h"
#include "durable.h"
#include "path.h"
#include "sha1.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Indexed by object_type; the null at 0 is why object_type_from_text starts its search at
// OBJ_BLOB.
const char *const type_names[] = {nullptr, "blob", "dirc"};

} // namespace

const char *object_type_to_text(int type)
{
    return type == OBJ_BLOB || type == OBJ_DIRC ? type_names[type] : nullptr;
}

int object_type_from_text(const char *text, long len)
{
    size_t n = len < 0 ? strlen(text) : static_cast<size_t>(len);
    for (int t = OBJ_BLOB; t <= OBJ_DIRC; t++)
        if (strlen(type_names[t]) == n && memcmp(type_names[t], text, n) == 0)
            return t;
    return -1;
}

void hex_encode(char *out, const unsigned char *bytes, size_t len)
{
    static const char digits[] = "0123456789abcdef";
    for (size_t i = 0; i < len; i++) {
        out[2 * i] = digits[bytes[i] >> 4];
        out[2 * i + 1] = digits[bytes[i] & 15];
    }
}

int object_hash_name(const char *path, uint64_t size, const char *type,
                     unsigned char *id, char *hdr, int *hdrlen)
{
    // For type "blob" and size 5 the text is "blob 5": n is 6, and 7 bytes, the NUL included, are
    // hashed and reported in *hdrlen.
    int n = snprintf(hdr, static_cast<size_t>(*hdrlen), "%s %llu", type,
                     static_cast<unsigned long long>(size));
    if (n < 0 || n + 1 > *hdrlen) {
        errno = EINVAL;
        return -1;
    }
    *hdrlen = n + 1;

    hash_ctx ctx;
    if (sha1_init(&ctx) < 0)
        return -1;
    sha1_update(&ctx, hdr, static_cast<size_t>(n) + 1);
    char lower[256];
    size_t len = strlen(path);
    for (size_t done = 0; done < len;) {
        size_t step = len - done < sizeof lower ? len - done : sizeof lower;
        // Only A to Z are folded, other bytes go in unchanged. Cutting the path into pieces of 256
        // bytes does not alter the hash.
        for (size_t i = 0; i < step; i++) {
            char c = path[done + i];
            lower[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
        }
        sha1_update(&ctx, lower, step);
        done += step;
    }
    sha1_final(&ctx, id);
    return *hdrlen;
}

int object_hash_name_only(const char *path, uint64_t size, const char *type, unsigned char *id)
{
    char hdr[OBJECT_HEADER_MAX];
    int hdrlen = sizeof hdr;
    return object_hash_name(path, size, type, id, hdr, &hdrlen);
}

void object_file_path(strbuf *sb, const unsigned char *id)
{
    char hex[2 * OBJECT_ID_SIZE];
    hex_encode(hex, id, OBJECT_ID_SIZE);
    if (fs_ctx && fs_ctx->vault_path)
        strbuf_append_str(sb, fs_ctx->vault_path);
    strbuf_append_char(sb, '/');
    strbuf_append(sb, hex, 2);
    strbuf_append_char(sb, '/');
    strbuf_append(sb, hex + 2, sizeof hex - 2);
}

namespace {

void bump_id(unsigned char *id)
{
    // Bytes 16 to 19 are a little-endian counter: ff 00 00 00 becomes 00 01 00 00, and ff ff ff ff
    // wraps to zeros. The first byte stays as it is, so the object keeps its folder.
    uint32_t n = static_cast<uint32_t>(id[16]) | static_cast<uint32_t>(id[17]) << 8
               | static_cast<uint32_t>(id[18]) << 16 | static_cast<uint32_t>(id[19]) << 24;
    n++;
    id[16] = static_cast<unsigned char>(n);
    id[17] = static_cast<unsigned char>(n >> 8);
    id[18] = static_cast<unsigned char>(n >> 16);
    id[19] = static_cast<unsigned char>(n >> 24);
}

} // namespace

int object_path_unique(strbuf *out, unsigned char *id)
{
    for (;;) {
        strbuf_reset(out);
        object_file_path(out, id);
        struct stat st;
        // lstat makes a dangling link count as taken too. A path without a file can still be
        // claimed by the open batch, hence the second check.
        if (lstat(out->buf, &st) < 0) {
            if (errno != ENOENT)
                return -1;
            if (!batch_claims(out->buf))
                return 0;
        }
        bump_id(id);
    }
}

int object_file_create(const char *path)
{
    int fd = fs_open_create(path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd >= 0 || errno != ENOENT)
        return fd;
    const char *slash = strrchr(path, '/');
    if (!slash || slash == path)
        return -1;
    std::string folder(path, static_cast<size_t>(slash - path));
    if (mkdir_tolerant(folder.c_str()) < 0)
        return -1;
    // The folder was missing a moment ago, so the file must be new: O_EXCL turns one that appeared
    // since into an error instead of truncating it.
    return fs_open_create(path, O_WRONLY | O_CREAT | O_EXCL, 0666);
}

int object_file_create_unique(strbuf *out, unsigned char *id, bool *new_folder)
{
    *new_folder = false;
    const int flags = O_WRONLY | O_CREAT | O_EXCL;
    for (;;) {
        if (object_path_unique(out, id) < 0)
            return -1;
        const char *slash = strrchr(out->buf, '/');
        std::string folder(out->buf, static_cast<size_t>(slash - out->buf));
        struct stat st;
        if (lstat(folder.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
            errno = ELOOP;  // an object folder is never written through a link
            return -1;
        }
        // O_EXCL closes the gap after the check in object_path_unique: a path taken in between
        // gives EEXIST, and the loop goes on from the next id.
        int fd = fs_open_create(out->buf, flags, 0666);
        if (fd < 0 && errno == ENOENT) {
            if (mkdir_tolerant(folder.c_str()) < 0)
                return -1;
            *new_folder = true;
            fd = fs_open_create(out->buf, flags, 0666);
        }
        if (fd >= 0 || errno != EEXIST)
            return fd;
        bump_id(id);  // taken meanwhile
    }
}

int object_file_open_read(const unsigned char *id, size_t *len)
{
    strbuf path;
    object_file_path(&path, id);
    if (path_folder_not_link(path.buf) < 0)
        return -1;
    int fd = open(path.buf, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        *len = static_cast<size_t>(st.st_size);
        posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);  // read once, front to back
        return fd;
    }
    int saved = errno;
    if (fstat(fd, &st) == 0)
        saved = ENOENT;
    close(fd);
    errno = saved;
    return -1;
}
