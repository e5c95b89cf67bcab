// Crashes: a child process is killed just before a chosen change of the
// drive, and the vault it leaves is checked from the parent.
#include "vault_fixture.h"

#include "durable.h"

#include <csignal>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace {

int countdown = 0;  // hook calls left before the kill; 0 counts only
int counted = 0;

int kill_at_countdown(const char *, const char *)
{
    ++counted;
    if (countdown > 0 && --countdown == 0)
        raise(SIGKILL);
    return 0;
}

struct recorded_call {
    std::string op, path;
};
std::vector<recorded_call> recorded;

int record(const char *op, const char *path)
{
    recorded.push_back({op, path});
    return 0;
}

class CrashTest : public VaultTest {
protected:
    // A copy of the drive as it stands, detached.
    std::filesystem::path snapshot(const std::string &name)
    {
        std::filesystem::path copy = drive.string() + "-" + name;
        std::filesystem::remove_all(copy);
        std::filesystem::copy(drive, copy, std::filesystem::copy_options::recursive);
        copies.push_back(copy);
        return copy;
    }

    void TearDown() override
    {
        VaultTest::TearDown();
        for (auto &c : copies)
            std::filesystem::remove_all(c);
    }

    // Changes of the drive that work makes on a copy of base.
    int count_calls(const std::filesystem::path &base, const std::function<void()> &work)
    {
        std::filesystem::path copy = base.string() + "-count";
        std::filesystem::remove_all(copy);
        std::filesystem::copy(base, copy, std::filesystem::copy_options::recursive);
        copies.push_back(copy);
        EXPECT_EQ(fs_mount(copy.c_str()), 0);
        EXPECT_GE(fs_login("secret"), 0);
        counted = 0;
        countdown = 0;
        fs_syscall_hook = kill_at_countdown;
        work();
        fs_syscall_hook = nullptr;
        int n = counted;
        fs_umount();
        return n;
    }

