/*
 * Turns an encrypted, deflated object file into a stream of plain bytes, decrypted one step at a
 * time. Opening inflates up to 32 bytes to parse the header; body bytes that came along wait in
 * that buffer and go out first, after which reads inflate straight into the caller's buffer. A
 * filter, when given, sits in a second reader that owns the first and pulls from it. Both kinds
 * begin with the same base, through whose table of operations the public functions reach them.
 * Reading only moves forward, and closing the outer reader releases the whole chain.
 */
#include "object_reader.h"

#include "cipher.h"
#include "object.h"
#include "zlib_stream.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include <unistd.h>

namespace {

// Bytes read and decrypted at a time just ahead of the inflater: large
// enough that the engines run in long stretches, small enough that a reader
// holds the same memory whatever the size of its part.
constexpr size_t DECRYPT_STEP = 65536;
constexpr size_t FILTER_BUFFER = 16384;

// A reader leaves READING once and never returns to it: later reads give 0 bytes, and FAILED sets
// *failed again each time.
enum reader_state { READING = 1, DONE = 2, FAILED = 3 };

struct plain_reader {
    // Must stay the first member: the operations get a pointer to it and cast that back to the
    // whole reader.
    object_reader base;
    int fd = -1;
    size_t file_len = 0;
    size_t decrypted = 0;          // offset in the file decrypted so far
    unsigned char *buf = nullptr;  // DECRYPT_STEP decrypted bytes
    fs_cipher cipher;
    zlib_stream zs;
    bool inflating = false;
    bool ended = false;            // inflate reported the stream's end
    char hdr[OBJECT_HEADER_MAX];
    size_t hdr_len = 0;            // bytes inflated into hdr
    size_t hdr_pos = 0;            // just after the header's NUL
    int type = -1;
    uint64_t size = 0;
    int state = READING;
    std::string path;              // the object file
    bool read_any = false;         // read was called
};

// Bytes in_pos to in_fill still wait for the filter, bytes out_pos to out_fill for the caller.
struct filtered_reader {
    object_reader base;
    object_reader *inner = nullptr;
    byte_filter *filter = nullptr;
    unsigned char in[FILTER_BUFFER];
    size_t in_fill = 0, in_pos = 0;
    unsigned char out[FILTER_BUFFER];
    size_t out_fill = 0, out_pos = 0;
    bool input_finished = false;
};

// Releases the inflater as soon as the stream is over; the flag keeps a second call, from
// plain_close, from ending it twice. The descriptor and buf stay until the close.
void plain_finish(plain_reader *r, int state)
{
    if (r->inflating) {
        zlib_stream_inflate_end(&r->zs);
        r->inflating = false;
    }
    r->state = state;
}

// Reads and decrypts the next step of the file into buf and makes it the
// inflate input. Only whole blocks are decrypted: a ragged tail reads as the
// file's end, and so does a failed read (the inflater then reports the cut).
void plain_refill(plain_reader *r)
{
    // With a file of 70010 bytes the first step takes 65536; 4474 are left, rounded down to 4464,
    // and the last 10 are not read.
    size_t left = r->file_len - r->decrypted;
    size_t step = (left < DECRYPT_STEP ? left : DECRYPT_STEP) & ~size_t(15);
    if (step && read_exactly(r->fd, r->buf, step, r->decrypted)
        && fs_cipher_run(&r->cipher, r->buf, r->buf, step) == 0)
        r->decrypted += step;
    else
        step = 0;
    r->zs.next_in = r->buf;
    r->zs.avail_in = step;
}

// Also cleans up a half-opened reader: fd and the inflater are released only if they were set up,
// and free accepts a null buf.
void plain_close(object_reader *base)
{
    auto *r = reinterpret_cast<plain_reader *>(base);
    plain_finish(r, r->state);
    if (r->fd >= 0)
        close(r->fd);
    free(r->buf);
    delete r;
}

size_t plain_read(object_reader *base, void *out, size_t len, bool *failed)
{
    auto *r = reinterpret_cast<plain_reader *>(base);
    r->read_any = true;
    *failed = r->state == FAILED;
    if (r->state != READING)
        return 0;
    auto *dst = static_cast<unsigned char *>(out);
    size_t count = 0;
    // Body bytes inflated along with the header go out first. With a 7-byte header in a full
    // 32-byte buffer, 25 of them wait here.
    if (r->hdr_pos < r->hdr_len) {
        size_t n = r->hdr_len - r->hdr_pos;
        if (n > len)
            n = len;
        memcpy(dst, r->hdr + r->hdr_pos, n);
        r->hdr_pos += n;
        count = n;
    }
    while (count < len) {
        if (r->ended) {
            plain_finish(r, DONE);
            return count;
        }
        // A refill overwrites buf, so the inflater must have used up its input before.
        if (!r->zs.avail_in)
            plain_refill(r);
        r->zs.next_out = dst + count;
        r->zs.avail_out = len - count;
        // total_out also counts the bytes inflated at open, so only the difference tells what this
        // call produced.
        uint64_t before = r->zs.total_out;
        int status = zlib_stream_inflate(&r->zs, Z_NO_FLUSH);
        count += r->zs.total_out - before;
        if (status == Z_STREAM_END) {
            plain_finish(r, DONE);
            return count;
        }
        if (status == Z_OK)
            continue;
        // A request filled to the last byte is no failure. With room left, Z_BUF_ERROR means the
        // input ran out before the stream's end, which fails the reader just as damaged data does.
        if (status == Z_BUF_ERROR && count == len)
            break;
        plain_finish(r, FAILED);
        *failed = true;
        return count;
    }
    return count;
}

const object_reader_ops plain_ops = {plain_close, plain_read};

// Type name up to the first space, then a decimal size without leading
// zeros, then the NUL. False for anything else.
bool parse_header(const char *hdr, size_t nul, int *type, uint64_t *size)
{
    const char *space = static_cast<const char *>(memchr(hdr, ' ', nul));
    if (!space)
        return false;
    *type = object_type_from_text(hdr, space - hdr);
    const char *digits = space + 1;
    size_t ndigits = static_cast<size_t>(hdr + nul - digits);
    // "0" passes; an empty size and "007" do not.
    if (ndigits == 0 || (digits[0] == '0' && ndigits > 1))
        return false;
    uint64_t value = 0;
    for (size_t i = 0; i < ndigits; i++) {
        if (digits[i] < '0' || digits[i] > '9')
            return false;
        uint64_t d = static_cast<uint64_t>(digits[i] - '0');
        // Checks before multiplying, so value cannot wrap: after 1844674407370955161 a digit 5
        // still fits and gives UINT64_MAX, while a 6 is refused.
        if (value > (UINT64_MAX - d) / 10)
            return false;
        value = value * 10 + d;
    }
    *size = value;
    return *type > 0;
}

// Once the reader exists it owns fd, so the later failures go through plain_close instead of
// closing fd here.
object_reader *plain_open(const unsigned char *id, int *type, uint64_t *size)
{
    size_t len = 0;
    int fd = object_file_open_read(id, &len);
    if (fd < 0)
        return nullptr;
    auto *r = new (std::nothrow) plain_reader;
    if (!r) {
        close(fd);
        return nullptr;
    }
    r->base.ops = &plain_ops;
    r->fd = fd;
    r->file_len = len;
    r->buf = static_cast<unsigned char *>(malloc(DECRYPT_STEP));
    strbuf path;
    object_file_path(&path, id);
    r->path = path.buf;
    if (!r->buf || fs_cipher_setup(path.buf, &r->cipher, nullptr, FS_DECRYPT) < 0) {
        plain_close(&r->base);
        return nullptr;
    }
    if (zlib_stream_inflate_begin(&r->zs) != Z_OK) {
        plain_close(&r->base);
        return nullptr;
    }
    // Set only after a successful begin, since plain_finish ends the inflater on this flag alone.
    r->inflating = true;
    plain_refill(r);
    r->zs.next_out = reinterpret_cast<unsigned char *>(r->hdr);
    r->zs.avail_out = sizeof r->hdr;
    int status = zlib_stream_inflate(&r->zs, Z_NO_FLUSH);
    r->hdr_len = r->zs.total_out;
    // hdr is not cleared beforehand, so the search must stop at the bytes really inflated.
    const void *nul = memchr(r->hdr, '\0', r->hdr_len);
    if ((status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) || !nul
        || !parse_header(r->hdr, static_cast<size_t>(static_cast<const char *>(nul) - r->hdr),
                         &r->type, &r->size)) {
        plain_close(&r->base);
        return nullptr;
    }
    // A short object can end within the header buffer. The state stays READING so that plain_read
    // still hands out the waiting bytes, then finishes without calling the inflater again.
    r->ended = status == Z_STREAM_END;
    r->hdr_pos = static_cast<size_t>(static_cast<const char *>(nul) - r->hdr) + 1;
    *type = r->type;
    if (size)
        *size = r->size;
    return &r->base;
}

void filtered_close(object_reader *base)
{
    auto *r = reinterpret_cast<filtered_reader *>(base);
    if (r->filter)
        r->filter->ops->free(r->filter);
    object_reader_close(r->inner);
    delete r;
}

// Loops over four steps: hand out filtered bytes, take the pass-through shortcut, run the filter,
// fetch more input. The order matters, because a filter run writes from the start of out and would
// overwrite bytes not yet handed out.
size_t filtered_read(object_reader *base, void *out, size_t n, bool *failed)
{
    auto *r = reinterpret_cast<filtered_reader *>(base);
    auto *dst = static_cast<unsigned char *>(out);
    size_t count = 0;
    *failed = false;
    for (;;) {
        if (r->out_pos < r->out_fill) {
            size_t k = r->out_fill - r->out_pos;
            if (k > n - count)
                k = n - count;
            memcpy(dst + count, r->out + r->out_pos, k);
            r->out_pos += k;
            count += k;
            if (count == n)
                return count;
        }
        // The pass-through filter with nothing buffered: read straight into
        // the caller's buffer instead of copying through both buffers.
        if (r->filter == &byte_filter_passthrough && r->in_pos == r->in_fill && !r->input_finished) {
            size_t got = object_reader_read_some(r->inner, dst + count, n - count, failed);
            count += got;
            if (*failed)
                return count;
            if (got == 0) {
                r->input_finished = true;
                return count;
            }
            if (count == n)
                return count;
            continue;
        }
        if (r->in_pos < r->in_fill || r->input_finished) {
            const unsigned char *in = r->in + r->in_pos;
            size_t in_left = r->in_fill - r->in_pos;
            unsigned char *o = r->out;
            size_t out_left = sizeof r->out;
            // A null input tells the filter that nothing more will come, so it can give out what
            // it held back. While input remains, a run must take or produce something, or this
            // loop would not move on.
            if (r->filter->ops->run(r->filter, in_left ? &in : nullptr, &in_left, &o, &out_left) < 0) {
                *failed = true;
                return count;
            }
            // If 100 bytes were waiting and the filter leaves 30, in_pos becomes 70; an out_left
            // of 16284 makes out_fill 100.
            r->in_pos = r->in_fill - in_left;
            r->out_pos = 0;
            r->out_fill = sizeof r->out - out_left;
            // An empty result alone is not the end: a filter may take input and hold it back until
            // more arrives.
            if (!r->out_fill && r->input_finished && r->in_pos == r->in_fill)
                return count;
            continue;
        }
        ssize_t got = object_reader_read(r->inner, r->in, sizeof r->in);
        if (got < 0) {
            *failed = true;
            return count;
        }
        r->in_pos = 0;
        r->in_fill = static_cast<size_t>(got);
        if (got == 0)
            r->input_finished = true;
    }
}

// The address of this table also tells the reader's kind, which object_reader_source relies on.
const object_reader_ops filtered_ops = {filtered_close, filtered_read};

} // namespace

