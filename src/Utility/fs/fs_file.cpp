// File handles: open, write, read, close, and the cut into file parts.
#include "fs.h"

#include "batch.h"
#include "byte_filter.h"
#include "context.h"
#include "dir_index.h"
#include "durable.h"
#include "fs_file.h"
#include "fs_lookup.h"
#include "handle_table.h"
#include "object.h"
#include "object_reader.h"
#include "path.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

// Keeps errno across cleanup calls that may change it.
struct errno_keeper {
    int saved = errno;
    ~errno_keeper() { errno = saved; }
};

// Encrypts the whole 16-byte blocks waiting in the output buffer, in place,
// writes them, and moves the 0 to 15 bytes left over to the front.
int write_blocks(fs_handle_slot *s)
{
    size_t whole = s->out_len & ~size_t(15);
    if (!whole)
        return 0;
    unsigned char *buf = s->out.get();
    if (fs_cipher_run(&s->cipher, buf, buf, whole) < 0 || write_fully(s->fd, buf, whole) < 0)
        return -1;
    size_t rest = s->out_len - whole;
    memmove(buf, buf + whole, rest);
    s->out_len = rest;
    return 0;
}

// Runs the compressor over len bytes (flush Z_NO_FLUSH) or to the end of the
// stream (Z_FINISH), writing encrypted output as it appears.
int deflate_into(fs_handle_slot *s, const unsigned char *in, size_t len, int flush)
{
    zlib_stream *z = &s->stream;
    z->next_in = in;
    z->avail_in = len;
    for (;;) {
        z->next_out = s->out.get() + s->out_len;
        z->avail_out = FS_WRITE_BUFFER_SIZE - s->out_len;
        int rc = zlib_stream_deflate(z, flush);
        s->out_len = FS_WRITE_BUFFER_SIZE - z->avail_out;
        if (write_blocks(s) < 0)
            return -1;
        if (flush == Z_FINISH) {
            if (rc == Z_STREAM_END)
                return 0;
            if (rc == Z_OK)
                continue;
        } else if (rc == Z_OK || rc == Z_BUF_ERROR) {
            if (z->avail_in == 0)
                return 0;
            if (rc == Z_OK)
                continue;
        }
        errno = EIO;
        return -1;
    }
}

// Starts a part: a new object file under a fresh id (never one an index
// names: the old content stays readable until the new is committed), its
// compressor, cipher and the header.
int begin_part(fs_handle_slot *s, unsigned char *id, uint64_t header_size)
{
    char header[OBJECT_HEADER_MAX];
    int header_len = snprintf(header, sizeof header, "blob %llu",
                              static_cast<unsigned long long>(header_size)) + 1;
    strbuf object_path;
    fs_written_part part;
    int fd = object_file_create_unique(&object_path, id, &part.new_folder);
    if (fd < 0)
        return -1;
    if (s->fd >= 0)
        close(s->fd);
    s->fd = fd;
    part.object_path = object_path.buf;
    memcpy(part.id, id, OBJECT_ID_SIZE);
    s->parts.push_back(std::move(part));
    s->object_path = object_path.buf;
    s->out_len = 0;
    unsigned char iv[16];
    if (s->pipeline) {
        if (fs_cipher_setup(object_path.buf, &s->cipher, iv, FS_ENCRYPT) < 0)
            return -1;
        s->pipeline->begin_part(s->fd, &s->cipher);
        return s->pipeline->write(reinterpret_cast<const unsigned char *>(header), size_t(header_len));
    }
    const uint64_t expected = s->parts.size() == 1 ? header_size + uint64_t(header_len) : UINT64_MAX;
    if (zlib_stream_deflate_begin_sized(&s->stream, 1, expected) != Z_OK) {
        errno = ENOMEM;
        return -1;
    }
    s->stream_active = true;
    if (fs_cipher_setup(object_path.buf, &s->cipher, iv, FS_ENCRYPT) < 0)
        return -1;
    return deflate_into(s, reinterpret_cast<const unsigned char *>(header), size_t(header_len),
                        Z_NO_FLUSH);
}

// Takes len bytes of the part being written.
int compress_bytes(fs_handle_slot *s, const unsigned char *in, size_t len)
{
    if (s->pipeline)
        return s->pipeline->write(in, len);
    return deflate_into(s, in, len, Z_NO_FLUSH);
}

