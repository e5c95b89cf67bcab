// Drives the store for the throughput comparison run by the script "run":
//   store_throughput text FILE BYTES         writes text-like data
//   store_throughput encode DRIVE IN         IN into the vault as one file
//   store_throughput decode DRIVE OUT        that file back out
//   store_throughput smallfiles DIR COUNT SIZE   COUNT files of SIZE random bytes into DIR
//   store_throughput many DRIVE DIR          every file of DIR into one vault folder
//   store_throughput smalltree DIR FOLDERS FILES SIZE  FOLDERS folders of FILES files of SIZE bytes
//   store_throughput tree DRIVE DIR          DIR's folders and files into the vault, in one batch
// encode, decode, many and tree print their own timings. many writes the files as a
// transfer does, in one batch (QV_BENCH_NOBATCH=1: one commit per file). The
// environment variable QUORVAULT_BENCH_ENGINE ("isal" or "zlib") picks the
// compression engine; the build's default otherwise.
#include "fs.h"
#include "zlib_stream.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

// Runs one step of a throughput comparison per process, chosen by the first argument: generating
// input, or moving data between ordinary files and a vault through the fs_* calls. The generators
// use fixed seeds, so the same arguments give the same input each run. The vault steps share
// attach(), which makes or opens the vault on the drive, and unmount it before their last clock
// reading, so the printed time covers the whole session. Steps meet through what they leave on
// disk: decode reads the file that an earlier encode stored. A failed call in a vault step goes
// through die(), which ends the process on the spot.
constexpr size_t CHUNK = 2u << 20;
// attach() uses this both to create a vault and to sign in, so a vault left by one run opens in
// the next.
constexpr const char *PASSWORD = "bench";
constexpr const char *FILE_NAME = "data.bin";

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Prints the text of the current errno, so it has to be called before another call can overwrite
// it. It exits with 1 without closing handles, ending a batch or unmounting.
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
    // Each line of the file is a name and a number, such as "wchar: 5120", and the pair is read as
    // one step. If the file cannot be opened or has no such name, the loop ends and the result is
    // 0.
    while (io >> key >> value)
        if (key == "wchar:")
            return value;
    return 0;
}

// Leaves the drive mounted and ready for fs_* calls.
void attach(const char *drive)
{
    int r = fs_mount(drive);
    if (r < 0)
        die("mount");
    // A result of ENOENT from fs_mount is positive, so it passes the check above and means that a
    // vault has to be made here. After fs_mkfs no separate fs_login follows; other results sign in
    // to the vault already there.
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
    // The fixed seed makes the text identical from run to run, so timings compare the same bytes.
    std::mt19937_64 gen(42);
    FILE *f = fopen(path, "wb");
    if (!f)
        die("create text");
    std::string line;
    unsigned long long done = 0;
    while (done < bytes) {
        line.clear();
        // A target of 40 to 119 characters. The line stops growing at the first word that reaches
        // it, so it can end somewhat longer.
        size_t target = 40 + gen() % 80;
        while (line.size() < target) {
            // Squaring the draw favours the first, common words.
            double u = double(gen() >> 11) / double(1ull << 53);
            // With 56 words, a draw of 0.5 gives 0.25 * 56 = 14, so half of all draws land on the
            // first 14 words. The draw stays below 1, which keeps the index within the table.
            size_t w = size_t(u * u * nwords);
            if (!line.empty())
                line.push_back(gen() % 17 == 0 ? ',' : ' ');
            line.append(words[w]);
            if (gen() % 23 == 0)
                line.append(std::to_string(gen() % 10000));
        }
        line.append(".\n");
        // Cuts the last line so the file gets exactly the requested size: for 100 bytes, a first
        // line of 62 leaves 38 for the second.
        size_t n = std::min<unsigned long long>(line.size(), bytes - done);
        fwrite(line.data(), 1, n, f);
        done += n;
    }
    return fclose(f) == 0 ? 0 : 1;
}

// The process's peak resident memory, mapped file pages included.
double peak_mib()
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    // Linux reports ru_maxrss in KiB, so dividing by 1024 gives MiB.
    return double(usage.ru_maxrss) / 1024.0;
}

int encode(const char *drive, const char *in)
{
    // The clock starts before the vault is made or opened, so that cost is part of the figure.
    double t0 = now();
    int fd = open(in, O_RDONLY);
    if (fd < 0)
        die("open input");
    off_t size = lseek(fd, 0, SEEK_END);
    // Finding the size moved the file offset to the end; without going back, the first read would
    // return 0 and nothing would be stored.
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
    // The rate uses the input size in units of 10^6 bytes, so 100,000,000 bytes in 0.5 s print as
    // 200.0 MB/s, while memory is in MiB of 2^20 bytes.
    printf("encode %.3f s %.1f MB/s (%s engine), peak memory %.1f MiB\n", t, double(size) / 1e6 / t,
           zlib_stream_get_engine() == ZLIB_ENGINE_ISAL ? "isal" : "zlib", peak_mib());
    return 0;
}

