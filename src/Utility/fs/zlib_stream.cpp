/*
 * Compresses and inflates zlib streams through zlib or ISA-L, with 64-bit counts kept around
 * engines that count in 32 bits. A zlib_stream takes its engine from default_engine when it
 * begins, and later calls go by the engine stored in the record. There, run cuts the caller's
 * buffers into windows, hands them to the engine's step function and carries the progress back
 * into the record. Segment deflaters and raw inflaters are separate objects for headerless deflate
 * data; they take their engine from the caller and bypass run. A begin or new comes first, the
 * matching end or free last.
 */
#include "zlib_stream.h"

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>
#include <algorithm>

#ifdef QUORVAULT_WITH_ISAL
#include <isa-l/igzip_lib.h>
#endif

namespace {

// Largest window given to an engine in one step, 4294967295 bytes where uInt has 32 bits.
constexpr uint64_t CHUNK_MAX = UINT_MAX;

#ifdef QUORVAULT_WITH_ISAL
// Read once by each begin; a later change leaves running streams on the engine they started with.
std::atomic<int> default_engine{ZLIB_ENGINE_ISAL};
#else
std::atomic<int> default_engine{ZLIB_ENGINE_ZLIB};
#endif

// One engine step on 32-bit counts: (next_in, avail_in, next_out, avail_out)
// in, consumed and produced out, zlib status returned.
template <typename Step>
int run(zlib_stream *s, int flush, Step step)
{
    int status;
    uInt out;
    // Goes round again only when the step filled its output window and the caller has more room.
    // With 5 GiB of room the first window takes 4294967295 bytes and a second round may use the
    // other 1073741825. With 100 bytes of room one step is enough, filled or not.
    do {
        uInt in = static_cast<uInt>(s->avail_in > CHUNK_MAX ? CHUNK_MAX : s->avail_in);
        out = static_cast<uInt>(s->avail_out > CHUNK_MAX ? CHUNK_MAX : s->avail_out);
        uInt in_left = in, out_left = out;
        // The caller's flush goes in only with the last window of input. Passing Z_FINISH along
        // with the first 4 GiB of a longer input would end the stream in the middle of it.
        status = step(s, in_left, out_left, s->avail_in <= CHUNK_MAX ? flush : Z_NO_FLUSH);
        // The step lowers in_left and out_left to what it did not use, so the differences are the
        // bytes moved.
        uint64_t consumed = in - in_left;
        uint64_t produced = out - out_left;
        s->next_in += consumed;
        s->avail_in -= consumed;
        s->total_in += consumed;
        s->next_out += produced;
        s->avail_out -= produced;
        s->total_out += produced;
        // From here out is the room left in the window, which the loop condition tests.
        out = out_left;
        if (status == Z_MEM_ERROR)
            break;
    } while (s->avail_out && !out && (status == Z_OK || status == Z_BUF_ERROR));
    return status;
}

// One call of zlib's deflate or inflate over the stream's current buffers.
template <int (*Call)(z_streamp, int)>
int zlib_step(zlib_stream *s, uInt &in, uInt &out, int flush)
{
    // zlib's own pointers and counts are set again from the record at every step, so callers may
    // change buffers between calls. The cast only drops const, as zlib does not write to its
    // input.
    s->z.next_in = const_cast<Bytef *>(s->next_in);
    s->z.avail_in = in;
    s->z.next_out = s->next_out;
    s->z.avail_out = out;
    int status = Call(&s->z, flush);
    in = s->z.avail_in;
    out = s->z.avail_out;
    return status;
}

#ifdef QUORVAULT_WITH_ISAL

// Streams of at most this many bytes are gathered whole and compressed at
// once with the engine's fixed code, or stored when that does not make them
// smaller: building a code of their own (the fastest level's way) costs more
// than compressing a few KiB.
constexpr size_t SMALL_STREAM = 16384;

// A stream starts gathering or streaming. Gathering ends either in finished, with the result
// handed out of done, or in streaming, where the bytes in small go to the engine before the
// caller's. The segment deflater uses just zs and level_buf.
struct isal_deflater {
    isal_zstream zs;
    // zs.level_buf points into this object, so it must stay at its address while the stream runs.
    uint8_t level_buf[ISAL_DEF_LVL1_DEFAULT];
    bool gathering = false;             // a small stream's bytes are kept in small
    std::vector<unsigned char> small;
    size_t small_pos = 0;               // streaming: bytes of small already compressed
    std::vector<unsigned char> done;    // the small stream compressed, handed out from done_pos
    size_t done_pos = 0;
    bool finished = false;
};


// The whole zlib stream of bytes: compressed with the fixed code, or in
// stored blocks when that is no smaller.
void compress_small(isal_deflater *d)
{
    const std::vector<unsigned char> &in = d->small;
    // Two header bytes, five per stored block, the data and four checksum bytes. 16384 bytes of
    // input give 2 + 5 + 16384 + 4 = 16395, an empty input 11.
    const size_t stored = 2 + (in.size() / 65535 + 1) * 5 + in.size() + 4;
    d->done.resize(stored + 64);
    isal_zstream zs;
    isal_deflate_stateless_init(&zs);
    zs.level = 0;
    zs.gzip_flag = IGZIP_ZLIB;
    zs.end_of_stream = 1;
    zs.flush = NO_FLUSH;
    zs.next_in = const_cast<uint8_t *>(in.data());
    zs.avail_in = uint32_t(in.size());
    zs.next_out = d->done.data();
    zs.avail_out = uint32_t(stored);  // no room for more than the stored form
    if (isal_deflate_stateless(&zs) == COMP_OK) {
        d->done.resize(zs.total_out);
        return;
    }
    // The engine did not fit its result in that room. The stored form is written from the start of
    // done, over whatever the attempt left there, and begins with the two zlib header bytes.
    unsigned char *p = d->done.data();
    *p++ = 0x78;
    *p++ = 0x01;
    size_t off = 0;
    // Runs once even for empty input, because the stream needs a final block, here of length 0.
    do {
        size_t n = std::min<size_t>(65535, in.size() - off);
        *p++ = off + n == in.size() ? 1 : 0;
        // Length, then its complement, low byte first: n = 16384 (0x4000) is written as 00 40 FF
        // BF.
        p[0] = uint8_t(n);
        p[1] = uint8_t(n >> 8);
        p[2] = uint8_t(~n);
        p[3] = uint8_t(~n >> 8);
        p += 4;
        memcpy(p, in.data() + off, n);
        p += n;
        off += n;
    } while (off < in.size());
    // The checksum covers the uncompressed bytes, starts from 1 and is written high byte first,
    // unlike the block lengths.
    uint32_t adler = isal_adler32(1, in.data(), in.size());
    for (int i = 3; i >= 0; --i)
        *p++ = uint8_t(adler >> (8 * i));
    // The cut matters: the step function takes done.size() as the end of the stream.
    d->done.resize(size_t(p - d->done.data()));
}

int isal_deflate_step(zlib_stream *s, uInt &in, uInt &out, int flush)
{
    auto *d = static_cast<isal_deflater *>(s->isal);
    if (d->gathering) {
        // While the total stays within the limit the bytes are copied and taken as consumed, with
        // nothing put out before Z_FINISH. With 16000 gathered, 1000 more make 17000, over 16384,
        // and gathering ends.
        if (d->small.size() + in <= SMALL_STREAM) {
            d->small.insert(d->small.end(), s->next_in, s->next_in + in);
            in = 0;
            if (flush != Z_FINISH)
                return Z_OK;
            d->gathering = false;
            compress_small(d);
            d->finished = true;
        } else {
            d->gathering = false;  // larger than it said: streamed after all
        }
    }
    // The result may need several calls. 50 bytes handed out with 20 bytes of room per call return
    // Z_OK, Z_OK and then Z_STREAM_END with the last 10.
    if (d->finished) {
        size_t n = std::min<size_t>(out, d->done.size() - d->done_pos);
        memcpy(s->next_out, d->done.data() + d->done_pos, n);
        d->done_pos += n;
        out -= uInt(n);
        return d->done_pos == d->done.size() ? Z_STREAM_END : Z_OK;
    }
    if (d->small_pos < d->small.size()) {
        // The gathered bytes go first; the caller's wait until they are in.
        d->zs.next_in = d->small.data() + d->small_pos;
        d->zs.avail_in = uint32_t(d->small.size() - d->small_pos);
        d->zs.next_out = s->next_out;
        d->zs.avail_out = out;
        d->zs.flush = NO_FLUSH;
        // Stays 0 even under Z_FINISH, since the caller's own bytes still have to follow. They are
        // left unconsumed, so the caller has to call again.
        d->zs.end_of_stream = 0;
        if (isal_deflate(&d->zs) != COMP_OK)
            return Z_STREAM_ERROR;
        d->small_pos = d->small.size() - d->zs.avail_in;
        // Taking in the last gathered byte counts as progress even without output; the engine may
        // hold it back.
        bool progress = d->zs.avail_out != out || d->zs.avail_in == 0;
        out = d->zs.avail_out;
        return progress ? Z_OK : Z_BUF_ERROR;
    }
    d->zs.next_in = const_cast<uint8_t *>(s->next_in);
    d->zs.avail_in = in;
    d->zs.next_out = s->next_out;
    d->zs.avail_out = out;
    d->zs.flush = NO_FLUSH;
    d->zs.end_of_stream = flush == Z_FINISH ? 1 : 0;
    int rc = isal_deflate(&d->zs);
    bool progress = d->zs.avail_in != in || d->zs.avail_out != out;
    in = d->zs.avail_in;
    out = d->zs.avail_out;
    if (rc != COMP_OK)
        return Z_STREAM_ERROR;
    // Input used up is not yet the end: the engine can still owe output and the checksum until it
    // reaches ZSTATE_END.
    if (d->zs.end_of_stream && d->zs.internal_state.state == ZSTATE_END)
        return Z_STREAM_END;
    return progress ? Z_OK : Z_BUF_ERROR;
}

int isal_inflate_step(zlib_stream *s, uInt &in, uInt &out, int)
{
    auto *st = static_cast<inflate_state *>(s->isal);
    // Once the final block is done, further calls consume nothing and repeat the end status.
    if (st->block_state == ISAL_BLOCK_FINISH)
        return Z_STREAM_END;
    st->next_in = const_cast<uint8_t *>(s->next_in);
    st->avail_in = in;
    st->next_out = s->next_out;
    st->avail_out = out;
    int rc = isal_inflate(st);
    bool progress = st->avail_in != in || st->avail_out != out;
    in = st->avail_in;
    out = st->avail_out;
    if (rc == ISAL_NEED_DICT)
        return Z_NEED_DICT;
    if (rc < 0)
        return Z_DATA_ERROR;
    if (st->block_state == ISAL_BLOCK_FINISH)
        return Z_STREAM_END;
    // Nothing read and nothing written is reported as Z_BUF_ERROR, in zlib's manner.
    return progress ? Z_OK : Z_BUF_ERROR;
}

#endif

} // namespace

