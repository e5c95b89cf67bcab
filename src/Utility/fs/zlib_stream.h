// Thin wrapper over the deflate/inflate engine that keeps the store's
// counts and totals 64-bit although the engine's are 32-bit. Two engines
// write and read the same zlib format: ISA-L (the default where the build
// has it, QUORVAULT_DEFLATE=isal) and zlib.
#pragma once

#include <zlib.h>

#include <cstdint>

enum zlib_stream_engine_id { ZLIB_ENGINE_ZLIB = 0, ZLIB_ENGINE_ISAL = 1 };

struct zlib_stream {
    z_stream z;                        // zlib engine state; callers use the fields below
    uint64_t avail_in;
    uint64_t avail_out;
    uint64_t total_in;
    uint64_t total_out;
    const unsigned char *next_in;
    unsigned char *next_out;
    int engine;                        // fixed when the stream begins
    void *isal;                        // ISA-L engine state
};

// Each returns the status in zlib's terms (Z_OK, Z_STREAM_END, Z_BUF_ERROR
// when no progress was possible, Z_DATA_ERROR for a damaged stream, ...).
int zlib_stream_deflate_begin(zlib_stream *s, int level);  // zeroes the record
int zlib_stream_deflate(zlib_stream *s, int flush);
int zlib_stream_deflate_end(zlib_stream *s);
int zlib_stream_inflate_begin(zlib_stream *s);             // zeroes the record
int zlib_stream_inflate(zlib_stream *s, int flush);
int zlib_stream_inflate_end(zlib_stream *s);

// The engine for streams begun from now on (the build's choice unless set).
// 0, or -1 when the build lacks that engine.
int zlib_stream_set_engine(int engine);
int zlib_stream_get_engine();
