// File handles: round trips, file parts, overwrite, the handle limit, threads,
// a full device.
#include "vault_fixture.h"

#include "cipher.h"

#include <zlib.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

class FileTest : public VaultTest {};

TEST_F(FileTest, RoundTrips)
{
    // Chunk is handed to put along with the data. 65537 is one more than 64 KiB, so the pieces of
    // "odd chunks" drift against any power-of-two buffer; 3000001 bytes make 45 full pieces and a
    // last one of 50836.
    struct { const char *path; size_t size; size_t chunk; } cases[] = {
        {"empty", 0, 1},
        {"few", 5, 1},
        {"odd chunks", 3000001, 65537},
        {"several MiB", 7u << 20, 2u << 20},
    };
    for (auto &c : cases) {
        auto data = random_bytes(c.size, unsigned(c.size));
        ASSERT_TRUE(put(c.path, data, c.chunk)) << c.path << " errno " << errno;
        EXPECT_EQ(get(c.path), data) << c.path;
    }
    auto l = list("");
    ASSERT_EQ(l.size(), 4u);
    // Index 3 depends on the order of the listing; creation order and name order agree for these
    // four names, and both put "several MiB" last.
    EXPECT_EQ(l[3], (listed{FS_DT_FILE, 7u << 20, "several MiB"}));
}

TEST_F(FileTest, DeclaredSizeIsListed)
{
    // The third argument is only a declaration. The listing repeats it as 12345, while a read ends
    // after the 3 bytes really written, so a listed size does not prove how much content there is.
    int h = fs_open("d", FS_OPEN_WRITE, 12345);
    ASSERT_GE(h, 0);
    ASSERT_EQ(fs_write(h, "abc", 3), 3);
    ASSERT_EQ(fs_close(h), 0);
    EXPECT_EQ(list(""), (std::vector<listed>{{FS_DT_FILE, 12345, "d"}}));
    EXPECT_EQ(get("d"), (std::vector<unsigned char>{'a', 'b', 'c'}));
}

// Large files use highly compressible data so the test stays quick.
std::vector<unsigned char> pattern(uint64_t n)
{
    std::vector<unsigned char> v(n);
    // The first byte of each 4096-byte block holds the block number and the rest hold the MiB
    // number, both cut to 8 bits: byte 8192 is 2, byte 8193 is 0 and byte 1048577 is 1. A block or
    // MiB out of place therefore shows in a comparison, though the pattern repeats after 256 MiB.
    for (uint64_t i = 0; i < n; ++i)
        v[i] = static_cast<unsigned char>(i % 4096 == 0 ? i >> 12 : i >> 20);
    return v;
}

TEST_F(FileTest, FileParts)
{
    // Exactly one part's worth is the upper edge of a single object; the file below is one byte
    // longer and must split in two.
    auto one = pattern(FS_PART_SIZE);
    ASSERT_TRUE(put("one", one));
    // fs_login returns the number of entries in the top folder's index, hidden part records
    // included, which list() does not show. That makes it the way to see whether a second part was
    // recorded.
    EXPECT_EQ(fs_login("secret"), 1);  // no part 1
    EXPECT_EQ(objects().size(), 1u);
    EXPECT_TRUE(get("one") == one);

    // The longest name a record holds: its part "name?1" must stay hidden too.
    const std::string more_name(FS_MAX_DIRENT_NAME, 'm');
    auto more = pattern(FS_PART_SIZE + 1);
    ASSERT_TRUE(put(more_name.c_str(), more));
    EXPECT_EQ(fs_login("secret"), 3);  // one, more, more?1
    EXPECT_EQ(objects().size(), 3u);
    EXPECT_TRUE(get(more_name.c_str()) == more);
    // Both parts appear as one file with their sizes added up, and the record ending in "?1" is
    // not listed.
    EXPECT_EQ(list(""), (std::vector<listed>{{FS_DT_FILE, FS_PART_SIZE + 1, more_name},
                                             {FS_DT_FILE, FS_PART_SIZE, "one"}}));

    // Rename carries every part; unlink drops them, passing over a missing one.
    ASSERT_EQ(fs_mkdir("dir"), 0);
    ASSERT_EQ(fs_rename(more_name.c_str(), "dir/moved"), 0);
    // Entries inside "dir" are not counted here, so falling from 3 to 2 means both part records
    // left the top folder and one folder entry came in.
    EXPECT_EQ(fs_login("secret"), 2);  // one, dir
    EXPECT_TRUE(get("dir/moved") == more);
    ASSERT_EQ(fs_unlink("dir/moved"), 0);
    ASSERT_EQ(fs_unlink("one"), 0);
    EXPECT_EQ(objects().size(), 1u);  // the folder's own index
}

