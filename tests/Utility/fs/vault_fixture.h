// A fresh drive folder with a vault made on it, attached for each test.
#pragma once

#include "fs.h"
#include "settings.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

class VaultTest : public ::testing::Test {
protected:
    std::filesystem::path drive;

    void SetUp() override
    {
        char tmpl[] = "/tmp/qvstore-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        drive = tmpl;
        ASSERT_EQ(fs_mount(drive.c_str()), ENOENT);
        ASSERT_EQ(fs_mkfs("secret", "hint"), 0);
    }

    void TearDown() override
    {
        fs_umount();
        std::error_code ec;
        std::filesystem::remove_all(drive, ec);
    }

    std::filesystem::path vault() const { return drive / ".Quorvault"; }

    // Why this build cannot open the fixture vault written by an earlier
    // store (tests/fixtures/vault-v1), or "" when it can: the top folder's
    // key depends on the build's filler, and the fixture carries its own.
    static std::string earlier_vault_unreadable()
    {
        std::ifstream in(std::filesystem::path(QUORVAULT_FIXTURES) / "vault-v1" / "root-key-filler");
        std::string written_with;
        if (!std::getline(in, written_with)) {
            ADD_FAILURE() << "the fixture vault's root-key-filler file is missing";
            return "no filler for the fixture vault";
        }
        std::string ours;
        char digits[3];
        for (unsigned char byte : fs_root_key_filler) {
            std::snprintf(digits, sizeof digits, "%02x", byte);
            ours += digits;
        }
        if (written_with == ours)
            return "";
        return "the fixture vault was written with QUORVAULT_ROOT_KEY_FILLER " + written_with + "; this build's filler "
               + ours + " cannot open it";
    }

    // Object files on the drive (every file in a two-hex-digit folder).
    std::vector<std::string> objects() const
    {
        std::vector<std::string> out;
        for (auto &dir : std::filesystem::directory_iterator(vault()))
            if (dir.is_directory() && dir.path().filename().string().size() == 2)
                for (auto &f : std::filesystem::directory_iterator(dir))
                    out.push_back(dir.path().filename().string() + "/" + f.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    static std::vector<unsigned char> random_bytes(size_t n, unsigned seed = 1)
    {
        std::vector<unsigned char> v(n);
        std::mt19937 gen(seed);
        for (auto &b : v)
            b = static_cast<unsigned char>(gen());
        return v;
    }

    // Writes data as one file (declared size = data size) in chunks.
    static bool put(const char *path, const std::vector<unsigned char> &data,
                    size_t chunk = 2u << 20)
    {
        int h = fs_open(path, FS_OPEN_WRITE, data.size());
        if (h < 0)
            return false;
        for (size_t off = 0; off < data.size(); off += chunk) {
            int n = int(std::min(chunk, data.size() - off));
            if (fs_write(h, data.data() + off, n) != n)
                return false;
        }
        return fs_close(h) == 0;
    }

    // Reads a whole file, or fails the test.
    static std::vector<unsigned char> get(const char *path)
    {
        std::vector<unsigned char> out;
        int h = fs_open(path, FS_OPEN_READ);
        EXPECT_GE(h, 0) << path << " errno " << errno;
        if (h < 0)
            return out;
        std::vector<unsigned char> buf(1u << 20);
        for (;;) {
            int n = fs_read(h, buf.data(), int(buf.size()));
            EXPECT_GE(n, 0) << path << " errno " << errno;
            if (n <= 0)
                break;
            out.insert(out.end(), buf.begin(), buf.begin() + n);
        }
        EXPECT_EQ(fs_close(h), 0);
        return out;
    }

    struct listed {
        int type;
        uint64_t size;
        std::string name;
        bool operator==(const listed &) const = default;
    };

    static std::vector<listed> list(const char *path)
    {
        std::vector<listed> out;
        fs_dirlist *l = fs_opendir(path);
        EXPECT_NE(l, nullptr) << path << " errno " << errno;
        if (!l)
            return out;
        while (fs_dirent *d = fs_readdir(l))
            out.push_back({d->type, d->size, d->name});
        fs_closedir(l);
        return out;
    }

    // Threads of this process.
    static size_t threads_running()
    {
        return size_t(std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                    std::filesystem::directory_iterator()));
    }

    // Threads of this process once those already joined have left the list
    // (a joined thread may stay listed for a moment): waits up to 10 s for
    // the count to come down to expected and returns it.
    static size_t threads_left(size_t expected)
    {
        size_t n = threads_running();
        for (int i = 0; i < 10000 && n > expected; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            n = threads_running();
        }
        return n;
    }

    // errno of a call that must fail with -1.
    template <typename Fn> static int fails(Fn fn)
    {
        errno = 0;
        auto r = fn();
        return r == -1 ? errno : -1000;
    }
};
