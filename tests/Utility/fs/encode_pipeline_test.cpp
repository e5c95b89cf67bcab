// Large files on several threads: each part's object is still one zlib
// stream that plain zlib inflates, reading ahead returns what a plain read
// returns (also for damaged objects), and the threads end with the handle.
#include "vault_fixture.h"

#include "byte_filter.h"
#include "cipher.h"
#include "decode_ahead.h"
#include "encode_pipeline.h"
#include "object_reader.h"
#include "zlib_stream.h"

#include <zlib.h>

#include <fstream>
#include <iterator>

namespace {

class EncodePipelineTest : public VaultTest {
protected:
    int engine_before = zlib_stream_get_engine();

    void TearDown() override
    {
        zlib_stream_set_engine(engine_before);
        VaultTest::TearDown();
    }

    // The plain bytes of an object file: its zlib stream and the zero padding.
    std::vector<unsigned char> decrypt(const std::string &object)
    {
        std::string path = (vault() / object).string();
        std::ifstream in(path, std::ios::binary);
        std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        fs_cipher c;
        EXPECT_EQ(fs_cipher_setup(path.c_str(), &c, nullptr, FS_DECRYPT), 0);
        EXPECT_EQ(fs_cipher_run(&c, bytes.data(), bytes.data(), bytes.size()), 0);
        return bytes;
    }
};

// Text-like bytes that compress, with runs of random ones that do not.
std::vector<unsigned char> mixed(size_t n, unsigned seed)
{
    std::vector<unsigned char> v(n);
    std::mt19937 gen(seed);
    for (size_t i = 0; i < n; ++i)
        v[i] = (i >> 16) % 3 == 0 ? static_cast<unsigned char>(gen()) : static_cast<unsigned char>("the vault "[gen() % 10]);
    return v;
}

TEST_F(EncodePipelineTest, PlainZlibInflatesTheObject)
{
    struct { size_t size; size_t chunk; } cases[] = {
        {FS_PIPELINE_MIN_SIZE, 65537},
        {5242867, 3u << 20},    // "blob 5242867", its NUL and the data end on a 1 MiB block
        {(9u << 20) + 7, 1000}, // writes smaller than a block
    };
    const size_t threads = threads_running();
    std::vector<int> engines{ZLIB_ENGINE_ZLIB};
    if (zlib_stream_set_engine(ZLIB_ENGINE_ISAL) == 0)
        engines.push_back(ZLIB_ENGINE_ISAL);
    for (int engine : engines) {
        ASSERT_EQ(zlib_stream_set_engine(engine), 0);
        for (auto &c : cases) {
            SCOPED_TRACE(testing::Message() << "engine " << engine << " size " << c.size);
            auto data = mixed(c.size, unsigned(c.size));
            int h = fs_open("f", FS_OPEN_WRITE, data.size());
            ASSERT_GE(h, 0);
            EXPECT_GT(threads_running(), threads);  // compressed on threads of the handle
            for (size_t off = 0; off < data.size();) {
                size_t n = std::min(c.chunk, data.size() - off);
                ASSERT_EQ(fs_write(h, data.data() + off, int(n)), int(n));
                off += n;
            }
            ASSERT_EQ(fs_close(h), 0);
            EXPECT_EQ(threads_left(threads), threads);
            EXPECT_TRUE(get("f") == data);

            auto objs = objects();
            ASSERT_EQ(objs.size(), 1u);
            auto plain = decrypt(objs[0]);
            std::string header = "blob " + std::to_string(c.size);
            std::vector<unsigned char> expected(header.begin(), header.end());
            expected.push_back(0);
            expected.insert(expected.end(), data.begin(), data.end());
            std::vector<unsigned char> out(expected.size() + 1);
            z_stream z{};
            ASSERT_EQ(inflateInit(&z), Z_OK);
            z.next_in = plain.data();
            z.avail_in = uInt(plain.size());
            z.next_out = out.data();
            z.avail_out = uInt(out.size());
            EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
            EXPECT_LT(z.avail_in, 16u);  // only the padding is left
            for (uInt i = 0; i < z.avail_in; ++i)
                EXPECT_EQ(z.next_in[i], 0);
            out.resize(z.total_out);
            inflateEnd(&z);
            EXPECT_TRUE(out == expected);
            ASSERT_EQ(fs_unlink("f"), 0);
        }
    }
}

// Detaching with a large file still open finishes it: its threads stop and
// what was written is kept.
TEST_F(EncodePipelineTest, DetachFinishesAnOpenFile)
{
    auto data = mixed(6u << 20, 3);
    const size_t threads = threads_running();
    int h = fs_open("open", FS_OPEN_WRITE, data.size());
    ASSERT_GE(h, 0);
    ASSERT_EQ(fs_write(h, data.data(), int(data.size())), int(data.size()));
    ASSERT_EQ(fs_umount(), 0);
    EXPECT_EQ(threads_left(threads), threads);
    ASSERT_EQ(fs_mount(drive.c_str()), 0);
    ASSERT_EQ(fs_login("secret"), 1);
    EXPECT_TRUE(get("open") == data);
}

// What each fs_read of chunk bytes returns on a damaged object is what a
// reader without the read-ahead returns for the same requests.
TEST_F(EncodePipelineTest, ReadAheadFailsWhereAPlainReadFails)
{
    auto data = mixed(6u << 20, 9);
    struct { const char *damage; size_t chunk; } cases[] = {
        {"last block cut", 1u << 20}, {"last block cut", 65537},
        {"cut in the middle", 3u << 20}, {"cut in the middle", 1u << 20},
        {"block overwritten", 65537}, {"block overwritten", 1u << 20},
    };
    const size_t threads = threads_running();
    for (auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.damage << ", chunk " << c.chunk);
        ASSERT_TRUE(put("f", data));
        auto objs = objects();
        ASSERT_EQ(objs.size(), 1u);
        auto path = vault() / objs[0];
        const auto size = std::filesystem::file_size(path);
        if (std::string(c.damage) == "last block cut") {
            std::filesystem::resize_file(path, size - 16);
        } else if (std::string(c.damage) == "cut in the middle") {
            std::filesystem::resize_file(path, size / 2 & ~uintmax_t(15));
        } else {
            std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
            f.seekp(std::streamoff(size / 3 & ~uintmax_t(15)));
            f.write("0123456789abcdef", 16);
        }
        std::string hex = objs[0].substr(0, 2) + objs[0].substr(3);
        unsigned char id[20];
        for (int i = 0; i < 20; ++i)
            id[i] = static_cast<unsigned char>(std::stoi(hex.substr(size_t(i) * 2, 2), nullptr, 16));
        int type = 0;
        object_reader *plain = object_reader_open(id, &type, nullptr, byte_filter_for_path("f"));
        ASSERT_NE(plain, nullptr);
        threads_left(threads);  // the writing handle's threads are gone
        int h = fs_open("f", FS_OPEN_READ);
        ASSERT_GE(h, 0);
        EXPECT_GT(threads_running(), threads);  // read ahead on a thread of the handle
        std::vector<unsigned char> a(c.chunk), b(c.chunk);
        bool failed = false;
        for (int call = 0; call < 200; ++call) {
            long expected = long(object_reader_read(plain, a.data(), c.chunk));
            long got = fs_read(h, b.data(), int(c.chunk));
            ASSERT_EQ(got, expected) << "call " << call;
            if (got > 0) {
                ASSERT_TRUE(std::equal(a.begin(), a.begin() + got, b.begin())) << "call " << call;
            }
            failed = failed || got < 0;
            if (got == 0)
                break;
        }
        EXPECT_TRUE(failed || std::string(c.damage) == "block overwritten");
        object_reader_close(plain);
        EXPECT_EQ(fs_close(h), 0);
        EXPECT_EQ(threads_left(threads), threads);
        ASSERT_EQ(fs_unlink("f"), 0);
    }
}