// Needs a drive on which encode has already stored its file.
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
        // A short write counts as a failure, so the total below holds just bytes that were written
        // out in full.
        if (write(fd, buf.data(), size_t(n)) != n)
            die("write output");
        total += unsigned(n);
    }
    fs_close(h);
    fs_umount();
    // Some file systems report a failed write only at close, so the result is checked before a
    // rate is printed.
    if (close(fd) != 0)
        die("close output");
    double t = now() - t0;
    printf("decode %.3f s %.1f MB/s, peak memory %.1f MiB\n", t, double(total) / 1e6 / t, peak_mib());
    return 0;
}

int smallfiles(const char *dir, int count, int size)
{
    // An existing folder is accepted, and files of the same name are truncated and written anew.
    if (mkdir(dir, 0777) < 0 && errno != EEXIST)
        die("mkdir");
    std::vector<unsigned char> data(static_cast<size_t>(size));
    std::mt19937 gen(7);
    for (int i = 1; i <= count; ++i) {
        // Random bytes hardly compress, so these files stay near their full size in a compressing
        // store.
        for (auto &b : data)
            b = static_cast<unsigned char>(gen());
        char name[64];
        // The zero padding makes name order equal number order up to 999999: file000002 sorts
        // before file000010, the order in which many() takes them.
        snprintf(name, sizeof name, "/file%06d.bin", i);
        std::string path = std::string(dir) + name;
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || write(fd, data.data(), data.size()) != ssize_t(data.size()) || close(fd) != 0)
            die(path.c_str());
    }
    return 0;
}

int smalltree(const char *dir, int folders, int files, int size)
{
    if (mkdir(dir, 0777) < 0 && errno != EEXIST)
        die("mkdir");
    std::vector<unsigned char> data(static_cast<size_t>(size));
    // One generator runs on through all folders, so files that share a name in different folders
    // still get different bytes.
    std::mt19937 gen(11);
    for (int f = 1; f <= folders; ++f) {
        char folder[64];
        snprintf(folder, sizeof folder, "/folder%04d", f);
        std::string path = std::string(dir) + folder;
        if (mkdir(path.c_str(), 0777) < 0 && errno != EEXIST)
            die(path.c_str());
        for (int i = 1; i <= files; ++i) {
            for (auto &b : data)
                b = static_cast<unsigned char>(gen());
            char name[64];
            snprintf(name, sizeof name, "/file%04d.bin", i);
            std::string file = path + name;
            int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0 || write(fd, data.data(), data.size()) != ssize_t(data.size()) || close(fd) != 0)
                die(file.c_str());
        }
    }
    return 0;
}

// Copies the folder at source (its files, then its folders) into the vault
// folder target, as a transfer of a folder does. Files copied so far.
long copy_tree(const std::string &source, const std::string &target, std::vector<char> &buf)
{
    std::vector<std::string> files, folders;
    if (DIR *d = opendir(source.c_str())) {
        while (dirent *e = readdir(d)) {
            // Skips "." and "..", without which the recursion would not end, and hidden entries as
            // well.
            if (e->d_name[0] == '.')
                continue;
            (e->d_type == DT_DIR ? folders : files).push_back(e->d_name);
        }
        closedir(d);
    }
    // readdir gives no fixed order; sorting makes each run store the same files in the same
    // sequence.
    std::sort(files.begin(), files.end());
    std::sort(folders.begin(), folders.end());
    long copied = 0;
    for (const std::string &name : files) {
        std::string from = source + "/" + name, to = target + "/" + name;
        int fd = open(from.c_str(), O_RDONLY);
        struct stat st;
        if (fd < 0 || fstat(fd, &st) < 0)
            die(from.c_str());
        int h = fs_open(to.c_str(), FS_OPEN_WRITE, uint64_t(st.st_size));
        if (h < 0)
            die(to.c_str());
        // Declared outside the loop because the check after it must tell the end of the file (0)
        // from a read error (-1).
        ssize_t n;
        while ((n = read(fd, buf.data(), buf.size())) > 0)
            if (fs_write(h, buf.data(), int(n)) != int(n))
                die("fs_write");
        close(fd);
        if (n < 0 || fs_close(h) != 0)
            die("fs_close");
        ++copied;
    }
    for (const std::string &name : folders) {
        std::string to = target + "/" + name;
        // The folder is made before its contents are copied into it. An error is fatal here even
        // for EEXIST, which tree() lets pass for its top folder.
        if (fs_mkdir(to.c_str()) < 0)
            die(to.c_str());
        // The one buffer is shared by all levels, which works because the files of this level are
        // finished before the descent.
        copied += copy_tree(source + "/" + name, to, buf);
    }
    return copied;
}

int tree(const char *drive, const char *dir)
{
    std::vector<char> buf(CHUNK);
    double t0 = now();
    attach(drive);
    if (fs_mkdir("tree") < 0 && errno != EEXIST)
        die("fs_mkdir");
    if (fs_batch_begin() < 0)
        die("fs_batch_begin");
    long copied = copy_tree(dir, "tree", buf);
    // The commit comes before the unmount and within the measured time, so its cost is spread over
    // the files in the printed average.
    if (fs_batch_end() < 0)
        die("fs_batch_end");
    fs_umount();
    double t = now() - t0;
    printf("tree %ld files %.3f s %.3f ms/file\n", copied, t, t * 1e3 / double(copied));
    return 0;
}