// Ends the compressed stream of the part: its last bytes, padded with zeros
// to a whole block, encrypted and written. 0 with the engine's end status in
// status (0, or a negative zlib status), or -1 with errno.
int end_stream(fs_handle_slot *s, int *status)
{
    *status = 0;
    if (s->pipeline)
        return s->pipeline->end_part();
    int rc = deflate_into(s, nullptr, 0, Z_FINISH);
    if (rc == 0 && s->out_len) {
        memset(s->out.get() + s->out_len, 0, 16 - s->out_len);
        s->out_len = 16;
        rc = write_blocks(s);
    }
    int err = errno;
    *status = zlib_stream_deflate_end(&s->stream);
    s->stream_active = false;
    errno = err;
    return rc;
}

// Ends the part's stream: the last compressed bytes, padded with zeros to a
// whole block, are encrypted and written. The file stays open; the commit
// that names it brings it to the drive with everything else it commits.
int end_part(fs_handle_slot *s)
{
    if (s->pipeline ? !s->pipeline->part_open() : !s->stream_active)
        return 0;
    int status = 0;
    if (end_stream(s, &status) < 0)
        return -1;
    return status;
}

// Moves a writing handle to part n: finishes the current part and starts the
// next one's object. Its entry is made when the file is committed at close.
int switch_write_part(fs_handle_slot *s, uint64_t n)
{
    if (end_part(s) < 0)
        return -1;
    strbuf folder, name;
    fs_split_path(s->path.c_str(), &folder, &name);
    std::string part = fs_part_name(name.buf, name.len, n);
    strbuf hashed;
    strbuf_append(&hashed, folder.buf, folder.len);
    strbuf_append_char(&hashed, '/');
    strbuf_append(&hashed, part.data(), part.size());
    unsigned char id[OBJECT_ID_SIZE];
    if (object_hash_name_only(hashed.buf, 0, "blob", id) < 0) {
        errno = EINVAL;
        return -1;
    }
    if (begin_part(s, id, 0) < 0)
        return -1;
    s->part = n;
    return 0;
}

// Deletes the objects a handle wrote (none of them is named by an index).
void discard_parts(fs_handle_slot *s)
{
    s->pipeline.reset();  // its threads stop before the file goes
    if (s->fd >= 0) {
        close(s->fd);
        s->fd = -1;
    }
    for (const fs_written_part &p : s->parts)
        path_remove_with_parents(p.object_path.c_str());
    s->parts.clear();
}

// Names the written file in its folder: a file of the same name is replaced
// (its parts' objects go once the change is committed). Under a store call.
int commit_written(fs_handle_slot *s)
{
    strbuf folder, name;
    fs_split_path(s->path.c_str(), &folder, &name);
    dir_index ix;
    if (fs_lookup_folder(&ix, &folder) < 0)
        return -1;
    uint64_t old_size = 0;
    int r = fs_lookup(&ix, name.buf, nullptr, &old_size);
    if (r == 2) {
        errno = EISDIR;
        return -1;
    }
    if (r < 0 && errno != ENOENT)
        return -1;
    if (r == 1)
        fs_drop_parts(&ix, name.buf, name.len, old_size);
    for (size_t n = 0; n < s->parts.size(); ++n) {
        const fs_written_part &p = s->parts[n];
        std::string entry = fs_part_name(name.buf, name.len, n);
        index_entry *e = index_new_entry(&ix, entry.size());
        memcpy(e->name, entry.data(), entry.size());
        memcpy(e->id, p.id, OBJECT_ID_SIZE);
        if (n == 0) {
            e->size = s->declared_size;
            e->mtime = s->mtime;
        }
        index_put_entry(&ix, e);
        uint64_t bytes = n + 1 < s->parts.size() ? FS_PART_SIZE : s->position % FS_PART_SIZE;
        batch_add_object(p.object_path.c_str(), p.new_folder, bytes);
    }
    s->parts.clear();  // the batch has them now
    return index_close(&ix);
}

