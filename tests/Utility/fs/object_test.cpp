/*
 * These tests build encrypted object files by hand and read them back through the object reader,
 * so both sides must agree on the format. write_object makes and optionally damages a file, and
 * read_all drains a reader and reports where it failed. Around that pair, the tests check how ids
 * and paths are derived, which headers are refused, and how cut or damaged streams end. The last
 * two swap deflate engines between writer and reader and put a slow filter in the path. The engine
 * choice is shared state, so the test that changes it puts the old one back.
 */
#include "context_fixture.h"

#include "cipher.h"
#include "object.h"
#include "object_reader.h"
#include "zlib_stream.h"

#include <cerrno>
#include <random>
#include <sys/stat.h>

namespace {

class ObjectTest : public ContextTest {
protected:
    // Writes an object file as the store's writer does: the header (with its
    // NUL) and the data deflated at level 1, padded with zeros to 16 and
    // encrypted. cut drops that many bytes from the end; flip damages one.
    void write_object(const unsigned char *id, const std::string &header, const std::string &data,
                      size_t cut = 0, long flip = -1)
    {
        // The NUL must be added as a char; inside a C string literal it would end the text and be
        // lost.
        std::string plain = header + '\0' + data;
        // Random data can grow when deflated, so the buffer leaves an eighth plus 1024 bytes
        // spare. The single Z_FINISH call below can then reach the stream's end: 12 plain bytes
        // get 1037.
        std::string packed(plain.size() + plain.size() / 8 + 1024, '\0');
        zlib_stream zs;
        ASSERT_EQ(zlib_stream_deflate_begin(&zs, 1), Z_OK);
        zs.next_in = reinterpret_cast<const unsigned char *>(plain.data());
        zs.avail_in = plain.size();
        zs.next_out = reinterpret_cast<unsigned char *>(packed.data());
        zs.avail_out = packed.size();
        ASSERT_EQ(zlib_stream_deflate(&zs, Z_FINISH), Z_STREAM_END);
        EXPECT_EQ(zs.total_in, plain.size());
        // Rounds up to the cipher's block size: 33 bytes become 48, while 32 stay 32. The extra
        // bytes come from the zeros the string was filled with.
        packed.resize((zs.total_out + 15) & ~uint64_t(15));
        EXPECT_EQ(zlib_stream_deflate_end(&zs), Z_OK);

        strbuf path;
        // The path is built before encryption because the cipher setup takes it as input, as well
        // as naming the file to create.
        object_file_path(&path, id);
        fs_cipher c;
        ASSERT_EQ(fs_cipher_setup(path.buf, &c, nullptr, FS_ENCRYPT), 0);
        auto *bytes = reinterpret_cast<unsigned char *>(packed.data());
        ASSERT_EQ(fs_cipher_run(&c, bytes, bytes, packed.size()), 0);
        // Damage and cutting come after encryption, so they hit the stored bytes, as a bad disk
        // would. The offset counts from the start of the encrypted file and must lie inside it.
        if (flip >= 0)
            packed[static_cast<size_t>(flip)] ^= 0x40;
        packed.resize(packed.size() - cut);
        // Several tests write the same id repeatedly, so creation has to succeed when the file
        // already exists.
        int fd = object_file_create(path.buf);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, packed.data(), packed.size()), static_cast<ssize_t>(packed.size()));
        close(fd);
    }

    // A fixed seed gives the same bytes on each run, and such bytes hardly compress, so offsets
    // into the packed file stay close to offsets in the data.
    static std::string random_text(size_t n, unsigned seed)
    {
        std::mt19937 gen(seed);
        std::string s(n, '\0');
        for (auto &ch : s)
            ch = static_cast<char>(gen());
        return s;
    }

    // Reads the whole object in pieces of the given size; -1 in *failed_at
    // when a read fails (the bytes read before it stay in the result).
    static std::string read_all(object_reader *r, size_t piece, long *failed_at = nullptr)
    {
        std::string out;
        std::string buf(piece, '\0');
        for (;;) {
            ssize_t n = object_reader_read(r, buf.data(), piece);
            if (n < 0) {
                // The offset is written only on failure, so callers preset -1 and can tell a clean
                // end from a failure at byte 0.
                if (failed_at)
                    *failed_at = static_cast<long>(out.size());
                EXPECT_EQ(object_reader_read(r, buf.data(), piece), -1);  // it stays failed
                break;
            }
            if (n == 0)
                break;
            out.append(buf.data(), static_cast<size_t>(n));
        }
        return out;
    }
};

