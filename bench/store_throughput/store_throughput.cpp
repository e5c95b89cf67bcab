// Drives the store for the throughput comparison run by the script "run":
//   store_throughput text FILE BYTES         writes text-like data
//   store_throughput encode DRIVE IN         IN into the vault as one file
//   store_throughput decode DRIVE OUT        that file back out
//   store_throughput many DRIVE COUNT SIZE   COUNT files of SIZE bytes in one folder
// encode, decode and many print their own timings on one line. The
// environment variable QUORVAULT_BENCH_ENGINE ("isal" or "zlib") picks the
// compression engine; the build's default otherwise.
#include "fs.h"
#include "zlib_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr size_t CHUNK = 2u << 20;
constexpr const char *PASSWORD = "bench";
constexpr const char *FILE_NAME = "data.bin";

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

[[noreturn]] void die(const char *what)
{
    fprintf(stderr, "store_throughput: %s: %s\n", what, strerror(errno));
    exit(1);
}

// Bytes this process has handed to write() so far.
unsigned long long written_bytes()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    unsigned long long value = 0;
    while (io >> key >> value)
        if (key == "wchar:")
            return value;
    return 0;
}

void attach(const char *drive)
{
    int r = fs_mount(drive);
    if (r < 0)
        die("mount");
    if (r == ENOENT ? fs_mkfs(PASSWORD, nullptr) < 0 : fs_login(PASSWORD) < 0)
        die("sign in");
}

// Words with a skewed frequency, in lines of varying length, like prose.
int text(const char *path, unsigned long long bytes)
{
    static const char *words[] = {
        "the", "of", "and", "to", "in", "a", "is", "that", "for", "it", "as", "was", "with",
        "be", "by", "on", "not", "he", "this", "are", "or", "his", "from", "at", "which",
        "but", "have", "an", "had", "they", "you", "were", "their", "one", "all", "we",
        "vault", "drive", "folder", "encrypted", "password", "backup", "restore", "file",
        "window", "transfer", "settings", "number", "between", "important", "through",
        "something", "government", "development", "information", "particularly"};
    constexpr size_t nwords = sizeof words / sizeof *words;
    std::mt19937_64 gen(42);
    FILE *f = fopen(path, "wb");
    if (!f)
        die("create text");
    std::string line;
    unsigned long long done = 0;
    while (done < bytes) {
        line.clear();
        size_t target = 40 + gen() % 80;
        while (line.size() < target) {
            // Squaring the draw favours the first, common words.
            double u = double(gen() >> 11) / double(1ull << 53);
            size_t w = size_t(u * u * nwords);
            if (!line.empty())
                line.push_back(gen() % 17 == 0 ? ',' : ' ');
            line.append(words[w]);
            if (gen() % 23 == 0)
                line.append(std::to_string(gen() % 10000));
        }
        line.append(".\n");
        size_t n = std::min<unsigned long long>(line.size(), bytes - done);
        fwrite(line.data(), 1, n, f);
        done += n;
    }
    return fclose(f) == 0 ? 0 : 1;
}

int encode(const char *drive, const char *in)
{
    double t0 = now();
    int fd = open(in, O_RDONLY);
    if (fd < 0)
        die("open input");
    off_t size = lseek(fd, 0, SEEK_END);
    lseek(fd, 0, SEEK_SET);
    attach(drive);
    int h = fs_open(FILE_NAME, FS_OPEN_WRITE, uint64_t(size));
    if (h < 0)
        die("fs_open");
    std::vector<unsigned char> buf(CHUNK);
    for (;;) {
        ssize_t n = read(fd, buf.data(), buf.size());
        if (n < 0)
            die("read input");
        if (n == 0)
            break;
        if (fs_write(h, buf.data(), int(n)) != n)
            die("fs_write");
    }
    if (fs_close(h) != 0)
        die("fs_close");
    fs_umount();
    close(fd);
    double t = now() - t0;
    printf("encode %.3f s %.1f MB/s (%s engine)\n", t, double(size) / 1e6 / t,
           zlib_stream_get_engine() == ZLIB_ENGINE_ISAL ? "isal" : "zlib");
    return 0;
}

int decode(const char *drive, const char *out)
{
    double t0 = now();
    attach(drive);
    int fd = open(out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        die("create output");
    int h = fs_open(FILE_NAME, FS_OPEN_READ);
    if (h < 0)
        die("fs_open");
    std::vector<unsigned char> buf(CHUNK);
    unsigned long long total = 0;
    for (;;) {
        int n = fs_read(h, buf.data(), int(buf.size()));
        if (n < 0)
            die("fs_read");
        if (n == 0)
            break;
        if (write(fd, buf.data(), size_t(n)) != n)
            die("write output");
        total += unsigned(n);
    }
    fs_close(h);
    fs_umount();
    if (close(fd) != 0)
        die("close output");
    double t = now() - t0;
    printf("decode %.3f s %.1f MB/s\n", t, double(total) / 1e6 / t);
    return 0;
}

int many(const char *drive, int count, int size)
{
    attach(drive);
    if (fs_mkdir("many") < 0 && errno != EEXIST)
        die("fs_mkdir");
    std::vector<unsigned char> data(static_cast<size_t>(size));
    std::mt19937 gen(7);
    for (auto &b : data)
        b = static_cast<unsigned char>(gen());
    const int step = count / 10 > 0 ? count / 10 : 1;
    double t0 = now(), ts = t0;
    unsigned long long w0 = written_bytes(), ws = w0;
    printf("files  ms/file  drive bytes/file (over the last %d files)\n", step);
    for (int i = 1; i <= count; ++i) {
        char name[64];
        snprintf(name, sizeof name, "many/file%06d.bin", i);
        data[0] = static_cast<unsigned char>(i);
        int h = fs_open(name, FS_OPEN_WRITE, uint64_t(size));
        if (h < 0 || fs_write(h, data.data(), size) != size || fs_close(h) != 0)
            die(name);
        if (i % step == 0) {
            double t = now();
            unsigned long long w = written_bytes();
            printf("%6d  %7.3f  %10.0f\n", i, (t - ts) * 1e3 / step, double(w - ws) / step);
            ts = t;
            ws = w;
        }
    }
    double t = now() - t0;
    printf("many %d files %.3f s %.3f ms/file %.0f drive bytes/file\n", count, t, t * 1e3 / count,
           double(written_bytes() - w0) / count);
    fs_umount();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (const char *engine = getenv("QUORVAULT_BENCH_ENGINE")) {
        int id = std::string(engine) == "zlib" ? ZLIB_ENGINE_ZLIB : ZLIB_ENGINE_ISAL;
        if (zlib_stream_set_engine(id) < 0) {
            fprintf(stderr, "store_throughput: this build has no %s engine\n", engine);
            return 1;
        }
    }
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "text" && argc == 4)
        return text(argv[2], strtoull(argv[3], nullptr, 10));
    if (mode == "encode" && argc == 4)
        return encode(argv[2], argv[3]);
    if (mode == "decode" && argc == 4)
        return decode(argv[2], argv[3]);
    if (mode == "many" && argc == 5)
        return many(argv[2], atoi(argv[3]), atoi(argv[4]));
    fprintf(stderr, "usage: store_throughput text FILE BYTES | encode DRIVE IN | decode DRIVE OUT"
                    " | many DRIVE COUNT SIZE\n");
    return 2;
}