int open_for_writing(dir_index *ix, const strbuf *folder, const strbuf *name, uint64_t size)
{
    if (name->len == 0) {
        errno = EISDIR;
        return -1;
    }
    if (name->len > size_t(FS_MAX_DIRENT_NAME)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    if (!fs_is_new_name_allowed(name->buf, name->len)) {
        errno = EINVAL;
        return -1;
    }
    std::string vault_path = fs_join_path(folder, name);
    int r = fs_lookup(ix, name->buf, nullptr, nullptr);
    if (r == 2) {
        errno = EISDIR;
        return -1;
    }
    if (r < 0 && errno != ENOENT)
        return -1;

    const uint64_t header_size = size < FS_PART_SIZE ? size : FS_PART_SIZE;
    unsigned char id[OBJECT_ID_SIZE];
    if (object_hash_name_only(vault_path.c_str(), header_size, "blob", id) < 0) {
        errno = EINVAL;
        return -1;
    }
    fs_handle h = handle_alloc();
    if (h < 0)
        return -1;
    fs_handle_slot *s = handle_slot(h);
    std::unique_lock<std::mutex> held(s->mutex, std::adopt_lock);
    s->mode = FS_OPEN_WRITE;
    s->path = vault_path;
    s->declared_size = size;
    s->position = 0;
    s->part = 0;
    s->mtime = uint64_t(time(nullptr));
    if (size >= FS_PIPELINE_MIN_SIZE)
        s->pipeline = encode_pipeline::create(zlib_stream_get_engine());
    // The pipeline has buffers of its own; the output buffer serves the
    // single-thread stream.
    if (!s->pipeline)
        s->out.reset(new (std::nothrow) unsigned char[FS_WRITE_BUFFER_SIZE]);
    if (!s->pipeline && !s->out) {
        s->release();
        errno = ENOMEM;
        return -1;
    }
    if (begin_part(s, id, header_size) < 0) {
        errno_keeper keep;
        discard_parts(s);
        s->release();
        return -1;
    }
    return h;
}

int open_for_reading(dir_index *ix, const strbuf *folder, const strbuf *name)
{
    unsigned char id[OBJECT_ID_SIZE];
    uint64_t size = 0;
    int r = fs_lookup(ix, name->buf, id, &size);
    if (r < 0)
        return -1;
    if (r != 1) {
        errno = EISDIR;
        return -1;
    }
    fs_handle h = handle_alloc();
    if (h < 0)
        return -1;
    fs_handle_slot *s = handle_slot(h);
    std::unique_lock<std::mutex> held(s->mutex, std::adopt_lock);
    int type = 0;
    s->reader = object_reader_open(id, &type, nullptr, byte_filter_for_path(name->buf));
    if (!s->reader || type != OBJ_BLOB) {
        int err = !s->reader && errno == ELOOP ? ELOOP : ENOENT;
        s->release();
        errno = err;
        return -1;
    }
    s->mode = FS_OPEN_READ;
    if (size >= FS_PIPELINE_MIN_SIZE && (s->ahead = decode_ahead::create()))
        s->ahead->start(s->reader, FS_PART_SIZE);
    s->path = fs_join_path(folder, name);
    s->declared_size = size;
    s->position = 0;
    s->part = 0;
    return h;
}

// The slot of a handle in use (and open in mode, unless mode is -1), locked;
// nullptr with EBADF otherwise.
fs_handle_slot *lock_slot(fs_handle h, std::unique_lock<std::mutex> *lock, int mode)
{
    fs_handle_slot *s = handle_slot(h);
    if (!s) {
        errno = EBADF;
        return nullptr;
    }
    *lock = std::unique_lock<std::mutex>(s->mutex);
    if (!s->in_use || (mode >= 0 && s->mode != mode)) {
        lock->unlock();
        errno = EBADF;
        return nullptr;
    }
    return s;
}

} // namespace

int fs_file_finish(fs_handle_slot *s)
{
    int rc = end_part(s);
    if (s->fd >= 0) {
        errno_keeper keep;
        close(s->fd);
        s->fd = -1;
    }
    if (s->error || rc < 0) {
        // A file whose bytes did not all reach its objects is never named:
        // what the name held before stays.
        int err = s->error ? s->error : errno;
        discard_parts(s);
        errno = err;
        return -1;
    }
    if (commit_written(s) < 0) {
        errno_keeper keep;
        discard_parts(s);
        return -1;
    }
    return rc;
}

fs_handle fs_open(const char *path, int mode, uint64_t size)
{
    store_call call;
    if (mode == FS_OPEN_WRITE && fs_attached_with(path) && fs_hold_claim() < 0)
        return -1;
    strbuf folder, name;
    dir_index ix;
    if (fs_lookup_parent(path, &ix, &folder, &name) < 0)
        return -1;
    if (mode != FS_OPEN_READ && mode != FS_OPEN_WRITE) {
        errno = EBADF;
        return -1;
    }
    if (mode == FS_OPEN_READ)
        return open_for_reading(&ix, &folder, &name);
    return open_for_writing(&ix, &folder, &name, size);
}

