/*
 * Keeps a folder's index as an array of entries sorted by name in memory and as one encrypted,
 * digest-closed file on disk. index_load_path or index_load_root fills a dir_index, the find, put
 * and delete calls work on the array and record edits in its changed bits, and index_close writes
 * the file if those bits are set, then frees everything. A write goes into a lock file beside the
 * index and then takes its name, either in one go or split into index_stage and index_publish.
 * While a batch is active, a loaded index is lent by the batch and returned to it instead of being
 * written and freed here. Lookups are binary searches, so the array must stay in
 * index_name_compare order.
 */
#include "dir_index.h"

#include "batch.h"
#include "cipher.h"
#include "context.h"
#include "durable.h"
#include "fs_mapping.h"
#include "object.h"
#include "path.h"
#include "sha1.h"
#include "strbuf.h"

#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <thread>
#include <vector>
#include <fcntl.h>
#include <memory>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

// A chain of blocks; entries are carved from the head block, all freed together.
struct pool_block {
    pool_block *next;
    // Next unused byte of the block; end is one past its last, so end - free is the room left.
    char *free;
    char *end;
};

// Only the head block is carved from. Once a new block is put in front, the room left in older
// ones stays unused until the whole pool goes.
struct entry_pool {
    pool_block *head = nullptr;
};

