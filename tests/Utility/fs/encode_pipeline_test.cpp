// Large files compressed on several threads: each part's object is still one
// zlib stream that plain zlib inflates, and the threads end with the handle.
#include "vault_fixture.h"

#include "cipher.h"
#include "encode_pipeline.h"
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

    static size_t threads_running()
    {
        return size_t(std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                    std::filesystem::directory_iterator()));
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
    std::vector<int> engines{ZLIB_ENGINE_ZLIB};
    if (zlib_stream_set_engine(ZLIB_ENGINE_ISAL) == 0)
        engines.push_back(ZLIB_ENGINE_ISAL);
    for (int engine : engines) {
        ASSERT_EQ(zlib_stream_set_engine(engine), 0);
        for (auto &c : cases) {
            SCOPED_TRACE(testing::Message() << "engine " << engine << " size " << c.size);
            auto data = mixed(c.size, unsigned(c.size));
            const size_t threads = threads_running();
            int h = fs_open("f", FS_OPEN_WRITE, data.size());
            ASSERT_GE(h, 0);
            EXPECT_GT(threads_running(), threads);  // compressed on threads of the handle
            for (size_t off = 0; off < data.size();) {
                size_t n = std::min(c.chunk, data.size() - off);
                ASSERT_EQ(fs_write(h, data.data() + off, int(n)), int(n));
                off += n;
            }
            ASSERT_EQ(fs_close(h), 0);
            EXPECT_EQ(threads_running(), threads);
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
    EXPECT_EQ(threads_running(), threads);
    ASSERT_EQ(fs_mount(drive.c_str()), 0);
    ASSERT_EQ(fs_login("secret"), 1);
    EXPECT_TRUE(get("open") == data);
}

} // namespace