// Uses pread, so the descriptor's own position neither matters nor moves. If 16 of 40 bytes at
// offset 100 arrive, the next round asks for 24 at 116; a len of 0 succeeds without a read.
bool read_exactly(int fd, unsigned char *buf, size_t len, size_t offset)
{
    while (len) {
        ssize_t got = pread(fd, buf, len, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        buf += got;
        offset += static_cast<size_t>(got);
        len -= static_cast<size_t>(got);
    }
    return true;
}


// A returned reader owns the filter and frees it on close; when this returns null, the filter has
// not been freed here.
object_reader *object_reader_open(const unsigned char *id, int *type, uint64_t *size,
                                  byte_filter *filter)
{
    int t = 0;
    object_reader *plain = plain_open(id, &t, size);
    if (!plain)
        return nullptr;
    *type = t;
    if (!filter)
        return plain;
    auto *r = new (std::nothrow) filtered_reader;
    if (!r) {
        object_reader_close(plain);
        return nullptr;
    }
    r->base.ops = &filtered_ops;
    r->inner = plain;
    r->filter = filter;
    return &r->base;
}

ssize_t object_reader_read(object_reader *r, void *buf, size_t len)
{
    bool failed = false;
    size_t n = object_reader_read_some(r, buf, len, &failed);
    return failed ? -1 : static_cast<ssize_t>(n);
}

// A zero-length request never reaches the reader, so it neither counts as a first read nor reports
// an earlier failure.
size_t object_reader_read_some(object_reader *r, void *buf, size_t len, bool *failed)
{
    *failed = false;
    if (!len)
        return 0;
    return r->ops->read(r, buf, len, failed);
}

void object_reader_close(object_reader *r)
{
    if (r)
        r->ops->close(r);
}

bool object_reader_source(object_reader *r, int *fd, size_t *len, std::string *path, size_t *header_len)
{
    if (r && r->ops == &filtered_ops) {
        auto *f = reinterpret_cast<filtered_reader *>(r);
        // Pass-through reads normally bypass both buffers, so empty buffers do not prove an unread
        // stream; read_any of the inner reader settles that below.
        if (f->filter != &byte_filter_passthrough || f->in_fill || f->out_fill || f->input_finished)
            return false;
        r = f->inner;
    }
    if (!r || r->ops != &plain_ops)
        return false;
    auto *p = reinterpret_cast<plain_reader *>(r);
    // Before the first read hdr_pos still marks the end of the header, which makes it the header
    // length handed out.
    if (p->state != READING || p->read_any)
        return false;
    *fd = p->fd;
    *len = p->file_len;
    *path = p->path;
    *header_len = p->hdr_pos;
    return true;
}
