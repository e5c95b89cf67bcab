// Thin wrapper over the deflate/inflate engine that keeps the store's
// counts and totals 64-bit although the engine's are 32-bit.
#pragma once

#include <zlib.h>

#include <cstdint>

struct zlib_stream {
    z_stream z;                        // engine state; callers use the fields below
    uint64_t avail_in;
    uint64_t avail_out;
    uint64_t total_in;
    uint64_t total_out;
    const unsigned char *next_in;
    unsigned char *next_out;
};

// Each returns the engine's status in zlib's terms (Z_OK, Z_STREAM_END, ...).
int zlib_stream_deflate_begin(zlib_stream *s, int level);  // zeroes the record
int zlib_stream_deflate(zlib_stream *s, int flush);
int zlib_stream_deflate_end(zlib_stream *s);
int zlib_stream_inflate_begin(zlib_stream *s);             // zeroes the record
int zlib_stream_inflate(zlib_stream *s, int flush);
int zlib_stream_inflate_end(zlib_stream *s);