// An overwrite is a replace: the old parts stay readable until the new file
// is closed, which writes it under a fresh id and drops the old objects.
TEST_F(FileTest, OverwriteReplacesAtClose)
{
    // 4096 bytes past the part size gives the old file two objects, so the overwrite by a 10-byte
    // file also has to get rid of a second part.
    auto big = pattern(FS_PART_SIZE + 4096);
    ASSERT_TRUE(put("f", big));
    auto before = objects();
    ASSERT_EQ(before.size(), 2u);
    auto small = random_bytes(10);
    // "F" finds the existing "f": names are matched without regard to case, and this open starts
    // an overwrite, not a second file.
    int h = fs_open("F", FS_OPEN_WRITE, small.size());
    ASSERT_GE(h, 0);
    ASSERT_EQ(fs_write(h, small.data(), 10), 10);
    // The two old parts and the object being written stand side by side until the close.
    EXPECT_EQ(objects().size(), 3u);
    EXPECT_EQ(list(""), (std::vector<listed>{{FS_DT_FILE, big.size(), "f"}}));
    EXPECT_TRUE(get("f") == big);
    ASSERT_EQ(fs_close(h), 0);
    auto after = objects();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_NE(after[0], before[0]);
    EXPECT_NE(after[0], before[1]);
    // One entry means the record of the old second part went as well; the object count alone would
    // not show a record left behind.
    EXPECT_EQ(fs_login("secret"), 1);
    EXPECT_EQ(get("f"), small);
}

TEST_F(FileTest, OpenErrors)
{
    ASSERT_EQ(fs_mkdir("dir"), 0);
    ASSERT_TRUE(put("file", {'x'}));
    std::string longest(FS_MAX_DIRENT_NAME, 'n'), too_long(FS_MAX_DIRENT_NAME + 1, 'n');
    // Each row must fail with its own errno. Mode 2 is neither reading nor writing, "DIR" reaches
    // "dir" because case is ignored, and a trailing slash still names the folder. The names at
    // FS_MAX_DIRENT_NAME and one above it mark both sides of the length limit.
    struct { const char *path; int mode; int err; } cases[] = {
        {nullptr, FS_OPEN_READ, EINVAL},
        {"file", 2, EBADF},
        {"missing", FS_OPEN_READ, ENOENT},
        {"nodir/file", FS_OPEN_WRITE, ENOENT},
        {"file/inner", FS_OPEN_WRITE, ENOENT},  // a file where a folder is needed
        {"dir", FS_OPEN_READ, EISDIR},
        {"DIR", FS_OPEN_WRITE, EISDIR},
        {"dir/", FS_OPEN_WRITE, EISDIR},
        {too_long.c_str(), FS_OPEN_WRITE, ENAMETOOLONG},
    };
    for (auto &c : cases)
        EXPECT_EQ(fails([&] { return fs_open(c.path, c.mode, 1); }), c.err) << (c.path ? c.path : "null");
    ASSERT_TRUE(put(longest.c_str(), {'y'}));
    // "dir", "file" and the longest name: the refused opens for writing left no entry behind.
    EXPECT_EQ(list("").size(), 3u);

    int r = fs_open("file", FS_OPEN_READ);
    int w = fs_open("w", FS_OPEN_WRITE, 1);
    char b;
    EXPECT_EQ(fails([&] { return fs_write(r, "x", 1); }), EBADF);
    EXPECT_EQ(fails([&] { return fs_read(w, &b, 1); }), EBADF);
    EXPECT_EQ(fails([&] { return fs_read(-1, &b, 1); }), EBADF);
    // Handles run from 0 to FS_MAX_HANDLES - 1, so this is the first number past the table, as -1
    // is the last one before it.
    EXPECT_EQ(fails([&] { return fs_read(FS_MAX_HANDLES, &b, 1); }), EBADF);
    EXPECT_EQ(fs_read(r, &b, 0), 0);
    EXPECT_EQ(fs_close(r), 0);
    EXPECT_EQ(fs_close(w), 0);
    // A second close fails because nothing was opened in between; a freed number is handed out
    // again by a later open, as HandleLimit shows.
    EXPECT_EQ(fails([&] { return fs_close(w); }), EBADF);
}