    // Runs work on a fresh copy of base in a child killed before its n-th
    // change of the drive; returns the copy, left as the kill left it.
    std::filesystem::path run_killed(const std::filesystem::path &base, int n, const std::function<void()> &work)
    {
        std::filesystem::path copy = base.string() + "-kill" + std::to_string(n);
        std::filesystem::remove_all(copy);
        std::filesystem::copy(base, copy, std::filesystem::copy_options::recursive);
        copies.push_back(copy);
        pid_t pid = fork();
        if (pid == 0) {
            if (fs_mount(copy.c_str()) != 0 || fs_login("secret") < 0)
                _exit(3);
            countdown = n;
            fs_syscall_hook = kill_at_countdown;
            work();
            _exit(0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "point " << n;
        return copy;
    }

    // Mounts a copy and signs in, or fails the test.
    static bool attach(const std::filesystem::path &copy)
    {
        fs_umount();
        if (fs_mount(copy.c_str()) != 0)
            return false;
        return fs_login("secret") >= 0;
    }

    static bool readable(const char *path, const std::vector<unsigned char> &want)
    {
        int h = fs_open(path, FS_OPEN_READ);
        if (h < 0)
            return false;
        std::vector<unsigned char> got(want.size() + 1);
        size_t have = 0;
        int n;
        while ((n = fs_read(h, got.data() + have, int(got.size() - have))) > 0)
            have += size_t(n);
        fs_close(h);
        return n == 0 && have == want.size() && memcmp(got.data(), want.data(), have) == 0;
    }

    static bool listed_in(const char *folder, const std::string &name)
    {
        for (auto &l : list(folder))
            if (l.name == name)
                return true;
        return false;
    }

    std::vector<std::filesystem::path> copies;
};

// Killed before any change of an overwrite, the file holds its old content
// or its new one, never neither.
TEST_F(CrashTest, OverwriteKeepsOldOrNewContent)
{
    auto old_data = random_bytes(100000, 1), new_data = random_bytes(300000, 2);
    ASSERT_TRUE(put("f", old_data));
    ASSERT_EQ(fs_umount(), 0);
    auto overwrite = [&] { put("f", new_data, 65536); };
    int calls = count_calls(drive, overwrite);
    ASSERT_GT(calls, 5);
    for (int n = 1; n <= calls; ++n) {
        auto copy = run_killed(drive, n, overwrite);
        ASSERT_TRUE(attach(copy)) << "point " << n;
        EXPECT_TRUE(readable("f", old_data) || readable("f", new_data)) << "point " << n;
        fs_umount();
    }
    ASSERT_EQ(fs_mount(drive.c_str()), 0);
}

// Killed inside moves between folders, a file and a folder each stand in one
// place or both; with both, removing one name keeps the other whole.
TEST_F(CrashTest, MoveAcrossFoldersNeverSharesToDeath)
{
    auto f = random_bytes(50000, 3), g = random_bytes(40000, 4);
    ASSERT_EQ(fs_mkdir("a"), 0);
    ASSERT_EQ(fs_mkdir("b"), 0);
    ASSERT_EQ(fs_mkdir("a/sub"), 0);
    ASSERT_TRUE(put("a/f", f));
    ASSERT_TRUE(put("a/sub/g", g));
    ASSERT_EQ(fs_umount(), 0);
    auto moves = [] {
        fs_rename("a/f", "b/f");
        fs_rename("a/sub", "b/sub");
    };
    int calls = count_calls(drive, moves);
    ASSERT_GT(calls, 5);
    for (int n = 1; n <= calls; ++n) {
        auto copy = run_killed(drive, n, moves);
        ASSERT_TRUE(attach(copy)) << "point " << n;
        bool fa = listed_in("a", "f"), fb = listed_in("b", "f");
        bool sa = listed_in("a", "sub"), sb = listed_in("b", "sub");
        EXPECT_TRUE(fa || fb) << "point " << n;
        EXPECT_TRUE(sa || sb) << "point " << n;
        if (fa && fb) {
            ASSERT_EQ(fs_unlink("a/f"), 0);
            EXPECT_TRUE(readable("b/f", f)) << "point " << n;
        } else {
            EXPECT_TRUE(readable(fa ? "a/f" : "b/f", f)) << "point " << n;
        }
        if (sa && sb) {
            ASSERT_EQ(fs_rmdir("a/sub"), 0);
            EXPECT_TRUE(readable("b/sub/g", g)) << "point " << n;
        } else {
            EXPECT_TRUE(readable(sa ? "a/sub/g" : "b/sub/g", g)) << "point " << n;
        }
        // Signing in again, the vault still reads the same.
        ASSERT_TRUE(attach(copy));
        EXPECT_TRUE(readable("b/f", f) || readable("a/f", f)) << "point " << n;
        fs_umount();
    }
    ASSERT_EQ(fs_mount(drive.c_str()), 0);
}

// A folder moved inside a batch and given a new file there, killed at each
// change of the commits: the new file never shows under the folder's old
// name, a path no state ever had.
TEST_F(CrashTest, FolderMovedInABatchNeverShowsNewFilesUnderItsOldName)
{
    auto f = random_bytes(3000, 5), fresh = random_bytes(2000, 6);
    ASSERT_EQ(fs_mkdir("a"), 0);
    ASSERT_EQ(fs_mkdir("b"), 0);
    ASSERT_EQ(fs_mkdir("a/F"), 0);
    ASSERT_EQ(fs_mkdir("a/G"), 0);
    ASSERT_TRUE(put("a/F/f", f));
    ASSERT_TRUE(put("a/G/f", f));
    ASSERT_EQ(fs_umount(), 0);
    auto work = [&] {
        fs_batch_begin();
        fs_rename("a/F", "b/F");  // between folders
        put("b/F/new", fresh);
        fs_rename("a/G", "a/H");  // in its folder
        put("a/H/new", fresh);
        fs_batch_end();
    };
    int calls = count_calls(drive, work);
    ASSERT_GT(calls, 10);
    for (int n = 1; n <= calls; ++n) {
        auto copy = run_killed(drive, n, work);
        ASSERT_TRUE(attach(copy)) << "point " << n;
        // (folder, name): the old places, then the new ones.
        const std::pair<const char *, const char *> old_places[] = {{"a", "F"}, {"a", "G"}},
                                                    new_places[] = {{"b", "F"}, {"a", "H"}};
        for (auto [folder, name] : old_places) {
            if (listed_in(folder, name)) {
                EXPECT_FALSE(listed_in((std::string(folder) + "/" + name).c_str(), "new"))
                    << folder << "/" << name << " point " << n;
            }
        }
        for (int i = 0; i < 2; ++i) {
            auto [folder, name] = new_places[i];
            EXPECT_TRUE(listed_in(old_places[i].first, old_places[i].second) || listed_in(folder, name))
                << name << " point " << n;
            const std::string moved = std::string(folder) + "/" + name;
            if (listed_in(folder, name) && listed_in(moved.c_str(), "new")) {
                EXPECT_TRUE(readable((moved + "/new").c_str(), fresh)) << moved << " point " << n;
            }
        }
        fs_umount();
    }
    ASSERT_EQ(fs_mount(drive.c_str()), 0);
}

// Under a power loss only what was synced stands: a new object's bytes and
// name (its entry in its object folder, and that folder's in the vault
// folder) are synced before the index naming it is renamed into place, and
// the rename is synced before the call returns: two syncs in all.
TEST_F(CrashTest, NewObjectNamesAreSyncedBeforeTheIndex)
{
    recorded.clear();
    fs_syscall_hook = record;
    bool ok = put("new", random_bytes(1000));
    fs_syscall_hook = nullptr;
    ASSERT_TRUE(ok);
    auto objs = objects();
    ASSERT_EQ(objs.size(), 1u);
    const std::string object_folder = (vault() / objs[0].substr(0, 2)).string();
    const std::string index = (vault() / "index").string();
    auto at = [&](const std::string &op, const std::string &path) {
        for (size_t i = 0; i < recorded.size(); ++i)
            if (recorded[i].op == op && recorded[i].path == path)
                return int(i);
        return -1;
    };
    int rename_index = at("rename", index);
    ASSERT_GE(rename_index, 0);
    // One sync of the file system covers the object, its new folder and the
    // index's new copy.
    int sync_all = at("syncfs", vault().string());
    EXPECT_GE(sync_all, 0);
    EXPECT_LT(sync_all, rename_index);
    EXPECT_EQ(at("fsync", object_folder), -1);
    int sync_rename = at("fsync", vault().string());
    EXPECT_GT(sync_rename, rename_index);
    int syncs = 0;
    for (const auto &r : recorded)
        syncs += r.op == "fsync" || r.op == "syncfs";
    EXPECT_EQ(syncs, 2);
}

// Killed at random points of batched writes, the vault signs in, every file
// committed before the batch is byte-exact and every listed file reads whole.
TEST_F(CrashTest, KilledInsideABatch)
{
    auto content = [](const std::string &name) {
        return random_bytes(3000 + std::hash<std::string>{}(name) % 5000, unsigned(std::hash<std::string>{}(name)));
    };
    ASSERT_EQ(fs_mkdir("keep"), 0);
    ASSERT_EQ(fs_mkdir("many"), 0);
    for (int i = 0; i < 5; ++i) {
        std::string name = "keep/k" + std::to_string(i);
        ASSERT_TRUE(put(name.c_str(), content(name)));
    }
    ASSERT_EQ(fs_umount(), 0);
    auto work = [&] {
        fs_batch_begin();
        for (int i = 0; i < 40; ++i) {
            std::string name = "many/m" + std::to_string(i);
            put(name.c_str(), content(name));
            if (i == 20) {
                fs_batch_end();
                fs_batch_begin();
            }
            if (i % 10 == 9)
                fs_rename(("many/m" + std::to_string(i - 5)).c_str(), ("keep/moved" + std::to_string(i)).c_str());
        }
        put("keep/k1", content("other"));  // an overwrite inside the batch
        fs_unlink("keep/k2");
        fs_batch_end();
    };
    int calls = count_calls(drive, work);
    ASSERT_GT(calls, 50);
    std::mt19937 gen(24);
    for (int run = 0; run < 30; ++run) {
        int n = 1 + int(gen() % unsigned(calls));
        auto copy = run_killed(drive, n, work);
        ASSERT_TRUE(attach(copy)) << "point " << n;
        EXPECT_TRUE(readable("keep/k0", content("keep/k0"))) << "point " << n;
        EXPECT_TRUE(readable("keep/k1", content("keep/k1")) || readable("keep/k1", content("other")))
            << "point " << n;
        EXPECT_TRUE(readable("keep/k3", content("keep/k3"))) << "point " << n;
        EXPECT_TRUE(!listed_in("keep", "k2") || readable("keep/k2", content("keep/k2"))) << "point " << n;
        for (const char *folder : {"keep", "many"})
            for (auto &l : list(folder)) {
                std::string path = std::string(folder) + "/" + l.name;
                std::string origin = l.name.rfind("moved", 0) == 0
                                         ? "many/m" + std::to_string(std::stoi(l.name.substr(5)) - 5)
                                         : path;
                bool ok = readable(path.c_str(), content(origin))
                          || (path == "keep/k1" && readable(path.c_str(), content("other")));
                EXPECT_TRUE(ok) << path << " point " << n;
            }
        fs_umount();
    }
    ASSERT_EQ(fs_mount(drive.c_str()), 0);
}

} // namespace
