// Filter stage between an object's bytes and the reader's caller.
#pragma once

#include <cstddef>

struct byte_filter;

struct byte_filter_ops {
    // Moves bytes from *in (*in_left) to *out (*out_left), advancing both.
    // 0, or -1 on a filter error. in may be NULL with *in_left 0 to flush.
    int (*run)(byte_filter *f, const unsigned char **in, size_t *in_left,
               unsigned char **out, size_t *out_left);
    void (*free)(byte_filter *f);
};

struct byte_filter {
    const byte_filter_ops *ops;
};

extern byte_filter byte_filter_passthrough;

// The filter for an object of the given vault path: always the pass-through.
byte_filter *byte_filter_for_path(const char *path);