TEST_F(FileTest, DamagedObjectFailsTheRead)
{
    auto data = random_bytes(200000);
    ASSERT_TRUE(put("f", data));
    auto objs = objects();
    ASSERT_EQ(objs.size(), 1u);
    auto path = vault() / objs[0];
    // The padding after the zlib stream is shorter than 16 bytes, so cutting 16 takes at least one
    // byte of the stream itself. With 12 or more padding bytes only part of the 4-byte checksum at
    // its end is lost: the data is complete, and the read must fail all the same.
    std::filesystem::resize_file(path, std::filesystem::file_size(path) - 16);
    int h = fs_open("f", FS_OPEN_READ);
    ASSERT_GE(h, 0);
    // One byte more than the data makes the read run on to the end of the stream, where the damage
    // is, instead of stopping once the data is delivered.
    std::vector<unsigned char> buf(data.size() + 1);
    EXPECT_EQ(fails([&] { return fs_read(h, buf.data(), int(buf.size())); }), EIO);
    EXPECT_EQ(fails([&] { return fs_read(h, buf.data(), 1); }), EIO);  // and stays failed
    EXPECT_EQ(fs_close(h), 0);

    // An object with no bytes at all is already refused at the open, and as a missing file, not as
    // a read error.
    std::filesystem::resize_file(path, 0);
    EXPECT_EQ(fails([] { return fs_open("f", FS_OPEN_READ); }), ENOENT);
}

TEST_F(FileTest, HandleLimit)
{
    // Every reading handle keeps its object file open, and a full table holds
    // more than a desktop session's usual limit of 1024 open files.
    rlimit files{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &files), 0);
    // The 64 spare descriptors are for what the process has open besides the handles' object
    // files.
    const rlim_t wanted = FS_MAX_HANDLES + 64;
    if (files.rlim_cur != RLIM_INFINITY && files.rlim_cur < wanted) {
        // A process may raise its soft limit up to the hard one without privileges. Beyond that
        // setrlimit could fail, so the test is skipped instead.
        if (files.rlim_max != RLIM_INFINITY && files.rlim_max < wanted)
            GTEST_SKIP() << "this process may open at most " << files.rlim_max << " files; a full handle table needs "
                         << wanted;
        // Changing a copy keeps the first limits in files for the restore at the end.
        rlimit raised = files;
        raised.rlim_cur = wanted;
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &raised), 0);
    }
    ASSERT_TRUE(put("f", {'x'}));
    std::vector<int> handles;
    for (int i = 0; i < FS_MAX_HANDLES; ++i) {
        int h = fs_open("f", FS_OPEN_READ);
        // An open takes the lowest free number, so on an empty table the handles come out as 0, 1,
        // 2 and so on. A handle left open before this loop would shift them.
        ASSERT_EQ(h, i);
        handles.push_back(h);
    }
    EXPECT_EQ(fails([] { return fs_open("f", FS_OPEN_READ); }), EMFILE);
    EXPECT_EQ(fails([] { return fs_open("g", FS_OPEN_WRITE, 1); }), EMFILE);
    ASSERT_EQ(fs_close(handles[1000]), 0);
    // The one free slot is taken again. handles still holds 1000 at that place, so the loop below
    // closes the new handle too.
    EXPECT_EQ(fs_open("f", FS_OPEN_READ), 1000);
    for (int h : handles)
        EXPECT_EQ(fs_close(h), 0);
    // The limit belongs to the whole process, and tests run after this one would inherit the
    // raised value.
    setrlimit(RLIMIT_NOFILE, &files);
}