// A large file's segments inflate apart on the read-ahead's workers; a
// stream whose segments refer back into the ones before (as an encoder with
// a shared history writes, earlier builds among them) reads the same, in
// order. Both engines.
TEST_F(EncodePipelineTest, SegmentsInflateApartOrInOrder)
{
    std::vector<unsigned char> data((6u << 20) + 333);
    std::mt19937 gen(4);
    for (auto &b : data)
        b = static_cast<unsigned char>("the vault "[gen() % 10]);
    auto object_id = [](const std::string &object, unsigned char *id) {
        std::string hex = object.substr(0, 2) + object.substr(3);
        for (int i = 0; i < 20; ++i)
            id[i] = static_cast<unsigned char>(std::stoi(hex.substr(size_t(i) * 2, 2), nullptr, 16));
    };
    // Reads the object through a read-ahead: its bytes and how many of its
    // segments were inflated apart.
    auto read_ahead = [&](const std::string &object, uint64_t *apart) {
        unsigned char id[20];
        object_id(object, id);
        int type = 0;
        object_reader *r = object_reader_open(id, &type, nullptr, byte_filter_for_path("f"));
        EXPECT_NE(r, nullptr);
        std::vector<unsigned char> out;
        if (!r)
            return out;
        auto ahead = decode_ahead::create();
        EXPECT_TRUE(ahead);
        ahead->start(r, FS_PART_SIZE);
        std::vector<unsigned char> buf(777777);
        long n;
        while ((n = ahead->read(buf.data(), buf.size())) > 0)
            out.insert(out.end(), buf.begin(), buf.begin() + n);
        EXPECT_EQ(n, 0);
        *apart = ahead->segments_apart();
        ahead->stop();
        object_reader_close(r);
        return out;
    };
    std::vector<int> engines{ZLIB_ENGINE_ZLIB};
    if (zlib_stream_set_engine(ZLIB_ENGINE_ISAL) == 0)
        engines.push_back(ZLIB_ENGINE_ISAL);
    for (int engine : engines) {
        SCOPED_TRACE(testing::Message() << "engine " << engine);
        ASSERT_EQ(zlib_stream_set_engine(engine), 0);
        ASSERT_TRUE(put("f", data));
        auto objs = objects();
        ASSERT_EQ(objs.size(), 1u);
        uint64_t apart = 0;
        EXPECT_EQ(read_ahead(objs[0], &apart), data);
        EXPECT_GE(apart, 6u);

        // The same stream again, deflated as one with a sync flush every
        // MiB: each segment may refer back into the one before.
        auto plain = decrypt(objs[0]);
        z_stream in{};
        ASSERT_EQ(inflateInit(&in), Z_OK);
        std::vector<unsigned char> text(data.size() + 64);
        in.next_in = plain.data();
        in.avail_in = uInt(plain.size());
        in.next_out = text.data();
        in.avail_out = uInt(text.size());
        ASSERT_EQ(inflate(&in, Z_FINISH), Z_STREAM_END);
        text.resize(in.total_out);
        inflateEnd(&in);
        z_stream out{};
        ASSERT_EQ(deflateInit(&out, 1), Z_OK);
        std::vector<unsigned char> stream(deflateBound(&out, uLong(text.size())) + 4096);
        out.next_out = stream.data();
        out.avail_out = uInt(stream.size());
        for (size_t off = 0; off < text.size(); off += 1u << 20) {
            size_t n = std::min<size_t>(1u << 20, text.size() - off);
            out.next_in = text.data() + off;
            out.avail_in = uInt(n);
            bool last = off + n == text.size();
            ASSERT_EQ(deflate(&out, last ? Z_FINISH : Z_SYNC_FLUSH), last ? Z_STREAM_END : Z_OK);
        }
        stream.resize((out.total_out + 15) & ~uLong(15));
        deflateEnd(&out);
        const std::string path = (vault() / objs[0]).string();
        fs_cipher c;
        ASSERT_EQ(fs_cipher_setup(path.c_str(), &c, nullptr, FS_ENCRYPT), 0);
        ASSERT_EQ(fs_cipher_run(&c, stream.data(), stream.data(), stream.size()), 0);
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char *>(stream.data()), std::streamsize(stream.size()));
        EXPECT_EQ(read_ahead(objs[0], &apart), data);
        EXPECT_LE(apart, 1u);  // the first alone has nothing before it
        EXPECT_EQ(get("f"), data);
        ASSERT_EQ(fs_unlink("f"), 0);
    }
}

} // namespace
