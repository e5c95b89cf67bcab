// A whole vault with damaged folder indexes and objects: signed in to, listed
// and read through the fs_* interface, which must fail cleanly, never crash.
//
// A small vault is made once. Each input is a list of 5-byte damage records
// (file, kind, offset low, offset high, value) applied to copies of its files:
// kind & 3 picks xor into the decrypted text, xor into the stored bytes, a cut
// of the stored file, or a byte set in the decrypted text; kind & 4 makes a
// damaged index carry a matching digest again, so its entries are read.
#include "cipher.h"
#include "context.h"
#include "fs.h"
#include "sha1.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr const char *PASSWORD = "fuzz";

struct vault_file {
    std::string path;                 // absolute path of the stored file
    std::vector<unsigned char> plain; // its decrypted bytes
};

struct seed_vault {
    std::string drive;
    std::vector<vault_file> files;
    unsigned char password_key[SHA1_DIGEST_SIZE];
    unsigned char master_key[SHA1_DIGEST_SIZE];
};

void check(bool ok, const char *what)
{
    if (!ok) {
        fprintf(stderr, "fuzz_vault_walk: setting up: %s\n", what);
        abort();
    }
}

void put(const char *path, const std::string &data)
{
    int h = fs_open(path, FS_OPEN_WRITE, data.size());
    check(h >= 0, path);
    check(data.empty() || fs_write(h, data.data(), int(data.size())) == int(data.size()), path);
    check(fs_close(h) == 0, path);
}

std::vector<unsigned char> read_file(const std::string &path)
{
    std::vector<unsigned char> out;
    FILE *f = fopen(path.c_str(), "rb");
    check(f, path.c_str());
    unsigned char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        out.insert(out.end(), buf, buf + n);
    fclose(f);
    return out;
}

void crypt(const std::string &path, std::vector<unsigned char> &bytes, int direction)
{
    fs_cipher c;
    check(fs_cipher_setup(path.c_str(), &c, nullptr, direction) == 0, "cipher");
    size_t whole = bytes.size() & ~size_t(15);
    if (whole)
        fs_cipher_run(&c, bytes.data(), bytes.data(), whole);
}

const seed_vault &seed()
{
    static seed_vault v = [] {
        seed_vault s;
        char tmpl[] = "/dev/shm/qvwalk-XXXXXX";
        char tmpl2[] = "/tmp/qvwalk-XXXXXX";
        const char *dir = mkdtemp(tmpl);
        if (!dir)
            dir = mkdtemp(tmpl2);
        check(dir, "temporary folder");
        s.drive = dir;
        check(fs_mount(dir) == ENOENT, "mount");
        check(fs_mkfs(PASSWORD, "hint") == 0, "mkfs");
        check(fs_mkdir("docs") == 0 && fs_mkdir("docs/sub") == 0 && fs_mkdir("empty") == 0, "mkdir");
        put("a.txt", "a few words of text");
        std::string noise;
        for (int i = 0; i < 5000; ++i)
            noise.push_back(char(i * 7919 % 251));
        put("docs/b.bin", noise);
        put("docs/sub/zero", "");
        put("docs/sub/text", std::string(20000, 'x') + "end");
        memcpy(s.password_key, fs_ctx->password_key, SHA1_DIGEST_SIZE);
        memcpy(s.master_key, fs_ctx->master_key, SHA1_DIGEST_SIZE);
        for (auto &e : std::filesystem::recursive_directory_iterator(std::string(dir) + "/.Quorvault")) {
            if (!e.is_regular_file() || e.path().filename() == "config")
                continue;
            vault_file f{e.path().string(), read_file(e.path().string())};
            crypt(f.path, f.plain, FS_DECRYPT);
            s.files.push_back(std::move(f));
        }
        check(fs_umount() == 0, "umount");
        static std::string made = s.drive;
        atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(made, ec);
        });
        return s;
    }();
    return v;
}

void write_file(const std::string &path, const std::vector<unsigned char> &bytes)
{
    FILE *f = fopen(path.c_str(), "wb");
    check(f, path.c_str());
    if (!bytes.empty())
        fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

int visited;

void walk(const std::string &path, int depth)
{
    fs_dirlist *list = fs_opendir(path.c_str());
    if (!list)
        return;
    std::vector<std::pair<std::string, int>> items;
    while (fs_dirent *d = fs_readdir(list))
        items.emplace_back(d->name, d->type);
    fs_closedir(list);
    for (auto &[name, type] : items) {
        if (++visited > 200)
            return;
        std::string child = path.empty() ? name : path + "/" + name;
        if (type == FS_DT_DIR) {
            if (depth < 6)
                walk(child, depth + 1);
            continue;
        }
        int h = fs_open(child.c_str(), FS_OPEN_READ);
        if (h < 0)
            continue;
        static unsigned char buf[16384];
        for (int i = 0; i < 8 && fs_read(h, buf, sizeof buf) > 0; ++i) {
        }
        fs_close(h);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const seed_vault &s = seed();
    std::vector<std::vector<unsigned char>> plain, stored;
    std::vector<bool> fix(s.files.size(), false);
    for (auto &f : s.files)
        plain.push_back(f.plain);

    // Damage to the decrypted texts first, then the digests, then encryption,
    // then damage to the stored bytes.
    struct raw_op { size_t file; int kind; size_t offset; uint8_t value; };
    std::vector<raw_op> raw;
    for (size_t i = 0; i + 5 <= size; i += 5) {
        size_t file = data[i] % s.files.size();
        int kind = data[i + 1];
        size_t offset = size_t(data[i + 2]) | size_t(data[i + 3]) << 8;
        uint8_t value = data[i + 4];
        auto &p = plain[file];
        if (kind & 4)
            fix[file] = true;
        switch (kind & 3) {
        case 0:
            if (!p.empty())
                p[offset % p.size()] ^= value ? value : 1;
            break;
        case 3:
            if (!p.empty())
                p[offset % p.size()] = value;
            break;
        default:
            raw.push_back({file, kind & 3, offset, value});
        }
    }
    if (fs_mount(s.drive.c_str()) != 0)
        abort();
    memcpy(fs_ctx->password_key, s.password_key, SHA1_DIGEST_SIZE);
    memcpy(fs_ctx->master_key, s.master_key, SHA1_DIGEST_SIZE);
    for (size_t f = 0; f < s.files.size(); ++f) {
        auto &p = plain[f];
        if (fix[f] && p.size() >= 32 && memcmp(p.data(), "DIRC", 4) == 0)
            sha1_digest(p.data(), p.size() - 20, p.data() + p.size() - 20);
        crypt(s.files[f].path, p, FS_ENCRYPT);
    }
    for (auto &op : raw) {
        auto &p = plain[op.file];
        if (p.empty())
            continue;
        if (op.kind == 1)
            p[op.offset % p.size()] ^= op.value ? op.value : 1;
        else
            p.resize(op.offset % p.size());
    }
    for (size_t f = 0; f < s.files.size(); ++f)
        write_file(s.files[f].path, plain[f]);

    // Signed in afresh, as after attaching: the master key comes from the
    // (possibly damaged) top index.
    memset(fs_ctx->password_key, 0, SHA1_DIGEST_SIZE);
    memset(fs_ctx->master_key, 0, SHA1_DIGEST_SIZE);
    fs_ctx->master_loaded = 0;
    if (fs_login(PASSWORD) >= 0) {
        visited = 0;
        walk("", 0);
        free(fs_get_prompt());
    }
    fs_umount();
    return 0;
}
