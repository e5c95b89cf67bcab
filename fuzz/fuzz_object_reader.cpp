// Object reader: the input (after one mode byte) is either the compressed
// stream itself or a header and data that are compressed here and then cut
// or damaged; the object file is encrypted as the store writes it. Reads in
// pieces of varying size must never run past what they were given, and a
// stream compressed here must read back whole with either engine.
#include "fuzz_support.h"

#include "cipher.h"
#include "object.h"
#include "object_reader.h"
#include "zlib_stream.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz_vault();
    if (size < 3)
        return 0;
    uint8_t mode = data[0];
    size_t piece = 1 + data[1] * 97;
    const uint8_t *body = data + 2;
    size_t len = size - 2;
    // Both engines write and read, in every pairing (ISA-L builds have both).
    zlib_stream_set_engine(data[1] & 2 ? ZLIB_ENGINE_ZLIB : ZLIB_ENGINE_ISAL);
    std::string stream;
    if (mode & 1) {
        stream.assign(reinterpret_cast<const char *>(body), len);
    } else {
        std::vector<unsigned char> out(len + len / 8 + 256);
        zlib_stream zs;
        zlib_stream_deflate_begin(&zs, 1);
        zs.next_in = body;
        zs.avail_in = len;
        zs.next_out = out.data();
        zs.avail_out = out.size();
        zlib_stream_deflate(&zs, Z_FINISH);
        zlib_stream_deflate_end(&zs);
        stream.assign(reinterpret_cast<char *>(out.data()), zs.total_out);
        size_t cut = (mode >> 1) & 31;
        stream.resize(stream.size() > cut ? stream.size() - cut : 0);
        if ((mode & 0x40) && !stream.empty())
            stream[data[1] % stream.size()] ^= 0x10;
    }
    stream.resize((stream.size() + 15) & ~size_t(15), '\0');

    unsigned char id[20] = {0x5a};
    strbuf path;
    object_file_path(&path, id);
    fs_cipher c;
    if (fs_cipher_setup(path.buf, &c, nullptr, FS_ENCRYPT) != 0)
        abort();
    auto *b = reinterpret_cast<unsigned char *>(stream.data());
    fs_cipher_run(&c, b, b, stream.size());
    int fd = object_file_create(path.buf);
    if (fd < 0)
        abort();
    if (!stream.empty() && write(fd, stream.data(), stream.size()) != static_cast<ssize_t>(stream.size()))
        abort();
    close(fd);

    zlib_stream_set_engine(data[1] & 1 ? ZLIB_ENGINE_ZLIB : ZLIB_ENGINE_ISAL);
    int type = 0;
    uint64_t declared = 0;
    object_reader *r = object_reader_open(id, &type, &declared, (mode & 0x80) ? byte_filter_for_path("x") : nullptr);
    if (!r)
        return 0;
    if (type != 1 && type != 2)
        abort();
    std::vector<unsigned char> buf(piece);
    std::string got;
    ssize_t n = 0;
    for (int guard = 0; guard < 1 << 20; guard++) {
        n = object_reader_read(r, buf.data(), piece);
        if (n < 0 || n == 0)
            break;
        if (static_cast<size_t>(n) > piece)
            abort();
        got.append(reinterpret_cast<char *>(buf.data()), static_cast<size_t>(n));
    }
    object_reader_close(r);
    bool whole = !(mode & 1) && ((mode >> 1) & 31) == 0 && !(mode & 0x40);
    if (whole) {
        const void *nul = memchr(body, '\0', len);
        size_t start = nul ? static_cast<size_t>(static_cast<const uint8_t *>(nul) - body) + 1 : len;
        if (n < 0 || got != std::string(reinterpret_cast<const char *>(body) + start, len - start))
            abort();
    }
    return 0;
}
