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
// The same for a stream of about expected bytes (UINT64_MAX: unknown); a
// small one may be compressed whole at its end, to the same format.
int zlib_stream_deflate_begin_sized(zlib_stream *s, int level, uint64_t expected);
int zlib_stream_deflate(zlib_stream *s, int flush);
int zlib_stream_deflate_end(zlib_stream *s);
int zlib_stream_inflate_begin(zlib_stream *s);             // zeroes the record
int zlib_stream_inflate(zlib_stream *s, int flush);
int zlib_stream_inflate_end(zlib_stream *s);

// The engine for streams begun from now on (the build's choice unless set).
// 0, or -1 when the build lacks that engine.
int zlib_stream_set_engine(int engine);
int zlib_stream_get_engine();

// Raw deflate of a stream cut into segments compressed apart (on several
// threads): each is primed with the up to 32 KiB of stream that precede it
// as dictionary and ends byte-aligned (a sync flush), the last with the final
// block, so their concatenation is one deflate stream any inflater reads.
struct zlib_segment_deflater;

// A deflater of the given engine at level; nullptr when out of memory.
zlib_segment_deflater *zlib_segment_deflater_new(int engine, int level);
void zlib_segment_deflater_free(zlib_segment_deflater *d);

// Compresses len bytes into out (room bytes): the segment's size, or -1 when
// room is too small (retry with more) or -2 when the engine failed.
long zlib_segment_deflate(zlib_segment_deflater *d, const unsigned char *dict, size_t dict_len,
                          const unsigned char *in, size_t len, bool final, unsigned char *out,
                          size_t room);
// Room that holds any segment of len bytes (a retry is rarely needed past it).
size_t zlib_segment_bound(size_t len);

// adler32 of the engine's build (the zlib format's checksum).
uint32_t zlib_stream_adler32(uint32_t adler, const unsigned char *bytes, size_t len);
// The adler32 of two stretches one after the other, from theirs (second of len bytes).
uint32_t zlib_stream_adler32_combine(uint32_t first, uint32_t second, uint64_t len);

// Raw inflate (no zlib header or checksum) that tells when it stands at a
// block boundary holding no input bit: a point from which a fresh inflater
// can go on. For inflating the segments of one stream apart.
struct zlib_raw_inflater;
enum zlib_raw_status { ZRAW_MORE = 0, ZRAW_END = 1, ZRAW_ERROR = -1 };

// An inflater of the given engine; nullptr when out of memory.
zlib_raw_inflater *zlib_raw_inflater_new(int engine);
void zlib_raw_inflater_free(zlib_raw_inflater *r);
// Starts over, dict (at most 32 KiB) standing for the output before. 0 or -1.
int zlib_raw_inflater_reset(zlib_raw_inflater *r, const unsigned char *dict, size_t dict_len);
// Inflates from *in (*in_len bytes, below 4 GiB) into *out (*out_len room),
// advancing both. ZRAW_MORE: input used up or output full; ZRAW_END: the
// final block ended, *in just past the deflate data; ZRAW_ERROR: damaged, or
// a distance back before the start and the dictionary.
int zlib_raw_inflate(zlib_raw_inflater *r, const unsigned char **in, size_t *in_len,
                     unsigned char **out, size_t *out_len);
// After ZRAW_MORE with all input used: the inflater stands at a block
// boundary with nothing held.
bool zlib_raw_inflater_at_boundary(const zlib_raw_inflater *r);
