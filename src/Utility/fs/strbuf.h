// Growable byte string used for every text the store builds.
#pragma once

#include <cstdarg>
#include <cstddef>

// Shared empty byte: an empty strbuf that owns nothing points here, so buf is
// never NULL. Nothing may ever be written into it.
extern char strbuf_slopbuf[1];

struct strbuf {
    size_t alloc = 0;  // bytes allocated, 0 while on strbuf_slopbuf
    size_t len = 0;    // bytes used; buf[len] is always NUL
    char *buf = strbuf_slopbuf;

    strbuf() = default;
    explicit strbuf(size_t hint);
    ~strbuf();
    strbuf(const strbuf &) = delete;
    strbuf &operator=(const strbuf &) = delete;
    strbuf(strbuf &&other) noexcept;
    strbuf &operator=(strbuf &&other) noexcept;
};

// Growth failures stop the program with a message: callers have no failure path.
void strbuf_prepare(strbuf *sb, size_t hint);
void strbuf_reserve(strbuf *sb, size_t n);
void strbuf_free(strbuf *sb);
char *strbuf_take(strbuf *sb, size_t *len_out);  // malloc'ed, never the shared byte
void strbuf_setlen(strbuf *sb, size_t len);
void strbuf_reset(strbuf *sb);                   // length 0, memory kept
void strbuf_lowercase(strbuf *sb);
void strbuf_replace_range(strbuf *sb, size_t pos, size_t length, const void *bytes, size_t count);
void strbuf_erase(strbuf *sb, size_t pos, size_t length);
void strbuf_append(strbuf *sb, const void *bytes, size_t count);
void strbuf_append_str(strbuf *sb, const char *text);
void strbuf_append_char(strbuf *sb, char c);
void strbuf_append_strbuf(strbuf *sb, const strbuf *other);
void strbuf_appendf(strbuf *sb, const char *format, ...) __attribute__((format(printf, 2, 3)));
void strbuf_vappendf(strbuf *sb, const char *format, va_list ap);

// The growth rule shared by the store's arrays: max(needed, (capacity * 3 + 48) / 2).
inline size_t grow_capacity(size_t capacity, size_t needed)
{
    size_t grown = (capacity * 3 + 48) / 2;
    return grown > needed ? grown : needed;
}