// On -1 the engine in force stays as it was.
int zlib_stream_set_engine(int engine)
{
#ifndef QUORVAULT_WITH_ISAL
    if (engine == ZLIB_ENGINE_ISAL)
        return -1;
#endif
    if (engine != ZLIB_ENGINE_ZLIB && engine != ZLIB_ENGINE_ISAL)
        return -1;
    default_engine = engine;
    return 0;
}

int zlib_stream_get_engine() { return default_engine; }

// UINT64_MAX is above SMALL_STREAM, so a stream of unknown size is streamed from its first byte.
int zlib_stream_deflate_begin(zlib_stream *s, int level) { return zlib_stream_deflate_begin_sized(s, level, UINT64_MAX); }

int zlib_stream_deflate_begin_sized(zlib_stream *s, int level, uint64_t expected)
{
    (void)expected;  // zlib's own start costs little: only ISA-L's streams use it
    // Zeroing leaves isal null, so when the allocation below fails, deflate answers Z_STREAM_ERROR
    // and the end has nothing to delete.
    memset(s, 0, sizeof *s);
    s->engine = default_engine;
#ifdef QUORVAULT_WITH_ISAL
    if (s->engine == ZLIB_ENGINE_ISAL) {
        auto *d = new (std::nothrow) isal_deflater;
        if (!d)
            return Z_MEM_ERROR;
        isal_deflate_init(&d->zs);
        d->zs.level = level > 0 ? 1 : 0;  // ISA-L's fastest level stands for level 1
        d->zs.level_buf = d->level_buf;
        d->zs.level_buf_size = sizeof d->level_buf;
        d->zs.gzip_flag = IGZIP_ZLIB;
        // The size is a hint: a stream that outgrows it leaves gathering in the step function.
        // Level 0 never gathers, because compress_small would compress its bytes.
        d->gathering = level > 0 && expected <= SMALL_STREAM;
        s->isal = d;
        return Z_OK;
    }
#endif
    return deflateInit(&s->z, level);
}