// Handles are taken, used and given back from several threads at once. Calls
// that change a folder stay on one thread, as the store's callers keep them.
TEST_F(FileTest, HandlesAcrossThreads)
{
    constexpr int threads = 8, files = 6;
    std::vector<std::vector<unsigned char>> data;
    // Sizes run from 50000 to 191047 bytes and each file has its own seed, so data that ends up in
    // another file's object cannot compare equal.
    for (int i = 0; i < threads * files; ++i)
        data.push_back(random_bytes(50000 + size_t(i) * 3001, unsigned(i)));
    std::vector<int> writers;
    for (int i = 0; i < threads * files; ++i) {
        std::string name = "w" + std::to_string(i);
        writers.push_back(fs_open(name.c_str(), FS_OPEN_WRITE, data[size_t(i)].size()));
        ASSERT_GE(writers.back(), 0);
    }
    ASSERT_TRUE(put("shared", data[0]));

    // The threads just count failures; the main thread checks the sum once all of them have been
    // joined.
    std::atomic<int> bad{0};
    std::vector<std::thread> pool;
    // t is captured by value because the loop changes it while earlier threads are already
    // running; the rest is shared by reference and outlives them thanks to the join.
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            for (int f = 0; f < files; ++f) {
                // Thread 2 at f = 3 gets file 15. The ranges do not overlap, so no writing handle
                // is used by two threads.
                int i = t * files + f;
                const auto &d = data[size_t(i)];
                for (size_t off = 0; off < d.size(); off += 7777) {
                    int n = int(std::min<size_t>(7777, d.size() - off));
                    if (fs_write(writers[size_t(i)], d.data() + off, n) != n)
                        ++bad;
                }
                if (fs_close(writers[size_t(i)]) != 0)
                    ++bad;
                // Readers of one file, opened and closed concurrently.
                int h = fs_open("shared", FS_OPEN_READ);
                if (h < 0) {
                    ++bad;
                    continue;
                }
                std::vector<unsigned char> got(data[0].size() + 1);
                int n = fs_read(h, got.data(), int(got.size()));
                // The length is compared first: a failed read returns a negative n, which as a
                // size_t would send memcmp far past both buffers.
                if (n != int(data[0].size()) || memcmp(got.data(), data[0].data(), size_t(n)) != 0)
                    ++bad;
                if (fs_close(h) != 0)
                    ++bad;
            }
        });
    for (auto &th : pool)
        th.join();
    EXPECT_EQ(bad.load(), 0);
    for (int i = 0; i < threads * files; ++i)
        EXPECT_EQ(get(("w" + std::to_string(i)).c_str()), data[size_t(i)]) << i;
}

// A small tmpfs as the drive: a call that runs out of room fails with -1 and
// leaves every index readable and every earlier file intact.
TEST_F(FileTest, FullDevice)
{
    std::filesystem::path small = drive / "small";
    std::filesystem::create_directory(small);
    if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << strerror(errno);
    // The destructor also runs when an ASSERT leaves the test early. MNT_DETACH takes the mount
    // out of the tree even if files on it are still open, and as a local it goes before the
    // fixture's TearDown.
    struct unmount_at_end {
        std::string p;
        ~unmount_at_end() { umount2(p.c_str(), MNT_DETACH); }
    } guard{small.string()};

    ASSERT_EQ(fs_umount(), 0);
    // The fresh tmpfs has no vault, hence ENOENT, but the call still selects the drive: fs_mkfs
    // takes no path and creates its vault there, as the later mount of the same folder shows.
    ASSERT_EQ(fs_mount(small.c_str()), ENOENT);
    ASSERT_EQ(fs_mkfs("pw", nullptr), 0);
    ASSERT_EQ(fs_mkdir("d"), 0);
    auto first = random_bytes(100000, 3);
    ASSERT_TRUE(put("d/first", first));

    // Fill the drive: incompressible data until a call fails.
    std::vector<std::pair<std::string, std::vector<unsigned char>>> written;
    int failed_errno = 0;
    // The drive holds 1048576 bytes, and the first file with four fills would need 1300000, so a
    // call fails by the fourth round. The bound of 100 just keeps the loop finite.
    for (int i = 0; i < 100 && !failed_errno; ++i) {
        std::string name = "d/fill" + std::to_string(i);
        auto fill = random_bytes(300000, unsigned(100 + i));
        int h = fs_open(name.c_str(), FS_OPEN_WRITE, fill.size());
        if (h < 0) {
            failed_errno = errno;
            break;
        }
        // Lack of room may show at the open, a write or the close. The first errno is kept, and
        // the close is made even after a failed write so that the handle is given back.
        if (fs_write(h, fill.data(), int(fill.size())) < 0)
            failed_errno = errno;
        if (fs_close(h) < 0 && !failed_errno)
            failed_errno = errno;
        // Only files whose close succeeded are expected to survive the remount.
        if (!failed_errno)
            written.emplace_back(name, std::move(fill));
    }
    EXPECT_EQ(failed_errno, ENOSPC);
    // Folder calls on a full drive fail the same way.
    for (int i = 0; i < 50; ++i)
        if (fs_mkdir(("d/m" + std::to_string(i) + std::string(700, 'x')).c_str()) < 0) {
            // A folder that still fits is accepted; the errno matters once a call fails. The
            // 700-character names make the folder's index grow quickly.
            EXPECT_EQ(errno, ENOSPC);
            break;
        }

    // Mounting again makes the checks below read what is on the drive, not what the running store
    // remembers.
    ASSERT_EQ(fs_umount(), 0);
    ASSERT_EQ(fs_mount(small.c_str()), 0);
    ASSERT_EQ(fs_login("pw"), 1);
    // At least, not exactly: "first" and the finished fills must be there, and folders created in
    // the loop above may be listed too.
    EXPECT_GE(list("d").size(), written.size() + 1);
    EXPECT_EQ(get("d/first"), first);
    for (auto &[name, data] : written)
        EXPECT_EQ(get(name.c_str()), data) << name;
}

} // namespace

