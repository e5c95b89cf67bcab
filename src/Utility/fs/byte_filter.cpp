/*
 * Provides the one filter there is, which copies bytes unchanged and keeps no state, so every path
 * shares the same static object.
 */
#include "byte_filter.h"

#include <cstring>

namespace {

int passthrough_run(byte_filter *, const unsigned char **in, size_t *in_left,
                    unsigned char **out, size_t *out_left)
{
    size_t n = *in_left < *out_left ? *in_left : *out_left;
    // On a flush *in may be NULL, which memcpy must not be given even for zero bytes.
    if (n) {
        memcpy(*out, *in, n);
        *in += n;
        *out += n;
        *in_left -= n;
        *out_left -= n;
    }
    return 0;
}

void passthrough_free(byte_filter *) {}

const byte_filter_ops passthrough_ops = {passthrough_run, passthrough_free};

} // namespace

byte_filter byte_filter_passthrough = {&passthrough_ops};

byte_filter *byte_filter_for_path(const char *) { return &byte_filter_passthrough; }