int zlib_stream_deflate(zlib_stream *s, int flush)
{
#ifdef QUORVAULT_WITH_ISAL
    if (s->engine == ZLIB_ENGINE_ISAL)
        return s->isal ? run(s, flush, isal_deflate_step) : Z_STREAM_ERROR;
#endif
    return run(s, flush, zlib_step<deflate>);
}

int zlib_stream_deflate_end(zlib_stream *s)
{
#ifdef QUORVAULT_WITH_ISAL
    if (s->engine == ZLIB_ENGINE_ISAL) {
        delete static_cast<isal_deflater *>(s->isal);
        s->isal = nullptr;
        return Z_OK;
    }
#endif
    return deflateEnd(&s->z);
}

int zlib_stream_inflate_begin(zlib_stream *s)
{
    memset(s, 0, sizeof *s);
    s->engine = default_engine;
#ifdef QUORVAULT_WITH_ISAL
    if (s->engine == ZLIB_ENGINE_ISAL) {
        // Taken with malloc, so zlib_stream_inflate_end must release it with free, not delete.
        auto *st = static_cast<inflate_state *>(malloc(sizeof(inflate_state)));
        if (!st)
            return Z_MEM_ERROR;
        isal_inflate_init(st);
        // The engine reads the zlib header and checks the Adler-32 at the end itself.
        st->crc_flag = ISAL_ZLIB;
        s->isal = st;
        return Z_OK;
    }
#endif
    return inflateInit(&s->z);
}