namespace {

constexpr size_t STANDARD_BLOCK = 1048552;  // with its header a block takes 1 MiB
constexpr size_t HEADER_SIZE = 12;
constexpr size_t TRAILER_SIZE = 20;
constexpr size_t ENTRY_FIXED = 38;          // size, mtime, id, flags

// Rounds up to a multiple of 8, so 41 becomes 48 and 48 stays. Every carved size goes through it,
// which keeps successive entries at 8-byte steps within a block.
inline size_t round8(size_t n) { return (n + 7) & ~size_t(7); }

bool pool_add_block(entry_pool *pool, size_t size)
{
    size = round8(size);
    auto *b = static_cast<pool_block *>(malloc(sizeof(pool_block) + size));
    if (!b)
        return false;
    b->next = pool->head;
    b->free = reinterpret_cast<char *>(b + 1);
    b->end = b->free + size;
    pool->head = b;
    return true;
}

// Takes size bytes off the head block, adding a block when the rest is too short. A request above
// STANDARD_BLOCK gets a block of its own size. The memory is not cleared, and nullptr means malloc
// failed, with the pool left as it was.
void *pool_alloc(entry_pool *pool, size_t size)
{
    size = round8(size);
    pool_block *b = pool->head;
    if (!b || static_cast<size_t>(b->end - b->free) < size) {
        if (!pool_add_block(pool, size > STANDARD_BLOCK ? size : STANDARD_BLOCK))
            return nullptr;
        b = pool->head;
    }
    void *p = b->free;
    b->free += size;
    return p;
}

void pool_destroy(entry_pool *pool)
{
    if (!pool)
        return;
    for (pool_block *b = pool->head; b;) {
        // The link lies inside the block, so it must be read before the block is freed.
        pool_block *next = b->next;
        free(b);
        b = next;
    }
    delete pool;
}

// Folds ASCII letters only. Bytes from 0x80 up pass unchanged, so accented letters in UTF-8 that
// differ in case stay different names.
inline unsigned char fold(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

// These helpers build numbers byte by byte, low byte first: 34 12 in hex reads as 0x1234. The file
// is thus the same whatever the machine's byte order, and p needs no alignment.
inline uint16_t get16(const unsigned char *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t get32(const unsigned char *p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8
         | static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
inline uint64_t get64(const unsigned char *p) { return get32(p) | static_cast<uint64_t>(get32(p + 4)) << 32; }
inline void put16(unsigned char *p, uint16_t v) { p[0] = v & 0xff; p[1] = v >> 8; }
inline void put32(unsigned char *p, uint32_t v)
{
    for (int i = 0; i < 4; i++)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}
inline void put64(unsigned char *p, uint64_t v)
{
    for (int i = 0; i < 8; i++)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// A null or empty prefix marks the top folder. Its file carries 20 more bytes, the master key,
// before the trailer, so an index must be read and written under the same prefix or the two
// layouts will not match.
bool is_top(const dir_index *ix) { return !ix->prefix || !ix->prefix[0]; }

// Entries from the pool are left alone, since their memory goes with the pool. Any other entry
// must have come from malloc.
void free_entry(index_entry *e)
{
    if (e && !e->pool_owned)
        free(e);
}

// Closes the file at every return of index_read. It must not be copied, or the same descriptor
// would be closed twice.
struct descriptor {
    int fd = -1;
    ~descriptor()
    {
        if (fd >= 0)
            close(fd);
    }
};

int fail(int err)
{
    errno = err;
    return -1;
}

// The plaintext of an index (header, entries, padding, the top folder's
// master key; the trailer left out) in one buffer.
bool index_plaintext(const dir_index *ix, std::vector<unsigned char> *out)
{
    size_t length = HEADER_SIZE;
    for (uint32_t i = 0; i < ix->count; i++) {
        // The name is cut here exactly as in the writing loop below. If the two differed, the
        // buffer size would no longer fit what is written into it.
        size_t nl = ix->entries[i]->name_len > INDEX_NAME_MAX ? INDEX_NAME_MAX : ix->entries[i]->name_len;
        length += index_entry_disk_size(nl);
    }
    bool top = is_top(ix);
    // The padding makes text plus trailer a multiple of the 16-byte cipher block: 12 + 20 = 32, or
    // 8 + 20 + 20 = 48 for the top folder. An empty index has length 12, so it gets no padding and
    // a 32-byte file, or at the top 12 bytes of padding and a 64-byte file.
    size_t want = top ? 8 : 12;
    size_t pad = (want + 16 - length % 16) % 16;
    size_t total = length + pad + (top ? 20 : 0);
    try {
        // Room for the trailer is reserved at once, so index_encode can append it without moving
        // the text. The zero fill also supplies the padding.
        out->assign(total + TRAILER_SIZE, 0);
    } catch (const std::bad_alloc &) {
        return false;
    }
    unsigned char *p = out->data();
    memcpy(p, "DIRC", 4);
    put32(p + 4, ix->version);
    put32(p + 8, ix->count);
    p += HEADER_SIZE;
    for (uint32_t i = 0; i < ix->count; i++) {
        const index_entry *e = ix->entries[i];
        size_t nl = e->name_len > INDEX_NAME_MAX ? INDEX_NAME_MAX : e->name_len;
        put64(p, e->size);
        put64(p + 8, e->mtime);
        memcpy(p + 16, e->id, 20);
        // One 16-bit field holds the mode in its top 4 bits and the name length in the lower 12:
        // mode 0x8000 with a 5-byte name gives 0x8005. INDEX_NAME_MAX must therefore fit in 12
        // bits.
        put16(p + 36, static_cast<uint16_t>((e->mode & 0xF000) | nl));
        memcpy(p + ENTRY_FIXED, e->name, nl);  // the NUL padding is already zero
        p += index_entry_disk_size(nl);
    }
    p += pad;
    if (top && fs_ctx)
        memcpy(p, fs_ctx->master_key, 20);
    return true;
}

// From this size the digest runs on a second thread beside the encryption:
// each is a pass over the whole text, and a folder of thousands of entries
// is rewritten whole at every change.
constexpr size_t PARALLEL_FROM = 128u * 1024;

// The index file's bytes: the text hashed into ix->trailer, then text and
// trailer encrypted in place. 0, or -1 with errno.
int index_encode(dir_index *ix, std::vector<unsigned char> *file)
{
    if (!index_plaintext(ix, file))
        return fail(ENOMEM);
    fs_cipher cipher;
    if (fs_cipher_setup(ix->path, &cipher, nullptr, FS_ENCRYPT) < 0)
        return -1;
    unsigned char *buf = file->data();
    const size_t text = file->size() - TRAILER_SIZE;
    // The blocks wholly before the trailer are encrypted while the digest
    // reads them; encryption goes into a copy so the digest sees the text.
    const size_t ahead = text >= PARALLEL_FROM ? text & ~size_t(15) : 0;
    std::vector<unsigned char> sealed;
    bool hashed_apart = false;
    if (ahead) {
        try {
            sealed.resize(ahead);
            // The thread only reads buf, and the encryption writes to sealed, so the two can
            // overlap. If the thread cannot be started, the exception comes before the cipher has
            // run, and the fallback starts with its state untouched.
            std::thread digest([&] { sha1_digest(buf, text, ix->trailer); });
            int rc = fs_cipher_run(&cipher, sealed.data(), buf, ahead);
            // Joined before rc is looked at: leaving with the thread still joinable would end the
            // program.
            digest.join();
            if (rc < 0)
                return -1;
            hashed_apart = true;
        } catch (const std::exception &) {
            sealed.clear();  // no thread or no memory: one pass after the other
        }
    }
    if (!hashed_apart)
        sha1_digest(buf, text, ix->trailer);
    // The trailer can be placed only now, as it is the digest of the finished text and is itself
    // encrypted with the last blocks.
    memcpy(buf + text, ix->trailer, TRAILER_SIZE);
    const size_t done = hashed_apart ? ahead : 0;
    // Continues with the same cipher object, so the chain runs on from the blocks already sealed.
    // The text is always 12 bytes past a multiple of 16, so after a parallel pass 32 bytes are
    // left: 12 of text and the 20 of the trailer.
    if (fs_cipher_run(&cipher, buf + done, buf + done, file->size() - done) < 0)
        return -1;
    if (done)
        memcpy(buf, sealed.data(), done);
    return 0;
}

// The lock beside path, created exclusively and never through a link. Calls
// that write indexes are serialised and the attached vault is claimed, so a
// lock found standing is left by a writer that died: it is removed.
int index_lock_create(const char *lock)
{
    const int flags = O_WRONLY | O_CREAT | O_EXCL;
    int fd = fs_open_create(lock, flags, 0666);
    if (fd < 0 && errno == EEXIST) {
        if (fs_before("unlink", lock) == 0 && unlink(lock) == 0)
            fd = fs_open_create(lock, flags, 0666);
    }
    return fd;
}

// Creates ix's lock file (its folder on demand, *new_folder set then) and
// writes the new index into it. The descriptor, or -1 with errno (nothing
// left behind).
int index_write_lock(dir_index *ix, const std::string &lock, bool *new_folder)
{
    *new_folder = false;
    int fd = index_lock_create(lock.c_str());
    // Only a missing folder is made good, and the lock is then tried once more. Any other error,
    // or a failure to make the folder, ends the call.
    if (fd < 0 && errno == ENOENT) {
        size_t slash = lock.rfind('/');
        if (slash != std::string::npos && slash != 0 && mkdir_tolerant(lock.substr(0, slash).c_str()) == 0) {
            *new_folder = true;
            fd = index_lock_create(lock.c_str());
        }
    }
    if (fd < 0)
        return -1;
    std::vector<unsigned char> file;
    if (index_encode(ix, &file) < 0 || write_fully(fd, file.data(), file.size()) < 0) {
        // close and unlink may change errno, so the cause is kept and put back by fail.
        int saved = errno;
        close(fd);
        unlink(lock.c_str());
        return fail(saved);
    }
    return fd;
}

// Gives "a/b" for "a/b/index", and "." for a path without a slash.
std::string folder_of(const char *path)
{
    const char *slash = strrchr(path, '/');
    return slash ? std::string(path, static_cast<size_t>(slash - path)) : std::string(".");
}

} // namespace

// Encodes the whole index into the lock file and has commit_file put it in place of the old one.
// The changed bits are not cleared here, so an index_close that follows writes the file again if
// they are set.
int index_write(dir_index *ix, bool *published)
{
    if (published)
        *published = false;
    if (!ix->path)
        return fail(EINVAL);
    // Written past the batch: a copy the batch kept would be stale.
    batch_forget_index(ix->path);
    const std::string lock = std::string(ix->path) + ".lock";
    bool new_folder = false;
    int fd = index_write_lock(ix, lock, &new_folder);
    if (fd < 0)
        return -1;
    if (commit_file(fd, lock.c_str(), ix->path, published) < 0)
        return -1;
    // A new object folder's own name reaches the drive too.
    if (new_folder)
        return sync_parent_folder(folder_of(ix->path).c_str());
    return 0;
}

// The first half of index_write: the lock file is written and closed, and the index itself stays
// as it was until index_publish renames it. Each successful stage must end in index_publish or
// index_unstage, or the lock file stays behind. new_folder is passed on to the caller, as nothing
// is synced here.
int index_stage(dir_index *ix, index_staged *out)
{
    if (!ix->path)
        return fail(EINVAL);
    out->path = ix->path;
    out->lock = out->path + ".lock";
    int fd = index_write_lock(ix, out->lock, &out->new_folder);
    if (fd < 0)
        return -1;
    if (close(fd) < 0) {
        int saved = errno;
        unlink(out->lock.c_str());
        return fail(saved);
    }
    return 0;
}

// Needs only the paths kept in staged, so the dir_index may be gone by now. On failure the lock is
// removed, so the same stage cannot be published again.
int index_publish(const index_staged *staged)
{
    if (fs_before("rename", staged->path.c_str()) < 0 || rename(staged->lock.c_str(), staged->path.c_str()) < 0) {
        int saved = errno;
        unlink(staged->lock.c_str());
        return fail(saved);
    }
    return 0;
}

void index_unstage(const index_staged *staged) { unlink(staged->lock.c_str()); }

dir_index::~dir_index() { index_reset(this); }

// Compares folded bytes, and where one name begins the other the shorter comes first: "Docs"
// equals "docs" and precedes "docs2". Saved files hold entries in this order and are not sorted on
// loading, so changing it would make the binary search miss entries in existing indexes.
int index_name_compare(const char *a, size_t alen, const char *b, size_t blen)
{
    size_t n = alen < blen ? alen : blen;
    for (size_t i = 0; i < n; i++) {
        unsigned char ca = fold(static_cast<unsigned char>(a[i]));
        unsigned char cb = fold(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return alen < blen ? -1 : alen > blen ? 1 : 0;
}

// Exchanges everything each index owns, pool and entries together, so each destructor still frees
// a matching set. A field added to dir_index has to be added here and in index_reset too.
void index_swap(dir_index *a, dir_index *b)
{
    std::swap(a->prefix, b->prefix);
    std::swap(a->path, b->path);
    std::swap(a->entries, b->entries);
    std::swap(a->version, b->version);
    std::swap(a->count, b->count);
    std::swap(a->capacity, b->capacity);
    std::swap(a->changed, b->changed);
    std::swap(a->loaded, b->loaded);
    std::swap(a->trailer, b->trailer);
    std::swap(a->pool, b->pool);
    std::swap(a->batched, b->batched);
}

void index_reset(dir_index *ix)
{
    // A lent index belongs to the batch, so its memory must not be freed here.
    if (ix->batched) {
        batch_return_index(ix);
        return;
    }
    // Entries go before the pool, because free_entry reads pool_owned inside each entry, which for
    // pool entries is pool memory.
    for (uint32_t i = 0; i < ix->count; i++)
        free_entry(ix->entries[i]);
    free(ix->entries);
    free(ix->prefix);
    free(ix->path);
    pool_destroy(ix->pool);
    ix->prefix = nullptr;
    ix->path = nullptr;
    ix->entries = nullptr;
    ix->version = 0;
    ix->count = 0;
    ix->capacity = 0;
    ix->changed = 0;
    ix->loaded = 0;
    memset(ix->trailer, 0, sizeof ix->trailer);
    ix->pool = nullptr;
}

// The reset comes first and frees the old strings, so prefix and path must not point into ix
// itself.
int index_prepare(dir_index *ix, const char *prefix, const char *path)
{
    index_reset(ix);
    ix->prefix = strdup(prefix ? prefix : "");
    ix->path = strdup(path ? path : "");
    if (!ix->prefix || !ix->path) {
        index_reset(ix);
        return fail(ENOMEM);
    }
    return 0;
}

int index_load_path(dir_index *ix, const char *prefix, const char *path)
{
    if (batch_active()) {
        if (batch_lend_index(ix, prefix, path))
            return static_cast<int>(ix->count);
        int count = index_read(ix, prefix, path);
        // Marks the index as the batch's, so index_close and index_reset hand it back instead of
        // writing or freeing it. A failed read is left unmarked and is freed as usual.
        if (count >= 0)
            ix->batched = 1;
        return count;
    }
    return index_read(ix, prefix, path);
}

// Returns the number of entries, or -1 with errno. The file is decrypted and its digest checked
// before any count or length in it is used, and a failure while entries are being built empties ix
// again.
int index_read(dir_index *ix, const char *prefix, const char *path)
{
    if (index_prepare(ix, prefix, path) < 0)
        return -1;
    descriptor file;
    // O_NOFOLLOW refuses a link only as the last part of the path, so the folder above is checked
    // separately.
    if (path_folder_not_link(path) < 0)
        return -1;
    file.fd = open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    // A missing file is an empty index: 0 is returned with the path set, so entries can be added
    // and written. loaded stays 0.
    if (file.fd < 0)
        return errno == ENOENT ? 0 : -1;
    struct stat st;
    if (fstat(file.fd, &st) < 0)
        return -1;
    // 32 is the 12-byte header plus the 20-byte trailer. Anything shorter would make the size
    // subtractions below wrap.
    if (st.st_size < 32)
        return fail(EBADF);
    size_t size = static_cast<size_t>(st.st_size);
    fs_mapping map;
    map.p = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file.fd, 0);
    if (map.p == MAP_FAILED)
        return fail(ENOMEM);
    map.len = size;
    std::unique_ptr<unsigned char, decltype(&free)> text(static_cast<unsigned char *>(malloc(size)), free);
    if (!text)
        return fail(ENOMEM);
    unsigned char *buf = text.get();

    fs_cipher cipher;
    if (fs_cipher_setup(path, &cipher, nullptr, FS_DECRYPT) < 0)
        return -1;
    // index_encode writes whole blocks, so for its files the copy below moves 0 bytes.
    size_t whole = size & ~size_t(15);
    if (fs_cipher_run(&cipher, buf, static_cast<const unsigned char *>(map.p), whole) < 0)
        return fail(EACCES);
    memcpy(buf + whole, static_cast<const unsigned char *>(map.p) + whole, size - whole);

    unsigned char digest[20];
    sha1_digest(buf, size - TRAILER_SIZE, digest);
    uint32_t version = get32(buf + 4);
    if (memcmp(buf, "DIRC", 4) != 0 || version >= 2 || memcmp(digest, buf + size - TRAILER_SIZE, 20) != 0)
        return fail(EACCES);

    bool top = is_top(ix);
    size_t tail = TRAILER_SIZE + (top ? 20 : 0);  // entries stop before key and trailer
    uint32_t count = get32(buf + 8);
    // The digest only proves the text is whole; a text that names more
    // entries than it holds is damaged, never read past its end.
    if (size < HEADER_SIZE + tail || count > (size - tail - HEADER_SIZE) / 40)
        return fail(EACCES);
    size_t end = size - tail;

    // Only the first top index read sets the key; later ones leave it alone. index_plaintext puts
    // the key in fs_ctx back into the file at every write of the top folder.
    if (top && fs_ctx && !fs_ctx->master_loaded) {
        memcpy(fs_ctx->master_key, buf + size - TRAILER_SIZE - 20, 20);
        fs_ctx->master_loaded = 1;
    }
    memcpy(ix->trailer, buf + size - TRAILER_SIZE, 20);
    ix->version = version;
    // Half as many again plus 24 slots, so a few additions need no realloc: 10 entries get 39
    // slots.
    ix->capacity = (count * 3 + 48) / 2;
    ix->entries = static_cast<index_entry **>(malloc(sizeof(index_entry *) * ix->capacity));
    ix->pool = new (std::nothrow) entry_pool;
    // One block is sized from the file so that entries can lie together. If it falls short,
    // pool_alloc adds another.
    if (!ix->entries || !ix->pool || !pool_add_block(ix->pool, size + 16 * static_cast<size_t>(count))) {
        index_reset(ix);
        return fail(ENOMEM);
    }
    ix->loaded = 1;

    size_t off = HEADER_SIZE;
    for (uint32_t i = 0; i < count; i++) {
        // off never passes end, so this subtraction cannot wrap.
        if (end - off < ENTRY_FIXED) {
            index_reset(ix);
            return fail(EACCES);
        }
        const unsigned char *p = buf + off;
        uint16_t flags = get16(p + 36);
        size_t nl = flags & 0xFFF;
        if (end - off - ENTRY_FIXED < nl) {
            index_reset(ix);
            return fail(EACCES);
        }
        index_entry *e = index_new_entry(ix, nl);
        if (!e) {
            index_reset(ix);
            return fail(ENOMEM);
        }
        e->size = get64(p);
        e->mtime = get64(p + 8);
        memcpy(e->id, p + 16, 20);
        e->mode = flags & 0xF000;
        memcpy(e->name, p + ENTRY_FIXED, nl);
        e->name[nl] = '\0';
        // The count rises only once the entry is complete. index_reset walks count slots, so after
        // a failure midway it never touches the unset ones.
        ix->entries[ix->count++] = e;
        size_t step = index_entry_disk_size(nl);
        // The last step is held at end, which keeps off within range for the next round.
        off = end - off < step ? end : off + step;
    }
    return static_cast<int>(ix->count);
}

int index_load_root(dir_index *ix)
{
    // An index already loaded is returned as it stands, with its unsaved changes, and not read
    // again.
    if (ix->loaded)
        return static_cast<int>(ix->count);
    if (!fs_ctx || !fs_ctx->vault_path)
        return fail(EBADF);
    strbuf path;
    strbuf_append_str(&path, fs_ctx->vault_path);
    strbuf_append_char(&path, '/');
    strbuf_append_str(&path, fs_ctx->index_name ? fs_ctx->index_name : "index");
    return index_load_path(ix, "", path.buf);
}

int index_close(dir_index *ix)
{
    if (ix->batched) {
        batch_return_index(ix);
        return 0;
    }
    int rc = 0;
    if (ix->changed)
        rc = index_write(ix);
    // index_reset may change errno, so the value from a failed write is carried across it. The
    // entries are freed even then, and the changes in memory are gone.
    int saved = errno;
    index_reset(ix);
    errno = saved;
    return rc;
}

// Returns the position, or -(insert position) - 1 when the name is absent. The extra 1 tells
// "absent, belongs at 0", which is -1, from "found at 0". A result of -4 means the name belongs at
// 3.
int index_find_name(const dir_index *ix, const char *name, size_t len)
{
    size_t low = 0, high = ix->count;
    while (low < high) {
        size_t middle = (low + high) / 2;
        const index_entry *e = ix->entries[middle];
        int c = index_name_compare(name, len, e->name, e->name_len);
        if (c == 0)
            return static_cast<int>(middle);
        if (c > 0)
            low = middle + 1;
        else
            high = middle;
    }
    return -static_cast<int>(low) - 1;
}

// Returns 1 for the same name, 2 for an entry below the component, 0 when the name merely begins
// with it and -1 otherwise. For "docs", the entry "docs" gives 1, "docs/a" gives 2, "docs2" gives
// 0 and "dog" gives -1.
int index_entry_match(const index_entry *e, const char *component, size_t len)
{
    if (e->name_len < len)
        return -1;
    for (size_t i = 0; i < len; i++)
        if (fold(static_cast<unsigned char>(e->name[i])) != fold(static_cast<unsigned char>(component[i])))
            return -1;
    if (e->name_len == len)
        return 1;
    if ((len && component[len - 1] == '/') || e->name[len] == '/')
        return 2;
    return 0;
}

// The entry is not yet in the index; the caller fills in the name and passes it to
// index_put_entry. It lives in ix's pool, so it must not be put into another index that may
// outlive this one.
index_entry *index_new_entry(dir_index *ix, size_t name_len)
{
    if (!ix->pool) {
        ix->pool = new (std::nothrow) entry_pool;
        if (!ix->pool) {
            errno = ENOMEM;
            return nullptr;
        }
    }
    size_t bytes = sizeof(index_entry) + name_len + 1;
    auto *e = static_cast<index_entry *>(pool_alloc(ix->pool, bytes));
    if (!e) {
        errno = ENOMEM;
        return nullptr;
    }
    // Clearing the extra byte as well means the name is already terminated once name_len bytes are
    // copied in.
    memset(e, 0, bytes);
    e->pool_owned = 1;
    e->name_len = static_cast<uint32_t>(name_len);
    return e;
}

// Takes over e, which replaces an entry whose name differs at most in ASCII case. It always
// returns 0, since running out of memory ends the program.
int index_put_entry(dir_index *ix, index_entry *e)
{
    size_t pos;
    // A name after the last entry is appended without a search, so adding names in order costs one
    // comparison each.
    if (ix->count
        && index_name_compare(e->name, e->name_len, ix->entries[ix->count - 1]->name,
                              ix->entries[ix->count - 1]->name_len) > 0) {
        pos = ix->count;
    } else {
        int found = index_find_name(ix, e->name, e->name_len);
        if (found >= 0) {
            // Putting back the entry that already holds the slot must not free it.
            if (ix->entries[found] != e)
                free_entry(ix->entries[found]);
            ix->entries[found] = e;
            ix->changed |= INDEX_CHANGED_REPLACED;
            return 0;
        }
        pos = static_cast<size_t>(-found - 1);
    }
    if (ix->count + 1 > ix->capacity) {
        size_t cap = grow_capacity(ix->capacity, ix->count + 1);
        auto *grown = static_cast<index_entry **>(realloc(ix->entries, sizeof(index_entry *) * cap));
        if (!grown) {
            fprintf(stderr, "quorvault store: out of memory growing a folder index\n");
            abort();
        }
        ix->entries = grown;
        ix->capacity = static_cast<uint32_t>(cap);
    }
    // Appending moves 0 bytes; otherwise the entries from pos on shift up by one to keep the
    // order.
    memmove(ix->entries + pos + 1, ix->entries + pos, sizeof(index_entry *) * (ix->count - pos));
    ix->entries[pos] = e;
    ix->count++;
    ix->changed |= INDEX_CHANGED_ADDED;
    return 0;
}

void index_delete_at(dir_index *ix, int pos)
{
    // Positions out of range are ignored, so a negative result from index_find_name does nothing.
    if (pos < 0 || static_cast<uint32_t>(pos) >= ix->count)
        return;
    free_entry(ix->entries[pos]);
    memmove(ix->entries + pos, ix->entries + pos + 1, sizeof(index_entry *) * (ix->count - pos - 1));
    ix->count--;
    ix->changed |= INDEX_CHANGED_REMOVED;
}

// Removes the entry and its object file; a name not found also returns 0. The entry leaves only
// the index in memory, and the index file follows when it is written.
int index_drop_file(dir_index *ix, const char *name)
{
    int pos = index_find_name(ix, name, strlen(name));
    if (pos < 0)
        return 0;
    // The id is used before index_delete_at, which may free the entry holding it. In a batch it
    // goes to batch_doom instead of the file being removed here.
    if (batch_active()) {
        batch_doom(ix->entries[pos]->id);
    } else {
        strbuf path;
        object_file_path(&path, ix->entries[pos]->id);
        path_remove_with_parents(path.buf);
    }
    index_delete_at(ix, pos);
    return 0;
}
