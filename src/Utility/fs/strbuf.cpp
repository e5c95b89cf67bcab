/*
 * Keeps a growable, NUL-terminated byte string that starts on a shared empty byte and moves to the
 * heap when room is first reserved. An alloc of 0 marks the shared byte, which is neither freed
 * nor written. Writers reserve room, copy their bytes behind len and finish with strbuf_setlen,
 * which restores the terminator.
 */
#include "strbuf.h"

#include <cassert>
#include <cctype>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>

char strbuf_slopbuf[1];

namespace {

[[noreturn]] void out_of_memory(size_t size)
{
    fprintf(stderr, "quorvault store: out of memory allocating %zu bytes\n", size);
    abort();
}

} // namespace

strbuf::strbuf(size_t hint) { strbuf_prepare(this, hint); }

strbuf::~strbuf() { strbuf_free(this); }

strbuf::strbuf(strbuf &&other) noexcept : alloc(other.alloc), len(other.len), buf(other.buf)
{
    // The source goes back to the shared byte, so its destructor does not free the block that
    // moved.
    other.alloc = 0;
    other.len = 0;
    other.buf = strbuf_slopbuf;
}

strbuf &strbuf::operator=(strbuf &&other) noexcept
{
    if (this != &other) {
        strbuf_free(this);
        alloc = other.alloc;
        len = other.len;
        buf = other.buf;
        other.alloc = 0;
        other.len = 0;
        other.buf = strbuf_slopbuf;
    }
    return *this;
}

// Sets the fields without freeing, so it is for a strbuf that owns no memory yet.
void strbuf_prepare(strbuf *sb, size_t hint)
{
    sb->alloc = 0;
    sb->len = 0;
    sb->buf = strbuf_slopbuf;
    if (hint > 0)
        strbuf_reserve(sb, hint);
}

void strbuf_reserve(strbuf *sb, size_t n)
{
    // n counts bytes beyond len, and one more is for the NUL. Reserving 10 on an empty string
    // needs 11 and allocates 24; outgrowing 24 by a little gives 60.
    size_t needed = sb->len + n + 1;
    if (needed < sb->len)
        out_of_memory(SIZE_MAX);
    if (sb->alloc >= needed)
        return;
    size_t size = grow_capacity(sb->alloc, needed);
    // The shared byte did not come from malloc, so realloc gets null for it and makes a new block.
    char *old = sb->alloc ? sb->buf : nullptr;
    char *p = static_cast<char *>(realloc(old, size));
    if (!p)
        out_of_memory(size);
    if (!old)
        p[0] = '\0';
    sb->buf = p;
    sb->alloc = size;
}

void strbuf_free(strbuf *sb)
{
    if (sb->alloc)
        free(sb->buf);
    sb->alloc = 0;
    sb->len = 0;
    sb->buf = strbuf_slopbuf;
}

char *strbuf_take(strbuf *sb, size_t *len_out)
{
    // Forces a real allocation even for empty text, so the caller can always pass the result to
    // free.
    strbuf_reserve(sb, 0);
    char *p = sb->buf;
    if (len_out)
        *len_out = sb->len;
    sb->alloc = 0;
    sb->len = 0;
    sb->buf = strbuf_slopbuf;
    return p;
}

void strbuf_setlen(strbuf *sb, size_t len)
{
    // Without an allocation only length 0 is possible. The check also stops the program if
    // something has written to the shared byte.
    if (!sb->alloc) {
        if (len != 0 || strbuf_slopbuf[0]) {
            fprintf(stderr, "quorvault store: assertion failed: !strbuf_slopbuf[0]\n");
            abort();
        }
        return;
    }
    assert(len < sb->alloc);
    sb->len = len;
    sb->buf[len] = '\0';
}

void strbuf_reset(strbuf *sb)
{
    if (sb->alloc)
        strbuf_setlen(sb, 0);
}

void strbuf_lowercase(strbuf *sb)
{
    for (size_t i = 0; i < sb->len; i++) {
        unsigned char c = static_cast<unsigned char>(sb->buf[i]);
        if (c >= 'A' && c <= 'Z')
            sb->buf[i] = static_cast<char>(c + ('a' - 'A'));
    }
}

// bytes must not point into sb, because growing or moving the tail can displace them. Replacing 2
// bytes at 1 of "abcdef" with "XYZ" moves "def" from 3 to 4 and gives "aXYZdef".
void strbuf_replace_range(strbuf *sb, size_t pos, size_t length, const void *bytes, size_t count)
{
    if (pos > sb->len)
        pos = sb->len;
    // Compared by subtraction, so a huge length cannot overflow pos + length.
    if (length > sb->len - pos)
        length = sb->len - pos;
    if (count > length)
        strbuf_reserve(sb, count - length);
    if (!sb->alloc)  // nothing to change on the shared byte
        return;
    memmove(sb->buf + pos + count, sb->buf + pos + length, sb->len - pos - length);
    if (count)
        memcpy(sb->buf + pos, bytes, count);
    strbuf_setlen(sb, sb->len - length + count);
}

void strbuf_erase(strbuf *sb, size_t pos, size_t length)
{
    strbuf_replace_range(sb, pos, length, nullptr, 0);
}

void strbuf_append(strbuf *sb, const void *bytes, size_t count)
{
    if (!count)
        return;
    // This may move the buffer, so bytes must not lie inside it.
    strbuf_reserve(sb, count);
    memcpy(sb->buf + sb->len, bytes, count);
    strbuf_setlen(sb, sb->len + count);
}

void strbuf_append_str(strbuf *sb, const char *text) { strbuf_append(sb, text, strlen(text)); }

void strbuf_append_char(strbuf *sb, char c)
{
    strbuf_reserve(sb, 1);
    sb->buf[sb->len] = c;
    strbuf_setlen(sb, sb->len + 1);
}

void strbuf_append_strbuf(strbuf *sb, const strbuf *other)
{
    // other may be sb itself: copy the length first, reserve keeps the bytes.
    size_t n = other->len;
    strbuf_reserve(sb, n);
    memmove(sb->buf + sb->len, other->buf, n);
    strbuf_setlen(sb, sb->len + n);
}

void strbuf_vappendf(strbuf *sb, const char *format, va_list ap)
{
    if (sb->alloc <= sb->len + 1)
        strbuf_reserve(sb, 64);
    // vsnprintf uses up its argument list, and a second pass may be needed.
    va_list copy;
    va_copy(copy, ap);
    int n = vsnprintf(sb->buf + sb->len, sb->alloc - sb->len, format, copy);
    va_end(copy);
    if (n < 0) {
        sb->buf[sb->len] = '\0';
        return;
    }
    // n leaves out the NUL, so a count equal to the room already means the text was cut. The exact
    // size is then known and the whole text is written again at the same place.
    if (static_cast<size_t>(n) >= sb->alloc - sb->len) {
        strbuf_reserve(sb, static_cast<size_t>(n));
        n = vsnprintf(sb->buf + sb->len, sb->alloc - sb->len, format, ap);
        if (n < 0) {
            sb->buf[sb->len] = '\0';
            return;
        }
    }
    strbuf_setlen(sb, sb->len + static_cast<size_t>(n));
}

void strbuf_appendf(strbuf *sb, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    strbuf_vappendf(sb, format, ap);
    va_end(ap);
}