int zlib_stream_inflate(zlib_stream *s, int flush)
{
#ifdef QUORVAULT_WITH_ISAL
    if (s->engine == ZLIB_ENGINE_ISAL)
        return s->isal ? run(s, flush, isal_inflate_step) : Z_STREAM_ERROR;
#endif
    return run(s, flush, zlib_step<inflate>);
}

int zlib_stream_inflate_end(zlib_stream *s)
{
#ifdef QUORVAULT_WITH_ISAL
    if (s->engine == ZLIB_ENGINE_ISAL) {
        free(s->isal);
        s->isal = nullptr;
        return Z_OK;
    }
#endif
    return inflateEnd(&s->z);
}

// z_ready records that deflateInit2 succeeded, which tells the free function whether z needs a
// deflateEnd.
struct zlib_segment_deflater {
    int engine = ZLIB_ENGINE_ZLIB;
    int level = 1;
    z_stream z{};
    bool z_ready = false;
#ifdef QUORVAULT_WITH_ISAL
    isal_deflater *isal = nullptr;
#endif
};

zlib_segment_deflater *zlib_segment_deflater_new(int engine, int level)
{
    auto *d = new (std::nothrow) zlib_segment_deflater;
    if (!d)
        return nullptr;
    d->engine = engine;
    d->level = level;
#ifdef QUORVAULT_WITH_ISAL
    if (engine == ZLIB_ENGINE_ISAL) {
        d->isal = new (std::nothrow) isal_deflater;
        if (!d->isal) {
            delete d;
            return nullptr;
        }
        return d;
    }
#endif
    // Negative window bits ask for raw deflate without header or checksum; 15 is a window of 2^15
    // = 32768 bytes, the reach of a segment's dictionary.
    if (deflateInit2(&d->z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        delete d;
        return nullptr;
    }
    d->z_ready = true;
    return d;
}

void zlib_segment_deflater_free(zlib_segment_deflater *d)
{
    if (!d)
        return;
#ifdef QUORVAULT_WITH_ISAL
    delete d->isal;
#endif
    if (d->z_ready)
        deflateEnd(&d->z);
    delete d;
}

// 1 MiB gets 1048576 + 16384 + 1024 = 1065984 bytes of room, an empty segment 1024.
size_t zlib_segment_bound(size_t len)
{
    // Stored blocks cost 5 bytes per 64 KiB; a flush and the final block a
    // few more. Half again of that covers a Huffman coder on random bytes.
    return len + len / 64 + 1024;
}

// No history passes from one call to the next: the engine is started over each time, so one
// deflater can do many segments, and after -1 the same input can be given again with more room. A
// dictionary over 32 KiB is refused here, not shortened.
long zlib_segment_deflate(zlib_segment_deflater *d, const unsigned char *dict, size_t dict_len,
                          const unsigned char *in, size_t len, bool final, unsigned char *out,
                          size_t room)
{
    if (len > CHUNK_MAX || room > CHUNK_MAX || dict_len > 32768)
        return -2;
#ifdef QUORVAULT_WITH_ISAL
    if (d->engine == ZLIB_ENGINE_ISAL) {
        isal_zstream &zs = d->isal->zs;
        isal_deflate_init(&zs);
        zs.level = d->level > 0 ? 1 : 0;
        zs.level_buf = d->isal->level_buf;
        zs.level_buf_size = sizeof d->isal->level_buf;
        zs.gzip_flag = IGZIP_DEFLATE;
        // The dictionary has to go in after the restart and before the first input byte.
        if (dict_len && isal_deflate_set_dict(&zs, const_cast<uint8_t *>(dict), uint32_t(dict_len)) != COMP_OK)
            return -2;
        zs.next_in = const_cast<uint8_t *>(in);
        zs.avail_in = uint32_t(len);
        zs.next_out = out;
        zs.avail_out = uint32_t(room);
        zs.flush = SYNC_FLUSH;
        zs.end_of_stream = final ? 1 : 0;
        if (isal_deflate(&zs) != COMP_OK)
            return -2;
        // Besides used-up input, the final segment must have reached its end state. For the
        // others, spare room or a state waiting for a new block header shows that the flush is
        // complete.
        bool done = zs.avail_in == 0
                    && (final ? zs.internal_state.state == ZSTATE_END
                              : zs.avail_out > 0 || zs.internal_state.state == ZSTATE_NEW_HDR);
        return done ? long(room - zs.avail_out) : -1;
    }
#endif
    if (deflateReset(&d->z) != Z_OK)
        return -2;
    if (dict_len && deflateSetDictionary(&d->z, dict, uInt(dict_len)) != Z_OK)
        return -2;
    d->z.next_in = const_cast<Bytef *>(in);
    d->z.avail_in = uInt(len);
    d->z.next_out = out;
    d->z.avail_out = uInt(room);
    int rc = deflate(&d->z, final ? Z_FINISH : Z_SYNC_FLUSH);
    if (rc == Z_STREAM_ERROR)
        return -2;
    // With a sync flush, a completely filled buffer may hide pending bytes, so an exact fit counts
    // as too small.
    bool done = final ? rc == Z_STREAM_END : (rc == Z_OK && d->z.avail_in == 0 && d->z.avail_out > 0);
    return done ? long(room - d->z.avail_out) : -1;
}

uint32_t zlib_stream_adler32_combine(uint32_t first, uint32_t second, uint64_t len)
{
    // Only the length of the second stretch matters; the first one's is not needed.
    return uint32_t(adler32_combine64(first, second, z_off64_t(len)));
}

uint32_t zlib_stream_adler32(uint32_t adler, const unsigned char *bytes, size_t len)
{
#ifdef QUORVAULT_WITH_ISAL
    return isal_adler32(adler, bytes, len);
#else
    // zlib's adler32 takes a uInt length, so longer input goes in pieces, each continuing the sum
    // of the one before. No bytes leave the sum unchanged.
    while (len) {
        uInt step = len > CHUNK_MAX ? uInt(CHUNK_MAX) : uInt(len);
        adler = uint32_t(adler32(adler, bytes, step));
        bytes += step;
        len -= step;
    }
    return adler;
#endif
}

struct zlib_raw_inflater {
    int engine = ZLIB_ENGINE_ZLIB;
    z_stream z{};
    bool z_ready = false;
    bool at_boundary = false;
#ifdef QUORVAULT_WITH_ISAL
    inflate_state *isal = nullptr;
#endif
};

zlib_raw_inflater *zlib_raw_inflater_new(int engine)
{
    auto *r = new (std::nothrow) zlib_raw_inflater;
    if (!r)
        return nullptr;
    r->engine = engine;
#ifdef QUORVAULT_WITH_ISAL
    // The state is allocated but not initialised here; zlib_raw_inflater_reset must run before the
    // first inflate.
    if (engine == ZLIB_ENGINE_ISAL) {
        r->isal = static_cast<inflate_state *>(malloc(sizeof(inflate_state)));
        if (!r->isal) {
            delete r;
            return nullptr;
        }
        return r;
    }
#endif
    // An engine id that was not handled above is recorded as zlib, so reset and inflate take the
    // branch whose state exists.
    r->engine = ZLIB_ENGINE_ZLIB;
    if (inflateInit2(&r->z, -15) != Z_OK) {
        delete r;
        return nullptr;
    }
    r->z_ready = true;
    return r;
}

void zlib_raw_inflater_free(zlib_raw_inflater *r)
{
    if (!r)
        return;
#ifdef QUORVAULT_WITH_ISAL
    free(r->isal);
#endif
    if (r->z_ready)
        inflateEnd(&r->z);
    delete r;
}

int zlib_raw_inflater_reset(zlib_raw_inflater *r, const unsigned char *dict, size_t dict_len)
{
    r->at_boundary = false;
    // Deflate distances reach back 32768 bytes at most, so just the tail is kept: of 40000 bytes
    // the first 7232 are skipped.
    if (dict_len > 32768) {
        dict += dict_len - 32768;
        dict_len = 32768;
    }
#ifdef QUORVAULT_WITH_ISAL
    if (r->engine == ZLIB_ENGINE_ISAL) {
        isal_inflate_init(r->isal);
        r->isal->crc_flag = ISAL_DEFLATE;
        if (dict_len && isal_inflate_set_dict(r->isal, const_cast<uint8_t *>(dict), uint32_t(dict_len)) != COMP_OK)
            return -1;
        return 0;
    }
#endif
    if (inflateReset(&r->z) != Z_OK)
        return -1;
    if (dict_len && inflateSetDictionary(&r->z, dict, uInt(dict_len)) != Z_OK)
        return -1;
    return 0;
}

int zlib_raw_inflate(zlib_raw_inflater *r, const unsigned char **in, size_t *in_len,
                     unsigned char **out, size_t *out_len)
{
    if (*in_len > CHUNK_MAX || *out_len > CHUNK_MAX)
        return ZRAW_ERROR;
    // Cleared first, so that after an error or the end the flag does not repeat an earlier
    // boundary.
    r->at_boundary = false;
#ifdef QUORVAULT_WITH_ISAL
    if (r->engine == ZLIB_ENGINE_ISAL) {
        inflate_state *st = r->isal;
        st->next_in = const_cast<uint8_t *>(*in);
        st->avail_in = uint32_t(*in_len);
        st->next_out = *out;
        st->avail_out = uint32_t(*out_len);
        int rc = isal_inflate(st);
        *in = st->next_in;
        *in_len = st->avail_in;
        *out = st->next_out;
        *out_len = st->avail_out;
        if (rc < 0)
            return ZRAW_ERROR;
        // With 19 bits still in the buffer, 19 / 8 = 2 bytes are given back; the other 3 bits
        // belong to the byte in which the data ended.
        if (st->block_state == ISAL_BLOCK_FINISH) {
            // Whole bytes read ahead into the bit buffer lie past the end.
            size_t back = size_t(st->read_in_length > 0 ? st->read_in_length / 8 : 0);
            *in -= back;
            *in_len += back;
            return ZRAW_END;
        }
        r->at_boundary = st->avail_in == 0 && st->block_state == ISAL_BLOCK_NEW_HDR
                         && st->read_in_length == 0 && st->tmp_out_valid == st->tmp_out_processed;
        return ZRAW_MORE;
    }
#endif
    // Z_BLOCK stops at each block boundary, where data_type tells whether
    // any bit of the last byte is still unused.
    z_stream &z = r->z;
    z.next_in = const_cast<Bytef *>(*in);
    z.avail_in = uInt(*in_len);
    z.next_out = *out;
    z.avail_out = uInt(*out_len);
    int status = Z_OK;
    bool boundary = false;
    // With no input or no room the loop is skipped, and the result is ZRAW_MORE without a
    // boundary.
    while (z.avail_in && z.avail_out) {
        status = inflate(&z, Z_BLOCK);
        if (status != Z_OK)
            break;
        // zlib sets bit 128 after a block's end and puts the number of unused bits in the low
        // bits: 128 is a clean boundary, 128 + 3 is not.
        boundary = (z.data_type & 128) && (z.data_type & 63) == 0;
    }
    *in = z.next_in;
    *in_len = z.avail_in;
    *out = z.next_out;
    *out_len = z.avail_out;
    if (status == Z_STREAM_END)
        return ZRAW_END;
    // Z_BUF_ERROR only says that no progress was possible, so it counts as needing more, not as
    // damage.
    if (status != Z_OK && status != Z_BUF_ERROR)
        return ZRAW_ERROR;
    r->at_boundary = boundary && z.avail_in == 0;
    return ZRAW_MORE;
}

bool zlib_raw_inflater_at_boundary(const zlib_raw_inflater *r) { return r->at_boundary; }