TEST_F(ObjectTest, TypesAndHashedNames)
{
    EXPECT_STREQ(object_type_to_text(1), "blob");
    EXPECT_STREQ(object_type_to_text(2), "dirc");
    EXPECT_EQ(object_type_to_text(0), nullptr);
    EXPECT_EQ(object_type_to_text(3), nullptr);
    // A length of -1 means the text ends at its NUL; otherwise only that many characters count, so
    // "blobby" with 4 is read as "blob". Case matters.
    EXPECT_EQ(object_type_from_text("dirc", -1), 2);
    EXPECT_EQ(object_type_from_text("blobby", 4), 1);
    EXPECT_EQ(object_type_from_text("Blob", -1), -1);

    char hdr[32];
    int hdrlen = sizeof hdr;
    unsigned char id[20], expect[20], again[20];
    // The result counts the header's NUL: 5 characters for "blob ", 9 digits and 1 NUL make 15.
    EXPECT_EQ(object_hash_name("Docs/A.TXT", 536870912, "blob", id, hdr, &hdrlen), 15);
    EXPECT_EQ(hdrlen, 15);
    EXPECT_STREQ(hdr, "blob 536870912");
    // The id covers header, NUL and the lowercased name, 15 + 10 = 25 bytes. Subtracting 1 from
    // sizeof leaves out the literal's own final NUL.
    const char text[] = "blob 536870912\0docs/a.txt";
    sha1_digest(text, sizeof text - 1, expect);
    EXPECT_EQ(memcmp(id, expect, 20), 0);
    object_hash_name_only("docs/a.txt", 536870912, "blob", again);
    EXPECT_EQ(memcmp(id, again, 20), 0);

    strbuf path;
    object_file_path(&path, id);
    char hex[41] = {};
    hex_encode(hex, id, 20);
    // The first two hex digits name the folder and the other 38 the file. The zeroed 41-byte array
    // supplies the ending NUL.
    EXPECT_EQ(std::string(path.buf), vault + "/" + std::string(hex, 2) + "/" + std::string(hex + 2));
}

TEST_F(ObjectTest, UniquePathBumpsTheLastFourBytes)
{
    unsigned char id[20] = {};
    id[0] = 0xab;
    for (int i = 16; i < 20; i++)
        id[i] = 0xff;
    strbuf path;
    ASSERT_EQ(object_path_unique(&path, id), 0);
    std::string first = path.buf;
    // Occupying the first path forces the next search to move on to another id.
    int fd = object_file_create(path.buf);  // makes the object folder too
    ASSERT_GE(fd, 0);
    close(fd);
    ASSERT_EQ(object_path_unique(&path, id), 0);
    unsigned char wrapped[20] = {};
    wrapped[0] = 0xab;
    EXPECT_EQ(memcmp(id, wrapped, 20), 0);  // ff ff ff ff + 1 wraps to zero
    EXPECT_NE(first, path.buf);

    // A check that fails for another reason than "not there" stops the search.
    chmod((vault + "/ab").c_str(), 0);
    // Root passes permission checks whatever the mode, so the expected EACCES can only be seen by
    // an ordinary user.
    if (geteuid() != 0) {
        EXPECT_EQ(object_path_unique(&path, id), -1);
        EXPECT_EQ(errno, EACCES);
    }
    chmod((vault + "/ab").c_str(), 0755);
}

TEST_F(ObjectTest, RoundTripsWholeObjects)
{
    // The pairs cover an empty object, single-byte reads, a piece larger than the data, and
    // megabytes read in pieces that do and do not divide the size evenly.
    struct { size_t size; size_t piece; } cases[] = {{0, 64}, {5, 1}, {5, 4096}, {6 << 20, 100000}, {3 << 20, 1 << 20}};
    unsigned seed = 1;
    for (auto &c : cases) {
        unsigned char id[20];
        // Odd seeds give random bytes and even ones a run of 'q', so the large cases try both a
        // stream that barely shrinks and one that shrinks to very little.
        std::string data = seed % 2 ? random_text(c.size, seed) : std::string(c.size, 'q');
        sha1_digest(&seed, sizeof seed, id);
        seed++;
        write_object(id, "blob " + std::to_string(c.size), data);
        int type = 0;
        // The preset 99 shows that the reader really stores the size, even when it is 0.
        uint64_t size = 99;
        object_reader *r = object_reader_open(id, &type, &size, byte_filter_for_path("x"));
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(type, OBJ_BLOB);
        EXPECT_EQ(size, c.size);
        long failed = -1;
        EXPECT_EQ(read_all(r, c.piece, &failed), data) << c.size;
        EXPECT_EQ(failed, -1);
        char b;
        // Reading past the end keeps returning 0 and does not turn into an error.
        EXPECT_EQ(object_reader_read(r, &b, 1), 0);
        object_reader_close(r);
    }
}

