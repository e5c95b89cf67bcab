// Space a pull or a kill leaves: objects that no index names. Attaching and
// signing in gives them back, and never an object a listed file needs.
#include "vault_fixture.h"

#include "batch.h"
#include "durable.h"
#include "object.h"

#include <csignal>
#include <fstream>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class ReclaimTest : public VaultTest {
protected:
    // Runs work in a child attached to the drive, which kills itself when
    // work returns (or is killed by it earlier); this store is detached
    // then, and stays so.
    void killed(const std::function<void()> &work)
    {
        fs_umount();
        pid_t pid = fork();
        if (pid == 0) {
            if (fs_mount(drive.c_str()) != 0 || fs_login("secret") < 0)
                _exit(3);
            work();
            raise(SIGKILL);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    }

    // Every file listed, recursively, read whole; the number of objects the
    // listing needs (one per folder and per file part).
    size_t read_everything(const char *top = "")
    {
        size_t needed = 0;
        std::vector<std::string> folders{top};
        for (size_t i = 0; i < folders.size(); ++i)
            for (auto &l : list(folders[i].c_str())) {
                std::string path = folders[i].empty() ? l.name : folders[i] + "/" + l.name;
                ++needed;
                if (l.type == FS_DT_DIR) {
                    folders.push_back(path);
                    continue;
                }
                needed += l.size / FS_PART_SIZE;
                EXPECT_EQ(get(path.c_str()).size(), l.size) << path;
            }
        return needed;
    }
};

// Kill-on-hook state for the child.
const char *kill_op = nullptr;
int kill_hook(const char *op, const char *path)
{
    if (strcmp(op, kill_op) == 0 && strstr(path, ".Quorvault/") && !strstr(path, "/moves"))
        raise(SIGKILL);
    return 0;
}

// A batch killed before its commit (with an overwrite inside it), a large
// write killed midway, a kill between an index's rename and the removal of
// the object it stopped naming, a folder removed while it still listed an
// empty file: each leaves objects that nothing names, all gone after the
// next sign-in, and every listed file reads.
TEST_F(ReclaimTest, OrphansAreGoneAfterSignIn)
{
    struct scenario {
        const char *name;
        std::function<void()> work;  // in a child killed at its end
        size_t orphans;              // at least this many left
    };
    const std::vector<scenario> scenarios = {
        {"batch", [] {
             fs_batch_begin();
             for (int i = 0; i < 30; ++i)
                 put(("d/b" + std::to_string(i)).c_str(), random_bytes(4000, unsigned(10 + i)));
             put("keep", random_bytes(6000, 4));
         }, 31},
        {"large write", [] {
             auto big = random_bytes(6u << 20, 5);
             int h = fs_open("big", FS_OPEN_WRITE, big.size());
             fs_write(h, big.data(), int(big.size()) - 4096);
         }, 1},
        {"overwrite", [] {
             kill_op = "unlink";
             fs_syscall_hook = kill_hook;
             put("again", random_bytes(3000, 3));  // named, then killed before the old object goes
         }, 1},
        {"removed folder", [] {
             fs_mkdir("e");
             put("e/zero", {});
             fs_rmdir("e");  // its index goes, the empty file's object stays
         }, 1},
    };
    for (const scenario &c : scenarios) {
        fs_umount();
        std::filesystem::remove_all(vault());
        ASSERT_EQ(fs_mount(drive.c_str()), ENOENT);
        ASSERT_EQ(fs_mkfs("secret", "hint"), 0);
        ASSERT_EQ(fs_mkdir("d"), 0);
        ASSERT_TRUE(put("keep", random_bytes(5000, 1)));
        ASSERT_TRUE(put("d/kept", random_bytes(7000, 2)));
        ASSERT_TRUE(put("again", random_bytes(3000, 3)));
        const size_t committed = objects().size();
        killed(c.work);
        const size_t left = objects().size();
        EXPECT_GE(left, committed + c.orphans) << c.name;

        ASSERT_EQ(fs_mount(drive.c_str()), 0);
        EXPECT_EQ(objects().size(), left) << c.name << ": attaching alone changes nothing";
        ASSERT_EQ(fs_login("secret"), 3) << c.name;
        const size_t needed = read_everything();
        EXPECT_EQ(needed, committed) << c.name;
        EXPECT_EQ(objects().size(), needed) << c.name;
        EXPECT_EQ(get("keep"), random_bytes(5000, 1)) << c.name;
        EXPECT_EQ(get("again"), random_bytes(3000, 3)) << c.name;
        EXPECT_EQ(get("d/kept"), random_bytes(7000, 2)) << c.name;
    }
}