// A drive that fills up during an overwrite or inside a batch: the call fails
// with ENOSPC and everything committed before reads as it was.
// Small files are compressed whole at their close, or stored when that is
// no smaller; a file longer than it declared is streamed after all. Each
// object is one zlib stream that plain zlib inflates to the header and the
// data.
TEST_F(FileTest, SmallFilesAreOneZlibStream)
{
    std::vector<unsigned char> text(40000);
    std::mt19937 gen(3);
    for (auto &b : text)
        b = static_cast<unsigned char>("the vault, the drive "[gen() % 21]);
    const auto noise = random_bytes(5000, 8);
    struct {
        const char *what;
        std::vector<unsigned char> data;
        uint64_t declared;
    } cases[] = {
        {"empty", {}, 0},
        {"random", noise, noise.size()},
        {"text", {text.begin(), text.begin() + 12000}, 12000},
        {"declared too small", text, 100},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        int h = fs_open("f", FS_OPEN_WRITE, c.declared);
        ASSERT_GE(h, 0);
        // Pieces of 7000 bytes give the 12000-byte text two writes. In the last case the very
        // first write already exceeds the declared 100.
        for (size_t off = 0; off < c.data.size(); off += 7000) {
            int n = int(std::min<size_t>(7000, c.data.size() - off));
            ASSERT_EQ(fs_write(h, c.data.data() + off, n), n);
        }
        ASSERT_EQ(fs_close(h), 0);
        EXPECT_EQ(get("f"), c.data);
        auto objs = objects();
        ASSERT_EQ(objs.size(), 1u);
        const std::string path = (vault() / objs[0]).string();
        std::ifstream in(path, std::ios::binary);
        std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        fs_cipher cipher;
        ASSERT_EQ(fs_cipher_setup(path.c_str(), &cipher, nullptr, FS_DECRYPT), 0);
        ASSERT_EQ(fs_cipher_run(&cipher, bytes.data(), bytes.data(), bytes.size()), 0);
        // The 64 spare bytes hold the header in front of the data, at most "blob 12000" and its
        // NUL, 11 bytes. Without them Z_FINISH would run out of output before the end of the
        // stream.
        std::vector<unsigned char> plain(c.data.size() + 64);
        z_stream z{};
        ASSERT_EQ(inflateInit(&z), Z_OK);
        z.next_in = bytes.data();
        z.avail_in = uInt(bytes.size());
        z.next_out = plain.data();
        z.avail_out = uInt(plain.size());
        EXPECT_EQ(inflate(&z, Z_FINISH), Z_STREAM_END);
        plain.resize(z.total_out);
        EXPECT_LT(bytes.size() - z.total_in, 16u);  // only the padding follows
        inflateEnd(&z);
        // The header carries the declared size, so the last case has "blob 100" followed by 40000
        // bytes. A reader must not take that number as the length of the content.
        std::string header = "blob " + std::to_string(c.declared);
        std::vector<unsigned char> want(header.begin(), header.end());
        want.push_back(0);
        want.insert(want.end(), c.data.begin(), c.data.end());
        EXPECT_EQ(plain, want);
        if (std::string(c.what) == "random") {
            // Stored in one block, the object has a 10-byte header, 5000 data bytes and 11 bytes
            // of zlib framing: 5021, padded to 5024. The limit of 5048 leaves a little slack
            // beyond that.
            EXPECT_LE(bytes.size(), noise.size() + 48);  // stored, not expanded
        }
        ASSERT_EQ(fs_unlink("f"), 0);
    }
}