TEST_F(ObjectTest, RefusesBadHeaders)
{
    // In order: leading zero, trailing letter, no digits, no space, unknown type, and a number
    // above the 64-bit maximum of 18446744073709551615.
    const char *headers[] = {
        "blob 01", "blob 1x", "blob ", "blob", "tree 1", "blob 99999999999999999999",
        "blob 000000000000000000000000000000000000000",  // no NUL within 32 bytes
    };
    unsigned char id[20] = {1};
    for (const char *h : headers) {
        write_object(id, h, "x");
        int type = 0;
        EXPECT_EQ(object_reader_open(id, &type, nullptr, nullptr), nullptr) << h;
    }
    // A lone 0 is a valid size, although "01" is refused for its leading zero.
    write_object(id, "dirc 0", "");
    int type = 0;
    object_reader *r = object_reader_open(id, &type, nullptr, nullptr);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(type, OBJ_DIRC);
    object_reader_close(r);

    // Missing and empty files.
    unsigned char other[20] = {2};
    EXPECT_EQ(object_reader_open(other, &type, nullptr, nullptr), nullptr);
    strbuf path;
    object_file_path(&path, other);
    close(object_file_create(path.buf));
    size_t len = 0;
    EXPECT_EQ(object_file_open_read(other, &len), -1);
    EXPECT_EQ(object_reader_open(other, &type, nullptr, nullptr), nullptr);
}

TEST_F(ObjectTest, CutOrDamagedStreamsFailTheRead)
{
    std::string data = random_text(200000, 7);
    unsigned char id[20] = {3};
    // Cuts of 16 and 32 remove whole cipher blocks, while 7 leaves a length that is no multiple of
    // 16.
    for (size_t cut : {16, 32, 7}) {
        write_object(id, "blob 200000", data, cut);
        int type = 0;
        object_reader *r = object_reader_open(id, &type, nullptr, byte_filter_for_path("x"));
        ASSERT_NE(r, nullptr);
        long failed = -1;
        std::string got = read_all(r, 65536, &failed);
        // A short object must end in an error, never in a plain end of data, and what was
        // delivered before it must be a true prefix.
        EXPECT_GE(failed, 0) << cut;
        EXPECT_EQ(got, data.substr(0, got.size()));
        object_reader_close(r);
    }
    write_object(id, "blob 200000", data, 0, 150000);
    int type = 0;
    object_reader *r = object_reader_open(id, &type, nullptr, byte_filter_for_path("x"));
    ASSERT_NE(r, nullptr);
    long failed = -1;
    read_all(r, 1 << 20, &failed);
    // One read asks for more than the whole object, so it meets the damage itself and fails
    // without handing over the earlier bytes: the offset stays 0.
    EXPECT_EQ(failed, 0);
    object_reader_close(r);
}

TEST_F(ObjectTest, ZeroPaddingIsNeverData)
{
    // 16-byte-aligned streams get no padding, others up to 15 zero bytes;
    // the stream's end stops the reading either way.
    unsigned char id[20] = {4};
    for (size_t n = 0; n < 40; n++) {
        std::string data(n, 'z');
        write_object(id, "blob " + std::to_string(n), data);
        int type = 0;
        object_reader *r = object_reader_open(id, &type, nullptr, nullptr);
        ASSERT_NE(r, nullptr);
        // The piece is larger than any of the objects, so a padding byte taken for data would show
        // up in the result.
        EXPECT_EQ(read_all(r, 1000), data);
        object_reader_close(r);
    }
}

} // namespace