// The reclaim runs only when nothing may be writing objects: not inside an
// open batch, not while a file is open for writing, not before sign-in.
TEST_F(ReclaimTest, NotWhileSomethingIsBeingWritten)
{
    ASSERT_TRUE(put("f", {'f'}));
    ASSERT_EQ(fs_umount(), 0);
    const auto stray = vault() / "ab" / std::string(38, '0');
    std::filesystem::create_directory(stray.parent_path());
    std::ofstream(stray) << "left";

    ASSERT_EQ(fs_mount(drive.c_str()), 0);
    ASSERT_EQ(fs_batch_begin(), 0);
    ASSERT_EQ(fs_login("secret"), 1);
    EXPECT_TRUE(std::filesystem::exists(stray));
    ASSERT_EQ(fs_batch_end(), 0);
    int h = fs_open("g", FS_OPEN_WRITE, 1);
    ASSERT_GE(h, 0);
    ASSERT_EQ(fs_login("secret"), 1);
    EXPECT_TRUE(std::filesystem::exists(stray));
    ASSERT_EQ(fs_write(h, "g", 1), 1);
    ASSERT_EQ(fs_close(h), 0);
    ASSERT_EQ(fs_login("secret"), 2);
    EXPECT_FALSE(std::filesystem::exists(stray));
    EXPECT_EQ(get("g"), (std::vector<unsigned char>{'g'}));
}

// A move between folders killed after its record was written: where the
// item stands in both places both names keep it; where it stands in one,
// the record lets go of it, so removing it later removes its object.
TEST_F(ReclaimTest, InterruptedMovesKeepWhatTheyName)
{
    ASSERT_EQ(fs_mkdir("a"), 0);
    ASSERT_EQ(fs_mkdir("b"), 0);
    ASSERT_TRUE(put("a/one", random_bytes(2000, 1)));
    ASSERT_TRUE(put("a/two", random_bytes(2000, 2)));
    // Killed at the first index rename after the record: "one" stands in a only.
    killed([] {
        kill_op = "rename";
        fs_syscall_hook = kill_hook;
        fs_rename("a/one", "b/one");
    });
    ASSERT_TRUE(std::filesystem::exists(vault() / "moves"));
    ASSERT_EQ(fs_mount(drive.c_str()), 0);
    ASSERT_EQ(fs_login("secret"), 2);
    EXPECT_FALSE(std::filesystem::exists(vault() / "moves"));
    EXPECT_EQ(get("a/one"), random_bytes(2000, 1));
    const size_t before = objects().size();
    ASSERT_EQ(fs_unlink("a/one"), 0);
    EXPECT_EQ(objects().size(), before - 1);

    // Killed after the destination's index: "two" stands in both places.
    ASSERT_EQ(fs_umount(), 0);
    killed([] {
        static int renames = 0;
        fs_syscall_hook = [](const char *op, const char *path) {
            if (strcmp(op, "rename") == 0 && strstr(path, ".Quorvault/") && !strstr(path, "/moves") && ++renames == 2)
                raise(SIGKILL);
            return 0;
        };
        fs_rename("a/two", "b/two");
    });
    ASSERT_EQ(fs_mount(drive.c_str()), 0);
    ASSERT_EQ(fs_login("secret"), 2);
    ASSERT_EQ(list("a").size(), 1u);
    ASSERT_EQ(list("b").size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(vault() / "moves"));
    ASSERT_EQ(fs_unlink("a/two"), 0);
    EXPECT_EQ(get("b/two"), random_bytes(2000, 2));
    read_everything();
}

// A vault made by an earlier build loses nothing to the reclaim: every
// object it holds is named.
TEST_F(ReclaimTest, EarlierVaultKeepsEveryObject)
{
    if (const std::string why = earlier_vault_unreadable(); !why.empty())
        GTEST_SKIP() << why;
    ASSERT_EQ(fs_umount(), 0);
    std::filesystem::remove_all(vault());
    std::filesystem::copy(std::filesystem::path(QUORVAULT_FIXTURES) / "vault-v1" / ".Quorvault", vault(),
                          std::filesystem::copy_options::recursive);
    const auto held = objects();
    ASSERT_EQ(fs_mount(drive.c_str()), 0);
    ASSERT_EQ(fs_login("fixture"), 4);
    EXPECT_EQ(objects(), held);
    EXPECT_EQ(read_everything(), held.size());
}

} // namespace