// Runs each test in a vault of its own on a 2 MiB tmpfs mounted inside the fixture's drive. A test
// sets the remaining room with leave_free, provokes the failure through write_all, removes the
// filler and calls reattach to check what the drive really holds.
class FullDriveFileTest : public VaultTest {
protected:
    std::filesystem::path small;
    // TearDown also runs after SetUp skipped or failed, and this tells it whether there is a tmpfs
    // to unmount.
    bool mounted = false;

    void SetUp() override
    {
        // The base must come first, since drive is used right after it.
        VaultTest::SetUp();
        small = drive / "small";
        std::filesystem::create_directory(small);
        if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=2m") != 0)
            GTEST_SKIP() << "cannot mount a small tmpfs to fill (" << strerror(errno)
                         << "; needs root): the full-drive overwrite and batch are not tested here";
        mounted = true;
        ASSERT_EQ(fs_umount(), 0);
        ASSERT_EQ(fs_mount(small.c_str()), ENOENT);
        ASSERT_EQ(fs_mkfs("pw", nullptr), 0);
    }

    void TearDown() override
    {
        fs_umount();
        if (mounted)
            umount2(small.c_str(), MNT_DETACH);
        VaultTest::TearDown();
    }

    // Leaves about free bytes on the drive; the filler's path.
    std::filesystem::path leave_free(size_t free)
    {
        auto filler = small / "filler";
        int fd = open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        EXPECT_GE(fd, 0);
        std::string block(65536, 'f');
        // Writes until the drive takes no more. The last write may be a partial one, so the length
        // is taken from the file and not from a count of blocks.
        while (write(fd, block.data(), block.size()) > 0) {
        }
        off_t size = lseek(fd, 0, SEEK_END);
        // Cutting the tail gives that much room back: a filler of 1800000 bytes with free at
        // 300000 is cut to 1500000. A filler no longer than free is emptied, and then less than
        // free may be available.
        EXPECT_EQ(ftruncate(fd, size > off_t(free) ? size - off_t(free) : 0), 0);
        close(fd);
        return filler;
    }

    // Returns the errno of the first failure, or 0. Writing stops at the first error, but the
    // handle is still closed, and an error of the close counts only if nothing failed earlier.
    static int write_all(const char *path, const std::vector<unsigned char> &data, size_t chunk = 65536)
    {
        int h = fs_open(path, FS_OPEN_WRITE, data.size());
        if (h < 0)
            return errno;
        int err = 0;
        for (size_t off = 0; off < data.size() && !err; off += chunk) {
            int n = int(std::min<size_t>(chunk, data.size() - off));
            if (fs_write(h, data.data() + off, n) != n)
                err = errno;
        }
        if (fs_close(h) != 0 && !err)
            err = errno;
        return err;
    }

    void reattach()
    {
        ASSERT_EQ(fs_umount(), 0);
        ASSERT_EQ(fs_mount(small.c_str()), 0);
        ASSERT_GE(fs_login("pw"), 0);
    }
};

