// Changes whose writes or syncs fail: the call says so, and the drive holds
// the old state or the new one, never a mix. Faults come through the
// store's syscall hook, so no root is needed.
#include "vault_fixture.h"

#include "syscall_fault.h"

#include <functional>

namespace {

class SyncFaultTest : public VaultTest {
protected:
    // A vault made afresh on the drive, signed in with "secret", hint "hint".
    void fresh()
    {
        fs_umount();
        std::filesystem::remove_all(vault());
        ASSERT_EQ(fs_mount(drive.c_str()), ENOENT);
        ASSERT_EQ(fs_mkfs("secret", "hint"), 0);
    }

    // Detaches and attaches again, signed in with the first password that works.
    void reattach(std::initializer_list<const char *> passwords = {"secret"})
    {
        fs_umount();
        ASSERT_EQ(fs_mount(drive.c_str()), 0);
        for (const char *pw : passwords)
            if (fs_login(pw) >= 0)
                return;
        FAIL() << "no password signs in";
    }

    static std::string prompt()
    {
        char *p = fs_get_prompt();
        std::string s = p ? p : "(none)";
        free(p);
        return s;
    }

    static bool absent(const char *folder, const std::string &name)
    {
        for (auto &l : list(folder))
            if (l.name == name)
                return false;
        return true;
    }

