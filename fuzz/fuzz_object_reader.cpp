// Object reader: the input (after one mode byte) is either the compressed
// stream itself or a header and data that are compressed here and then cut
// or damaged; the object file is encrypted as the store writes it. Reads in
// pieces of varying size must never run past what they were given.
#include "fuzz_support.h"

#include "cipher.h"
#include "object.h"
#include "object_reader.h"
#include "zlib_stream.h"

#include <cstdint>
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

    int type = 0;
    uint64_t declared = 0;
    object_reader *r = object_reader_open(id, &type, &declared, (mode & 0x80) ? byte_filter_for_path("x") : nullptr);
    if (!r)
        return 0;
    if (type != 1 && type != 2)
        abort();
    std::vector<unsigned char> buf(piece);
    for (int guard = 0; guard < 1 << 20; guard++) {
        ssize_t n = object_reader_read(r, buf.data(), piece);
        if (n < 0 || n == 0)
            break;
        if (static_cast<size_t>(n) > piece)
            abort();
    }
    object_reader_close(r);
    return 0;
}