TEST_F(FullDriveFileTest, OverwriteLargerThanTheRoomKeepsTheOldFile)
{
    auto old_data = random_bytes(200000, 5);
    ASSERT_TRUE(put("f", old_data));
    // All the sizes are below the 600000 random bytes to be written, which do not compress, so
    // each round must fail, but after a different amount of progress. The size doubles as the
    // seed.
    for (size_t free : {0, 16384, 100000, 250000, 400000}) {
        auto filler = leave_free(free);
        EXPECT_EQ(write_all("f", random_bytes(600000, unsigned(free))), ENOSPC) << free;
        EXPECT_EQ(get("f"), old_data) << free;
        std::filesystem::remove(filler);
        reattach();
        EXPECT_EQ(get("f"), old_data) << free;
        size_t objects = 0;
        // The vault keeps its objects one level down, in folders; plain files directly in it, such
        // as the index, are passed over.
        for (auto &dir : std::filesystem::directory_iterator(small / ".Quorvault"))
            if (dir.is_directory())
                objects += size_t(std::distance(std::filesystem::directory_iterator(dir),
                                                std::filesystem::directory_iterator()));
        EXPECT_EQ(objects, 1u) << free;  // the failed new object is gone
    }
}

// A large file is compressed and written on threads of its handle: a write
// that fails there shows at a later fs_write or at fs_close, the threads end,
// and the new object goes.
TEST_F(FullDriveFileTest, LargeFileOnAFullDrive)
{
    auto old_data = random_bytes(100000, 6);
    ASSERT_TRUE(put("f", old_data));
    const size_t before = threads_running();
    // 6 MiB of random data cannot fit on the 2 MiB drive in any row. With the 6 MiB chunk the
    // whole file goes in a single fs_write, so there is no later write to report the error and it
    // has to come from that call or the close.
    struct { size_t free; size_t chunk; } cases[] = {
        {0, 65536}, {300000, 65536}, {1500000, 1u << 20}, {1500000, 6u << 20}};
    for (auto &c : cases) {
        auto filler = leave_free(c.free);
        EXPECT_EQ(write_all("f", random_bytes(6u << 20, unsigned(c.free)), c.chunk), ENOSPC) << c.free;
        EXPECT_EQ(threads_left(before), before) << c.free;
        EXPECT_EQ(get("f"), old_data) << c.free;
        std::filesystem::remove(filler);
        reattach();
        EXPECT_EQ(get("f"), old_data) << c.free;
        size_t objects = 0;
        for (auto &dir : std::filesystem::directory_iterator(small / ".Quorvault"))
            if (dir.is_directory())
                objects += size_t(std::distance(std::filesystem::directory_iterator(dir),
                                                std::filesystem::directory_iterator()));
        EXPECT_EQ(objects, 1u) << c.free;
    }
}

TEST_F(FullDriveFileTest, FullDriveInsideABatch)
{
    ASSERT_EQ(fs_mkdir("d"), 0);
    std::vector<std::vector<unsigned char>> committed;
    for (unsigned i = 0; i < 5; ++i) {
        committed.push_back(random_bytes(20000, 50 + i));
        ASSERT_TRUE(put(("d/c" + std::to_string(i)).c_str(), committed.back()));
    }
    auto filler = leave_free(300000);
    ASSERT_EQ(fs_batch_begin(), 0);
    int err = 0;
    // A hundred files of 20000 bytes need 2000000 bytes where about 300000 are free, so the room
    // runs out after some fifteen of them.
    for (unsigned i = 0; i < 100 && !err; ++i)
        err = write_all(("d/b" + std::to_string(i)).c_str(), random_bytes(20000, 100 + i));
    if (!err)
        err = write_all("d/c0", random_bytes(400000, 9));  // an overwrite that cannot fit
    int end = fs_batch_end();
    // Inside a batch the failure may come from a file call or be reported only when the batch
    // ends; either is accepted, as long as it is ENOSPC.
    EXPECT_TRUE(err == ENOSPC || (end == -1 && errno == ENOSPC)) << err;
    std::filesystem::remove(filler);
    reattach();
    for (unsigned i = 0; i < 5; ++i)
        EXPECT_EQ(get(("d/c" + std::to_string(i)).c_str()), committed[i]) << i;
    // How many of the batch's files survive is left open, but a listed one must be whole. The
    // buffer is one byte larger than the listed size, so content that is too long fails as well as
    // content that is too short.
    for (auto &l : list("d")) {
        int h = fs_open(("d/" + l.name).c_str(), FS_OPEN_READ);
        ASSERT_GE(h, 0) << l.name;
        std::vector<unsigned char> buf(l.size + 1);
        EXPECT_EQ(fs_read(h, buf.data(), int(buf.size())), int(l.size)) << l.name;
        fs_close(h);
    }
}
