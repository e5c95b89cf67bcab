// Batched commits, and vaults written by the store before them.
#include "vault_fixture.h"

#include "durable.h"

#include <cstring>
#include <fstream>

namespace {

class BatchTest : public VaultTest {
protected:
    std::string root_index() const
    {
        std::ifstream in(vault() / "index", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

// Calls inside a batch see its changes at once; the drive sees them when the
// batch commits.
TEST_F(BatchTest, ReadsSeeTheBatchAndTheDriveSeesTheCommit)
{
    ASSERT_TRUE(put("before", {'b'}));
    const std::string committed = root_index();
    ASSERT_EQ(fs_batch_begin(), 0);
    ASSERT_EQ(fs_mkdir("d"), 0);
    ASSERT_TRUE(put("d/one", {'1'}));
    ASSERT_TRUE(put("before", {'B', 'B'}));
    ASSERT_EQ(fs_rename("d/one", "d/two"), 0);
    ASSERT_TRUE(put("top", {'t'}));
    ASSERT_EQ(fs_rename("top", "d/top"), 0);  // between folders: commits first
    ASSERT_EQ(fs_unlink("d/top"), 0);
    EXPECT_EQ(list(""), (std::vector<listed>{{FS_DT_FILE, 2, "before"}, {FS_DT_DIR, 0, "d"}}));
    EXPECT_EQ(list("d"), (std::vector<listed>{{FS_DT_FILE, 1, "two"}}));
    EXPECT_EQ(get("d/two"), (std::vector<unsigned char>{'1'}));
    EXPECT_EQ(get("before"), (std::vector<unsigned char>{'B', 'B'}));
    ASSERT_TRUE(put("late", {'l'}));
    const std::string in_batch = root_index();
    ASSERT_EQ(fs_batch_end(), 0);
    EXPECT_NE(root_index(), in_batch);  // "late" reached the drive at the end
    EXPECT_NE(in_batch, committed);     // the move committed what came before it

    ASSERT_EQ(fs_umount(), 0);
    ASSERT_EQ(fs_mount(drive.c_str()), 0);
    ASSERT_EQ(fs_login("secret"), 3);
    EXPECT_EQ(get("d/two"), (std::vector<unsigned char>{'1'}));
    EXPECT_EQ(get("late"), (std::vector<unsigned char>{'l'}));
    EXPECT_EQ(objects().size(), 4u);  // d's index, two, before, late: nothing left over

    // Nested batches: every end commits, outside calls behave as before.
    ASSERT_EQ(fs_batch_begin(), 0);
    ASSERT_EQ(fs_batch_begin(), 0);
    ASSERT_TRUE(put("n", {'n'}));
    const std::string before_end = root_index();
    ASSERT_EQ(fs_batch_end(), 0);
    EXPECT_NE(root_index(), before_end);
    ASSERT_EQ(fs_batch_end(), 0);
    EXPECT_EQ(fs_batch_end(), 0);  // no batch open: nothing to do
}

// A batch holding much work commits by itself; detaching commits the rest.
TEST_F(BatchTest, BoundedBatchCommitsByItself)
{
    ASSERT_EQ(fs_batch_begin(), 0);
    std::vector<unsigned char> data(40u << 20);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>(i >> 12);
    const std::string empty = root_index();
    ASSERT_TRUE(put("big", data));
    EXPECT_NE(root_index(), empty);
    ASSERT_TRUE(put("small", {'s'}));
    ASSERT_EQ(fs_umount(), 0);
    ASSERT_EQ(fs_mount(drive.c_str()), 0);
    ASSERT_EQ(fs_login("secret"), 2);
    EXPECT_TRUE(get("big") == data);
}

// A vault written by the store before batched commits (fixture) reads the
// same, and takes changes in and out of a batch.
TEST_F(BatchTest, ReadsAndChangesAnEarlierVault)
{
    if (const std::string why = earlier_vault_unreadable(); !why.empty())
        GTEST_SKIP() << why;
    ASSERT_EQ(fs_umount(), 0);
    std::filesystem::remove_all(vault());
    std::filesystem::copy(std::filesystem::path(QUORVAULT_FIXTURES) / "vault-v1" / ".Quorvault", vault(),
                          std::filesystem::copy_options::recursive);
    ASSERT_EQ(fs_mount(drive.c_str()), 0);
    ASSERT_EQ(fs_login("fixture"), 4);
    char *hint = fs_get_prompt();
    ASSERT_NE(hint, nullptr);
    EXPECT_STREQ(hint, "the hint");
    free(hint);
    std::string text;
    for (int i = 0; i < 3000; i++)
        text += "line " + std::to_string(i) + "\n";
    std::vector<unsigned char> bin;
    unsigned x = 7;
    for (int i = 0; i < 20000; i++) {
        x = x * 1103515245 + 12345;
        bin.push_back(static_cast<unsigned char>(x >> 16));
    }
    EXPECT_EQ(list(""), (std::vector<listed>{{FS_DT_FILE, text.size(), "a.txt"},
                                             {FS_DT_DIR, 0, "docs"},
                                             {FS_DT_FILE, 0, "empty"},
                                             {FS_DT_DIR, 0, "emptydir"}}));
    EXPECT_EQ(list("docs"), (std::vector<listed>{{FS_DT_FILE, bin.size(), "b.bin"},
                                                 {FS_DT_DIR, 0, "inner"},
                                                 {FS_DT_FILE, 5, "moved"}}));
    EXPECT_EQ(get("a.txt"), std::vector<unsigned char>(text.begin(), text.end()));
    EXPECT_EQ(get("docs/b.bin"), bin);
    EXPECT_EQ(get("docs/inner/c"), (std::vector<unsigned char>{'c'}));
    EXPECT_EQ(get("docs/moved"), (std::vector<unsigned char>{'m', 'o', 'v', 'e', 'd'}));
    EXPECT_TRUE(get("empty").empty());

    ASSERT_TRUE(put("a.txt", {'n', 'e', 'w'}));
    ASSERT_EQ(fs_batch_begin(), 0);
    ASSERT_TRUE(put("docs/inner/d", {'d'}));
    ASSERT_EQ(fs_rename("docs/moved", "emptydir/moved"), 0);
    ASSERT_EQ(fs_batch_end(), 0);
    ASSERT_EQ(fs_passwd("fixture", "changed", "new hint"), 4);
    ASSERT_EQ(fs_umount(), 0);
    ASSERT_EQ(fs_mount(drive.c_str()), 0);
    ASSERT_EQ(fs_login("changed"), 4);
    EXPECT_EQ(get("a.txt"), (std::vector<unsigned char>{'n', 'e', 'w'}));
    EXPECT_EQ(get("emptydir/moved"), (std::vector<unsigned char>{'m', 'o', 'v', 'e', 'd'}));
    EXPECT_EQ(get("docs/inner/d"), (std::vector<unsigned char>{'d'}));
    EXPECT_EQ(get("docs/b.bin"), bin);
}

// Indexes kept in memory between single calls never claim what the drive
// lacks: after a failed write, a vault folder swapped under the attached
// store (a restore) and one removed and made again (a format), each listing
// is what a fresh attach reads.
TEST_F(BatchTest, KeptIndexesFollowTheDrive)
{
    using files = std::vector<listed>;
    auto fresh = [&](const char *path) {
        EXPECT_EQ(fs_umount(), 0);
        EXPECT_EQ(fs_mount(drive.c_str()), 0);
        EXPECT_GE(fs_login("secret"), 0);
        return list(path);
    };
    ASSERT_EQ(fs_mkdir("docs"), 0);
    ASSERT_TRUE(put("docs/one", {'1'}));
    EXPECT_EQ(list("docs"), (files{{FS_DT_FILE, 1, "one"}}));

    // The new index never reaches its name: the call fails, nothing changed.
    static bool fail_next;
    fail_next = true;
    fs_syscall_hook = [](const char *op, const char *path) {
        if (fail_next && strcmp(op, "rename") == 0) {
            fail_next = false;
            unlink((std::string(path) + ".lock").c_str());
        }
        return 0;
    };
    EXPECT_FALSE(put("docs/two", {'2', '2'}));
    fs_syscall_hook = nullptr;
    EXPECT_EQ(list("docs"), (files{{FS_DT_FILE, 1, "one"}}));
    EXPECT_EQ(fresh("docs"), (files{{FS_DT_FILE, 1, "one"}}));
    ASSERT_TRUE(put("docs/two", {'2', '2'}));

    // A restore swaps the folder while the store stays attached.
    const auto backup = drive / "backup";
    std::filesystem::copy(vault(), backup, std::filesystem::copy_options::recursive);
    ASSERT_TRUE(put("docs/three", {'3'}));
    EXPECT_EQ(list("docs").size(), 3u);
    std::filesystem::rename(vault(), drive / "aside");
    std::filesystem::rename(backup, vault());
    std::filesystem::remove_all(drive / "aside");
    const files restored{{FS_DT_FILE, 1, "one"}, {FS_DT_FILE, 2, "two"}};
    EXPECT_EQ(list("docs"), restored);
    ASSERT_TRUE(put("docs/four", {'4'}));
    EXPECT_EQ(list("docs").size(), 3u);
    EXPECT_EQ(fresh("docs").size(), 3u);

    // A format removes the folder; a new vault is made in its place.
    EXPECT_EQ(list("").size(), 1u);
    std::filesystem::remove_all(vault());
    ASSERT_EQ(fs_mkfs("secret", nullptr), 0);
    EXPECT_EQ(list(""), files{});
    ASSERT_TRUE(put("top", {'t'}));
    EXPECT_EQ(list(""), (files{{FS_DT_FILE, 1, "top"}}));
    EXPECT_EQ(fresh(""), (files{{FS_DT_FILE, 1, "top"}}));
}

} // namespace