    // The file reads whole as data (false, not a test failure, otherwise).
    static bool reads(const char *path, const std::vector<unsigned char> &data)
    {
        int h = fs_open(path, FS_OPEN_READ);
        if (h < 0)
            return false;
        std::vector<unsigned char> got(data.size() + 1);
        size_t have = 0;
        int n;
        while ((n = fs_read(h, got.data() + have, int(got.size() - have))) > 0)
            have += size_t(n);
        fs_close(h);
        return n == 0 && have == data.size() && memcmp(got.data(), data.data(), have) == 0;
    }
};

struct sync_case {
    const char *name;
    std::function<void()> setup;
    std::function<int()> work;
    std::function<bool()> old_state, new_state;
    int failed = -1;          // the call's result when it fails
    bool keeps_old = false;   // a failure always leaves the old state
};

// A failed folder sync at each point of each call makes the call fail with
// that errno; once the drive answers again the vault signs in and holds the
// old state or the new one.
TEST_F(SyncFaultTest, FailedFolderSyncFailsTheCall)
{
    const auto A = random_bytes(30000, 1), B = random_bytes(50000, 2);
    auto put_int = [](const char *path, const std::vector<unsigned char> &data) { return put(path, data) ? 0 : -1; };
    const std::vector<sync_case> cases = {
        {"close of a new file", [&] {}, [&] { return put_int("f", A); },
         [&] { return absent("", "f"); }, [&] { return reads("f", A); }},
        {"close replacing a file", [&] { ASSERT_TRUE(put("f", A)); }, [&] { return put_int("f", B); },
         [&] { return reads("f", A); }, [&] { return reads("f", B); }},
        {"batch end",
         [&] { ASSERT_EQ(fs_mkdir("d"), 0); },
         [&] {
             fs_batch_begin();
             for (int i = 0; i < 12; ++i)
                 if (!put(("d/b" + std::to_string(i)).c_str(), random_bytes(2000, unsigned(i))))
                     return -2;
             return fs_batch_end();
         },
         [&] { return list("d").empty(); },
         [&] {
             for (int i = 0; i < 12; ++i)
                 if (!reads(("d/b" + std::to_string(i)).c_str(), random_bytes(2000, unsigned(i))))
                     return false;
             return true;
         }},
        // A commit inside the batch (before a move) that fails loses files
        // closed before it: the batch's end says so.
        {"batch with a move",
         [&] {
             ASSERT_EQ(fs_mkdir("a"), 0);
             ASSERT_EQ(fs_mkdir("b"), 0);
             ASSERT_TRUE(put("a/f", A));
         },
         [&] {
             fs_batch_begin();
             put("a/x", B);
             fs_rename("a/f", "b/f");
             put("b/y", B);
             return fs_batch_end();
         },
         // Each item whole in one place (the moved one maybe in both), or absent.
         [&] {
             return (absent("a", "x") || reads("a/x", B)) && (absent("b", "y") || reads("b/y", B))
                    && (reads("a/f", A) || reads("b/f", A)) && (absent("a", "f") || reads("a/f", A))
                    && (absent("b", "f") || reads("b/f", A));
         },
         [&] { return false; }},
        {"password change", [&] { ASSERT_TRUE(put("f", A)); },
         [&] { return fs_passwd("secret", "other", "new hint") < 0 ? -1 : 0; },
         [&] { return fs_login("secret") == 1 && prompt() == "hint" && reads("f", A); },
         [&] { return fs_login("other") == 1 && prompt() == "new hint" && reads("f", A); }, -1, true},
        {"setting", [&] {}, [&] { return fs_config_set("core.prompt", "changed"); },
         [&] { return prompt() == "hint"; }, [&] { return prompt() == "changed"; }, 4},
        {"rename in a folder", [&] { ASSERT_TRUE(put("f", A)); }, [&] { return fs_rename("f", "g"); },
         [&] { return reads("f", A) && absent("", "g"); }, [&] { return reads("g", A) && absent("", "f"); }},
        {"move between folders",
         [&] {
             ASSERT_EQ(fs_mkdir("a"), 0);
             ASSERT_EQ(fs_mkdir("b"), 0);
             ASSERT_TRUE(put("a/f", A));
         },
         [&] { return fs_rename("a/f", "b/f"); },
         [&] { return reads("a/f", A) && absent("b", "f"); },
         // Cut between the two indexes the item stands in both places.
         [&] { return reads("b/f", A) && (absent("a", "f") || reads("a/f", A)); }},
        {"new folder", [&] {}, [&] { return fs_mkdir("n"); },
         [&] { return absent("", "n"); }, [&] { return !absent("", "n") && list("n").empty(); }},
        {"unlink", [&] { ASSERT_TRUE(put("f", A)); }, [&] { return fs_unlink("f"); },
         [&] { return reads("f", A); }, [&] { return absent("", "f"); }},
    };
    for (const sync_case &c : cases) {
        fresh();
        c.setup();
        int points;
        {
            syscall_fault count("fsync-folder", 0, 0);
            ASSERT_EQ(c.work(), 0) << c.name;
            points = count.seen();
        }
        EXPECT_GE(points, 1) << c.name;
        for (int k = 1; k <= points; ++k) {
            fresh();
            c.setup();
            int r;
            {
                syscall_fault fault("fsync-folder", k, EIO);
                errno = 0;
                r = c.work();
                EXPECT_EQ(fault.refused().size(), 1u) << c.name << " point " << k;
            }
            EXPECT_EQ(r, c.failed) << c.name << " point " << k;
            if (c.failed == -1) {
                EXPECT_EQ(errno, EIO) << c.name << " point " << k;
            }
            reattach({"secret", "other"});
            bool was_old = c.old_state();
            if (!was_old)
                reattach({"secret", "other"});
            EXPECT_TRUE(was_old || (!c.keeps_old && c.new_state())) << c.name << " point " << k;
        }
    }
}

// The drive pulled before any one change of a run of calls (that change and
// every later one fail with EIO): no call reports success while a change
// it needs failed, and plugged in again the vault signs in with every
// listed file whole.
TEST_F(SyncFaultTest, PulledDriveNeverReportsSuccessFalsely)
{
    auto run = [&](syscall_fault *fault) {
        std::vector<std::pair<std::string, std::function<int()>>> calls = {
            {"put", [&] { return put("f", random_bytes(40000, 7)) ? 0 : -1; }},
            {"mkdir", [] { return fs_mkdir("d"); }},
            // The batch counts as a success when each call in it and its
            // end succeed.
            {"batch", [&] {
                 fs_batch_begin();
                 bool ok = true;
                 for (int i = 0; i < 6; ++i)
                     ok &= put(("d/b" + std::to_string(i)).c_str(), random_bytes(3000, unsigned(i)));
                 ok &= fs_rename("f", "d/f") == 0;
                 ok &= put("d/b0", random_bytes(500, 9));
                 return fs_batch_end() == 0 && ok ? 0 : -1;
             }},
            {"rename", [] { return fs_rename("d/b1", "d/c1"); }},
            {"passwd", [] { return fs_passwd("secret", "other", "new hint") < 0 ? -1 : 0; }},
            {"setting", [] { return fs_config_set("back.number", "7"); }},
            {"unlink", [] { return fs_unlink("d/b2"); }},
            {"rmdir", [] { return fs_mkdir("e") == 0 ? fs_rmdir("e") : -1; }},
        };
        for (auto &[name, call] : calls) {
            if (fault)
                fault->forget_refused();
            int r = call();
            if (!fault || r != 0)
                continue;
            // Only clean-up (removing what nothing names) may fail unseen.
            for (const std::string &op : fault->refused())
                EXPECT_TRUE(op.rfind("unlink ", 0) == 0 || op.rfind("rmdir ", 0) == 0)
                    << name << " succeeded although " << op << " failed";
        }
    };
    fresh();
    int points;
    {
        syscall_fault count("*", 0, 0);
        run(nullptr);
        points = count.seen();
    }
    ASSERT_GT(points, 20);
    for (int n = 1; n <= points; ++n) {
        fresh();
        {
            syscall_fault pull("*", n, EIO, true);
            run(&pull);
        }
        reattach({"secret", "other"});
        std::vector<std::string> folders{""};
        for (size_t i = 0; i < folders.size(); ++i)
            for (auto &l : list(folders[i].c_str())) {
                std::string path = folders[i].empty() ? l.name : folders[i] + "/" + l.name;
                if (l.type == FS_DT_DIR) {
                    folders.push_back(path);
                    continue;
                }
                int h = fs_open(path.c_str(), FS_OPEN_READ);
                ASSERT_GE(h, 0) << path << " point " << n;
                std::vector<unsigned char> buf(l.size + 1);
                EXPECT_EQ(fs_read(h, buf.data(), int(buf.size())), int(l.size)) << path << " point " << n;
                fs_close(h);
            }
    }
}

// A drive that fills up: from the nth write on every write fails with
// ENOSPC (creating, renaming and removing still work, as on a full drive).
// An overwrite, a large file and a batch each fail with ENOSPC, what was
// committed before reads as it was, and after the next sign-in no object
// is left that nothing names.
TEST_F(SyncFaultTest, FullDriveFailsTheCallAndKeepsWhatWasThere)
{
    const auto old_data = random_bytes(20000, 3);
    struct full_case {
        const char *name;
        std::function<int()> work;  // 0, or the errno it met
    };
    auto write_all = [](const char *path, const std::vector<unsigned char> &data) {
        int h = fs_open(path, FS_OPEN_WRITE, data.size());
        if (h < 0)
            return errno;
        int err = 0;
        for (size_t off = 0; off < data.size() && !err; off += 65536) {
            int n = int(std::min<size_t>(65536, data.size() - off));
            if (fs_write(h, data.data() + off, n) != n)
                err = errno;
        }
        if (fs_close(h) != 0 && !err)
            err = errno;
        return err;
    };
    const std::vector<full_case> cases = {
        {"overwrite", [&] { return write_all("f", random_bytes(300000, 4)); }},
        {"large file", [&] { return write_all("f", random_bytes(6u << 20, 5)); }},
        {"batch", [&] {
             fs_batch_begin();
             int err = 0;
             for (int i = 0; i < 20 && !err; ++i)
                 err = write_all(("b" + std::to_string(i)).c_str(), random_bytes(5000, unsigned(i)));
             if (!err)
                 err = write_all("f", random_bytes(8000, 6));
             if (fs_batch_end() != 0 && !err)
                 err = errno;
             return err;
         }},
    };
    for (const full_case &c : cases) {
        fresh();
        ASSERT_TRUE(put("f", old_data));
        int writes;
        {
            syscall_fault count("write", 0, 0);
            ASSERT_EQ(c.work(), 0) << c.name;
            writes = count.seen();
        }
        for (int n : {1, 2, writes / 2, writes}) {
            if (n < 1)
                continue;
            fresh();
            ASSERT_TRUE(put("f", old_data));
            int err;
            {
                syscall_fault full("write", n, ENOSPC, true);
                err = c.work();
            }
            EXPECT_EQ(err, ENOSPC) << c.name << " from write " << n;
            reattach();
            EXPECT_TRUE(reads("f", old_data)) << c.name << " from write " << n;
            size_t needed = 0;
            for (auto &l : list("")) {
                ++needed;
                int h = fs_open(l.name.c_str(), FS_OPEN_READ);
                ASSERT_GE(h, 0) << l.name;
                std::vector<unsigned char> buf(l.size + 1);
                EXPECT_EQ(fs_read(h, buf.data(), int(buf.size())), int(l.size)) << c.name << " " << l.name;
                fs_close(h);
            }
            EXPECT_EQ(objects().size(), needed) << c.name << " from write " << n;
        }
    }
}

// A file system without modes (FAT answers ENOSYS or EPERM): copying the
// configuration's mode is skipped and the rewrite goes through; a real
// failure of it still fails the rewrite.
TEST_F(SyncFaultTest, ModeCopyIsBestEffort)
{
    for (int err : {ENOSYS, EPERM, ENOTSUP, EOPNOTSUPP}) {
        fresh();
        {
            syscall_fault fault("fchmod", 1, err, true);
            EXPECT_EQ(fs_config_set("core.prompt", "changed"), 0) << err;
            EXPECT_EQ(fs_passwd("secret", "other", "new hint"), 0) << err;
            EXPECT_EQ(fault.refused().size(), 2u) << err;
        }
        reattach({"other"});
        EXPECT_EQ(prompt(), "new hint") << err;
        EXPECT_EQ(fails([] { return fs_login("secret"); }), EACCES) << err;
    }
    fresh();
    {
        syscall_fault fault("fchmod", 1, EIO);
        EXPECT_EQ(fs_config_set("core.prompt", "changed"), 4);
    }
    EXPECT_EQ(prompt(), "hint");
}

} // namespace
