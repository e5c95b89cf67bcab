#include "zlib_stream.h"

#include <climits>
#include <cstring>

namespace {

constexpr uint64_t CHUNK_MAX = UINT_MAX;

template <typename Step>
int run(zlib_stream *s, int flush, Step step)
{
    int status;
    do {
        uInt in = static_cast<uInt>(s->avail_in > CHUNK_MAX ? CHUNK_MAX : s->avail_in);
        uInt out = static_cast<uInt>(s->avail_out > CHUNK_MAX ? CHUNK_MAX : s->avail_out);
        s->z.next_in = const_cast<Bytef *>(s->next_in);
        s->z.avail_in = in;
        s->z.next_out = s->next_out;
        s->z.avail_out = out;
        status = step(&s->z, s->avail_in <= CHUNK_MAX ? flush : Z_NO_FLUSH);
        uint64_t consumed = in - s->z.avail_in;
        uint64_t produced = out - s->z.avail_out;
        s->next_in += consumed;
        s->avail_in -= consumed;
        s->total_in += consumed;
        s->next_out += produced;
        s->avail_out -= produced;
        s->total_out += produced;
        if (status == Z_MEM_ERROR)
            break;
    } while (s->avail_out && !s->z.avail_out && (status == Z_OK || status == Z_BUF_ERROR));
    return status;
}

} // namespace

int zlib_stream_deflate_begin(zlib_stream *s, int level)
{
    memset(s, 0, sizeof *s);
    return deflateInit(&s->z, level);
}

int zlib_stream_deflate(zlib_stream *s, int flush) { return run(s, flush, deflate); }

int zlib_stream_deflate_end(zlib_stream *s) { return deflateEnd(&s->z); }

int zlib_stream_inflate_begin(zlib_stream *s)
{
    memset(s, 0, sizeof *s);
    return inflateInit(&s->z);
}

int zlib_stream_inflate(zlib_stream *s, int flush) { return run(s, flush, inflate); }

int zlib_stream_inflate_end(zlib_stream *s) { return inflateEnd(&s->z); }