namespace {

// Objects written by one deflate engine read byte for byte with the other;
// damaged and cut streams fail with either. Skipped pairs need ISA-L.
TEST_F(ObjectTest, EnginesReadEachOthersObjects)
{
    const int saved = zlib_stream_get_engine();
    std::string text;
    // The multiplier scatters the line numbers, so the text compresses well without being one
    // plain repeat.
    for (int i = 0; text.size() < (3 << 20); i++)
        text += "line " + std::to_string(i * 7919 % 100003) + " of a text-like file, quite ordinary\n";
    const std::string inputs[] = {"", "abc", random_text(5 << 20, 11), text};
    int pairs = 0;
    for (int writer : {ZLIB_ENGINE_ZLIB, ZLIB_ENGINE_ISAL}) {
        for (int reader : {ZLIB_ENGINE_ZLIB, ZLIB_ENGINE_ISAL}) {
            // This only probes whether both engines exist; the one needed is set again before each
            // write and each open.
            if (zlib_stream_set_engine(writer) < 0 || zlib_stream_set_engine(reader) < 0)
                continue;
            pairs++;
            // Writer and reader numbers are part of the id, so each pair works on its own file.
            unsigned char id[20] = {9, static_cast<unsigned char>(writer), static_cast<unsigned char>(reader)};
            for (const std::string &data : inputs) {
                zlib_stream_set_engine(writer);
                write_object(id, "blob " + std::to_string(data.size()), data);
                zlib_stream_set_engine(reader);
                int type = 0;
                object_reader *r = object_reader_open(id, &type, nullptr, byte_filter_for_path("x"));
                ASSERT_NE(r, nullptr);
                long failed = -1;
                // Comparing with == inside EXPECT_TRUE keeps a mismatch from printing megabytes of
                // data.
                EXPECT_TRUE(read_all(r, 1 << 20, &failed) == data) << writer << "->" << reader << " " << data.size();
                EXPECT_EQ(failed, -1);
                object_reader_close(r);
            }
            for (int damage : {0, 1}) {
                zlib_stream_set_engine(writer);
                if (damage)
                    write_object(id, "blob 3145728", text, 0, 40000);
                else
                    write_object(id, "blob 3145728", text, 16);
                zlib_stream_set_engine(reader);
                int type = 0;
                object_reader *r = object_reader_open(id, &type, nullptr, byte_filter_for_path("x"));
                ASSERT_NE(r, nullptr);
                long failed = -1;
                read_all(r, 1 << 16, &failed);
                EXPECT_GE(failed, 0) << writer << "->" << reader << (damage ? " damaged" : " cut");
                object_reader_close(r);
            }
        }
    }
    zlib_stream_set_engine(saved);
    EXPECT_GE(pairs, 1);
    // One pair means zlib to zlib ran and was checked; with both engines there are four.
    if (pairs == 1)
        GTEST_SKIP() << "this build has zlib only: ISA-L pairs not run";
}

} // namespace

namespace {

// A filter that moves at most 1000 bytes a run, so the filtered reader's own
// buffers (not the pass-through shortcut) carry the bytes.
struct trickle_filter : byte_filter {
    int freed = 0;
};

int trickle_run(byte_filter *, const unsigned char **in, size_t *in_left, unsigned char **out, size_t *out_left)
{
    // The smallest of input, room and 1000 wins: 5000 bytes waiting and room for 777 move 777, and
    // with a megabyte of room, 1000.
    size_t n = std::min({*in_left, *out_left, size_t(1000)});
    if (n) {
        memcpy(*out, *in, n);
        *in += n;
        *out += n;
        *in_left -= n;
        *out_left -= n;
    }
    // Returns 0 even when nothing moved; the caller sees progress only through the updated
    // pointers and counts.
    return 0;
}

// Only counts the call, because the filter lives on the test's stack and must not be deleted.
void trickle_free(byte_filter *f) { static_cast<trickle_filter *>(f)->freed++; }

const byte_filter_ops trickle_ops = {trickle_run, trickle_free};

TEST_F(ObjectTest, FilteredReaderCarriesBytesThroughItsBuffers)
{
    std::string data = random_text(100000, 5);
    unsigned char id[20] = {6};
    write_object(id, "blob 100000", data);
    // At most 1000 bytes a run means at least 100 runs for the object. The pieces lie far below,
    // just below and far above that limit.
    for (size_t piece : {size_t(1), size_t(777), size_t(1) << 20}) {
        trickle_filter f;
        f.ops = &trickle_ops;
        int type = 0;
        object_reader *r = object_reader_open(id, &type, nullptr, &f);
        ASSERT_NE(r, nullptr);
        EXPECT_TRUE(read_all(r, piece) == data) << piece;
        object_reader_close(r);
        // Closing the reader frees its filter, exactly once.
        EXPECT_EQ(f.freed, 1);
    }
}

} // namespace
