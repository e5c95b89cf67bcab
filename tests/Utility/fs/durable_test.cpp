// Writes that the drive cannot take: a real small tmpfs, filled up.
#include "context_fixture.h"

#include "config.h"
#include "dir_index.h"
#include "durable.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mount.h>

namespace {

// Fills a 256 KiB tmpfs to its last byte and checks that index and config rewrites which run out
// of room report an error, leave the old file's bytes alone and leave no .lock file behind. SetUp
// mounts it below the context's drive and points fs_ctx at a vault there, so the calls under test
// write to the small drive. The test saves both files first, fails both rewrites, then frees the
// room and repeats them.
class FullDriveTest : public ContextTest {
protected:
    std::filesystem::path mnt;
    bool mounted = false;

    void SetUp() override
    {
        ContextTest::SetUp();
        mnt = drive / "mnt";
        std::filesystem::create_directory(mnt);
        if (mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=256k") != 0)
            GTEST_SKIP() << "cannot mount a small tmpfs to fill (" << strerror(errno)
                         << "; needs root): the full-drive paths are not tested here";
        mounted = true;
        vault = (mnt / ".Quorvault").string();
        std::filesystem::create_directory(vault);
        // vault_path is a heap string owned by the context, so the old one is freed and the new
        // one comes from strdup.
        free(fs_ctx->vault_path);
        fs_ctx->vault_path = strdup(vault.c_str());
    }

    void TearDown() override
    {
        // TearDown also runs after a skipped SetUp, when nothing was mounted. MNT_DETACH lets the
        // unmount succeed while the filler is still open, as after a failed ASSERT.
        if (mounted)
            umount2(mnt.c_str(), MNT_DETACH);
        ContextTest::TearDown();
    }

    // Takes every free byte; returns the filler's descriptor.
    int fill_up() const
    {
        int fd = open((mnt / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        EXPECT_GE(fd, 0);
        std::string block(4096, 'f');
        while (write_fully(fd, block.data(), block.size()) == 0) {
        }
        EXPECT_EQ(errno, ENOSPC);
        char one = 'x';
        // Cleared so that ENOSPC must come from the one-byte write and not from the loop before
        // it.
        errno = 0;
        EXPECT_EQ(write_fully(fd, &one, 1), -1);  // nothing taken
        EXPECT_EQ(errno, ENOSPC);
        return fd;
    }

    // The same i gives the same name in each call, so adding 2000 entries after 3 replaces
    // file-100000 to file-100002 and ends at 2000, not 2003.
    static void add_entries(dir_index &ix, int n)
    {
        for (int i = 0; i < n; i++) {
            std::string name = "file-" + std::to_string(100000 + i);
            index_entry *e = index_new_entry(&ix, name.size());
            memcpy(e->name, name.data(), name.size());
            index_put_entry(&ix, e);
        }
    }
};

TEST_F(FullDriveTest, FailedRewritesKeepTheOldFiles)
{
    const std::string index = vault + "/index";
    const std::string config = vault + "/config";
    dir_index ix;
    ASSERT_EQ(index_load_root(&ix), 0);
    add_entries(ix, 3);
    ASSERT_EQ(index_close(&ix), 0);
    ASSERT_EQ(config_file_update(config.c_str(), "core.prompt", "old"), 0);
    const std::string old_index = slurp(index), old_config = slurp(config);

    int filler = fill_up();
    ASSERT_EQ(index_load_root(&ix), 3);
    add_entries(ix, 2000);  // about 100 KiB: more than is free
    errno = 0;
    EXPECT_EQ(index_close(&ix), -1);
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(slurp(index), old_index);
    EXPECT_FALSE(std::filesystem::exists(index + ".lock"));

    EXPECT_EQ(config_file_update(config.c_str(), "core.prompt", std::string(8192, 'n').c_str()), 4);
    EXPECT_EQ(slurp(config), old_config);
    EXPECT_FALSE(std::filesystem::exists(config + ".lock"));

    // With room again both rewrites go through.
    close(filler);
    // A file's space comes back only when its descriptor is closed and its name is gone, so both
    // steps are needed.
    std::filesystem::remove(mnt / "filler");
    ASSERT_EQ(index_load_root(&ix), 3);
    add_entries(ix, 2000);
    EXPECT_EQ(index_close(&ix), 0);
    EXPECT_EQ(index_load_root(&ix), 2000);  // the first three names came again
    EXPECT_EQ(config_file_update(config.c_str(), "core.prompt", "new"), 0);
}

} // namespace