int fs_write(fs_handle handle, const void *bytes, int length)
{
    std::unique_lock<std::mutex> lock;
    fs_handle_slot *s = lock_slot(handle, &lock, FS_OPEN_WRITE);
    if (!s)
        return -1;
    if (length < 0 || (length > 0 && !bytes)) {
        errno = EINVAL;
        return -1;
    }
    if (length == 0)
        return 0;

    const unsigned char *p = static_cast<const unsigned char *>(bytes);
    size_t left = size_t(length);
    while (left) {
        const uint64_t n = s->position / FS_PART_SIZE;
        bool ok = n == s->part || switch_write_part(s, n) == 0;
        uint64_t room = FS_PART_SIZE - s->position % FS_PART_SIZE;
        size_t pass = room < left ? size_t(room) : left;
        if (!ok || compress_bytes(s, p, pass) < 0) {
            if (!s->error)
                s->error = errno;
            return -1;
        }
        s->position += pass;
        p += pass;
        left -= pass;
    }
    return length;
}

int fs_read(fs_handle handle, void *buffer, int length)
{
    std::optional<store_call> call;
    std::unique_lock<std::mutex> lock;
    fs_handle_slot *s = lock_slot(handle, &lock, FS_OPEN_READ);
    if (!s)
        return -1;
    if (length < 0 || (length > 0 && !buffer)) {
        errno = EINVAL;
        return -1;
    }
    if (length > 0 && (!s->reader || s->position / FS_PART_SIZE != s->part
                       || s->position % FS_PART_SIZE + uint64_t(length) >= FS_PART_SIZE)) {
        // The read may move to another part, whose entry is looked up in the
        // folder: the call lock is taken before the slot's, as fs_open does.
        lock.unlock();
        call.emplace();
        s = lock_slot(handle, &lock, FS_OPEN_READ);
        if (!s)
            return -1;
    }
    unsigned char *out = static_cast<unsigned char *>(buffer);
    int count = 0;
    while (count < length) {
        const uint64_t n = s->position / FS_PART_SIZE;
        if (n != s->part || !s->reader) {
            if (s->reader) {
                if (s->ahead)
                    s->ahead->stop();
                object_reader_close(s->reader);
                s->reader = nullptr;
            }
            strbuf folder, name;
            fs_split_path(s->path.c_str(), &folder, &name);
            unsigned char id[OBJECT_ID_SIZE];
            int r;
            {
                if (!call)
                    call.emplace();  // not reached: the check above takes it first
                dir_index ix;
                r = fs_lookup_folder(&ix, &folder);
                if (r == 0)
                    r = fs_lookup(&ix, fs_part_name(name.buf, name.len, n).c_str(), id, nullptr);
            }
            if (r < 0 && errno == ENOENT)
                return count;  // the file ends here
            if (r < 0)
                return -1;
            if (r == 2) {
                errno = EISDIR;
                return -1;
            }
            int type = 0;
            s->reader = object_reader_open(id, &type, nullptr, byte_filter_for_path(s->path.c_str()));
            if (!s->reader || type != OBJ_BLOB) {
                int err = !s->reader && errno == ELOOP ? ELOOP : ENOENT;
                if (s->reader) {
                    object_reader_close(s->reader);
                    s->reader = nullptr;
                }
                errno = err;
                return -1;
            }
            s->part = n;
            if (s->ahead)
                s->ahead->start(s->reader, FS_PART_SIZE);
        }
        uint64_t room = FS_PART_SIZE - s->position % FS_PART_SIZE;
        size_t want = size_t(length - count);
        if (room < want)
            want = size_t(room);
        ssize_t got = s->ahead ? s->ahead->read(out + count, want)
                               : object_reader_read(s->reader, out + count, want);
        if (got < 0) {
            errno = EIO;
            return -1;
        }
        if (got == 0)
            break;
        s->position += uint64_t(got);
        count += int(got);
    }
    return count;
}

int fs_close(fs_handle handle)
{
    // The call lock before the slot's, in the order fs_open takes them.
    store_call call;
    std::unique_lock<std::mutex> lock;
    fs_handle_slot *s = lock_slot(handle, &lock, -1);
    if (!s)
        return -1;
    int rc = s->mode == FS_OPEN_WRITE ? fs_file_finish(s) : 0;
    {
        errno_keeper keep;
        s->release();
        lock.unlock();
    }
    return call.done(rc);
}