int many(const char *drive, const char *dir)
{
    std::vector<std::string> names;
    if (DIR *d = opendir(dir)) {
        while (dirent *e = readdir(d))
            if (e->d_name[0] != '.')
                names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    const int count = int(names.size());
    // Tests just for presence, so even an empty value or "0" turns the batch off.
    const bool batch = !getenv("QV_BENCH_NOBATCH");
    // For 250 files the window is 25; below 10 files it is 1. With few files the first and last
    // windows can overlap.
    const int window = count >= 10 ? count / 10 : 1;  // the first and the last 10 %
    std::vector<char> buf(CHUNK);

    double t0 = now();
    // Taken before attach(), so the bytes per file include what making or opening the vault
    // writes.
    unsigned long long w0 = written_bytes();
    attach(drive);
    if (fs_mkdir("many") < 0 && errno != EEXIST)
        die("fs_mkdir");
    if (batch && fs_batch_begin() < 0)
        die("fs_batch_begin");
    double first_end = 0, last_start = 0;
    const double loop_start = now();
    for (int i = 0; i < count; ++i) {
        // With 250 files and a window of 25, the last window starts before file 225 is opened, and
        // the first ends after file 24 is closed.
        if (i == count - window)
            last_start = now();
        std::string source = std::string(dir) + "/" + names[size_t(i)];
        std::string target = "many/" + names[size_t(i)];
        int fd = open(source.c_str(), O_RDONLY);
        struct stat st;
        if (fd < 0 || fstat(fd, &st) < 0)
            die(source.c_str());
        int h = fs_open(target.c_str(), FS_OPEN_WRITE, uint64_t(st.st_size));
        if (h < 0)
            die(target.c_str());
        ssize_t n;
        while ((n = read(fd, buf.data(), buf.size())) > 0)
            if (fs_write(h, buf.data(), int(n)) != int(n))
                die("fs_write");
        close(fd);
        if (n < 0 || fs_close(h) != 0)
            die("fs_close");
        if (i + 1 == window)
            first_end = now();
    }
    // The last files are durable only once the batch is committed.
    if (batch && fs_batch_end() < 0)
        die("fs_batch_end");
    // In batch mode the commit of the whole batch is thus charged to the last window; the unmount
    // is left out of it.
    double last_end = now();
    fs_umount();
    double t = now() - t0;
    // Seconds for a window become milliseconds per file: 0.05 s for 25 files is 2 ms. If the last
    // window takes 0.06 s, it is 2.4 ms and the ratio is 1.20, so a ratio above 1 means the later
    // files cost more.
    double first = (first_end - loop_start) * 1e3 / window, last = (last_end - last_start) * 1e3 / window;
    printf("many %d files %.3f s %.3f ms/file; first %d: %.3f ms/file, last %d: %.3f ms/file (ratio %.2f);"
           " %.0f bytes written/file%s\n",
           count, t, t * 1e3 / count, window, first, window, last, last / first,
           double(written_bytes() - w0) / count, batch ? "" : " [one commit per file]");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (const char *engine = getenv("QUORVAULT_BENCH_ENGINE")) {
        // Any value other than "zlib" asks for the ISA-L engine.
        int id = std::string(engine) == "zlib" ? ZLIB_ENGINE_ZLIB : ZLIB_ENGINE_ISAL;
        // Stops when the engine is missing instead of timing a different one under its name.
        if (zlib_stream_set_engine(id) < 0) {
            fprintf(stderr, "store_throughput: this build has no %s engine\n", engine);
            return 1;
        }
    }
    std::string mode = argc > 1 ? argv[1] : "";
    // argc counts the program name and the mode too, so a mode with two arguments needs 4.
    if (mode == "text" && argc == 4)
        return text(argv[2], strtoull(argv[3], nullptr, 10));
    if (mode == "encode" && argc == 4)
        return encode(argv[2], argv[3]);
    if (mode == "decode" && argc == 4)
        return decode(argv[2], argv[3]);
    if (mode == "smallfiles" && argc == 5)
        return smallfiles(argv[2], atoi(argv[3]), atoi(argv[4]));
    if (mode == "many" && argc == 4)
        return many(argv[2], argv[3]);
    if (mode == "smalltree" && argc == 6)
        return smalltree(argv[2], atoi(argv[3]), atoi(argv[4]), atoi(argv[5]));
    if (mode == "tree" && argc == 4)
        return tree(argv[2], argv[3]);
    // Reached with no mode, an unknown one or a wrong number of arguments; status 2 sets this
    // apart from the 1 of a failed run.
    fprintf(stderr, "usage: store_throughput text FILE BYTES | encode DRIVE IN | decode DRIVE OUT"
                    " | smallfiles DIR COUNT SIZE | many DRIVE DIR | smalltree DIR FOLDERS FILES SIZE"
                    " | tree DRIVE DIR\n");
    return 2;
}
